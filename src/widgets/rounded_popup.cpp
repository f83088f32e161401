/*
 * Gives a popup rounded corners in one of two ways: translucency where windows can be blended, or
 * a window mask cut to a rounded rectangle where they cannot. Platforms other than xcb count as
 * able. On X11 the code asks whether a compositing manager owns the screen's selection.
 * overrideTranslucency can force the answer either way. In mask mode a MaskKeeper filter
 * recomputes the mask on each resize and show.
 */
#include "widgets/rounded_popup.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QWidget>

#ifdef LORVENDA_HAS_XCB
#include <QByteArray>
#include <xcb/xcb.h>
#include <cstdlib>
#endif

namespace {
// A function-local static holding the override; empty means the platform is asked.
std::optional<bool> &forced() {
  static std::optional<bool> value;
  return value;
}

#ifdef LORVENDA_HAS_XCB
// A compositing manager owns the selection _NET_WM_CM_S<screen>.
bool x11CompositorRunning() {
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *c = x11 ? x11->connection() : nullptr;
  if (!c) return false;
  int screen = 0;
  const QByteArray display = qgetenv("DISPLAY");
  // The screen number is read after the last dot only if that dot comes after the colon: DISPLAY
  // ":1.2" gives 2, ":1" gives 0.
  if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':')) screen = display.mid(dot + 1).toInt();
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
  // With only_if_exists set to 1, a name never interned yields XCB_ATOM_NONE rather than a new
  // atom, and that case counts as no compositor.
  xcb_intern_atom_reply_t *atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
  if (!atom) return false;
  const xcb_atom_t selection = atom->atom;
  // xcb replies are allocated with malloc and freed by the caller.
  std::free(atom);
  if (selection == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t *owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  if (!owner) return false;
  const bool running = owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return running;
}
#endif

// Keeps the mask the shape of the popup at every size.
class MaskKeeper final : public QObject {
public:
  MaskKeeper(QWidget *popup, int radius) : QObject(popup), radius_(radius) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
      auto *w = static_cast<QWidget *>(watched);
      w->setMask(rounded_popup::roundedRegion(w->size(), radius_));
    }
    // Returning false lets the popup still handle the event itself.
    return false;
  }

private:
  int radius_;
};
}  // namespace

namespace rounded_popup {
bool translucencyAvailable() {
  if (forced()) return *forced();
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
#ifdef LORVENDA_HAS_XCB
  return x11CompositorRunning();
#else
  return false;
#endif
}

void overrideTranslucency(std::optional<bool> available) { forced() = available; }

QRegion roundedRegion(QSize size, int radius) {
  if (size.isEmpty()) return {};
  QPainterPath path;
  path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
  // The region is the path's polygon in integer coordinates, so the mask edge is stepped rather
  // than antialiased.
  return QRegion(path.toFillPolygon().toPolygon());
}

void apply(QWidget *popup, int radius) {
  if (!popup) return;
  if (translucencyAvailable()) {
    popup->setAttribute(Qt::WA_TranslucentBackground);
    return;
  }
  // Translucency is switched off explicitly, in case it had been set before.
  popup->setAttribute(Qt::WA_TranslucentBackground, false);
  auto *keeper = new MaskKeeper(popup, radius);
  popup->installEventFilter(keeper);
  // A popup that already has a size gets its mask now; otherwise the first Show or Resize sets it.
  if (!popup->size().isEmpty()) popup->setMask(roundedRegion(popup->size(), radius));
}
}  // namespace rounded_popup
