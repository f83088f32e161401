/*
 * Shows a failure screen sized to the window that holds it: a centred brand-coloured message above
 * a retry icon whose click runs the caller's callback. Whenever the widget is shown or gets a new
 * parent, it moves its event filter to its current top-level window. Each resize of that window
 * then refits the widget, unless the parent's layout already places it.
 */
#include "widgets/error_widget.h"

#include "core/fonts.h"
#include "core/localization.h"

#include <QAbstractButton>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <exception>

namespace {
const QColor kBrand(0xFF009883);
}  // namespace

RetryButton::RetryButton(QWidget *parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("retryButton"));
  setFixedSize(36, 36);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void RetryButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // At the fixed 36-pixel size this gives 1.5 pixels per grid unit.
  const double s = width() / 24.0;  // drawn on a 24-unit grid
  p.scale(s, s);
  QPen pen(kBrand, 2.2, Qt::SolidLine, Qt::FlatCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const QRectF circle(5, 5, 14, 14);
  // From the top-right, round almost all the way.
  p.drawArc(circle, 50 * 16, 290 * 16);
  // A filled triangle at the top-right end of the arc is the arrow head; the pen is off, so only
  // the brush draws it.
  QPainterPath head;
  head.moveTo(19.6, 3.8);
  head.lineTo(19.6, 10.0);
  head.lineTo(13.4, 10.0);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(kBrand);
  p.drawPath(head);
}

AppErrorWidget::AppErrorWidget(std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent), onRetry_(std::move(onRetry)) {
  setObjectName(QStringLiteral("appErrorWidget"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch(1);

  auto *text = new QLabel(loc::t("data_error"), this);
  text->setObjectName(QStringLiteral("errorText"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  QFont f = text->font();
  f.setFamily(fonts::family(QStringLiteral("sans")));
  text->setFont(f);
  QPalette pal = text->palette();
  pal.setColor(QPalette::WindowText, kBrand);
  text->setPalette(pal);
  column->addWidget(text);
  column->addSpacing(16);

  retry_ = new RetryButton(this);
  connect(retry_, &QAbstractButton::clicked, this, [this] { retry(); });
  column->addWidget(retry_, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

void AppErrorWidget::retry() {
  // An empty callback makes the click do nothing; a throwing callback is logged here instead of
  // unwinding through Qt's signal dispatch.
  if (!onRetry_) return;
  try {
    onRetry_();
  } catch (const std::exception &e) {
    qWarning() << "AppErrorWidget: retry failed:" << e.what();
  } catch (...) {
    qWarning() << "AppErrorWidget: retry failed";
  }
}

QSize AppErrorWidget::sizeHint() const {
  // Inside a window the hint is that window's size; as its own window it asks for the primary
  // screen's free area, and only with no screen does it use the default hint.
  const QWidget *win = window();
  if (win && win != this) return win->size();
  if (const QScreen *screen = QGuiApplication::primaryScreen()) return screen->availableSize();
  return QWidget::sizeHint();
}

void AppErrorWidget::followWindow() {
  QWidget *win = window();
  if (win == watchedWindow_) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  // A widget that is its own window watches nothing; the old window's filter is removed first, so
  // its resizes stop reaching fitToWindow.
  watchedWindow_ = win != this ? win : nullptr;
  if (watchedWindow_) watchedWindow_->installEventFilter(this);
}

void AppErrorWidget::fitToWindow() {
  updateGeometry();
  // A parent that does not lay us out gets the window's size from us.
  QWidget *parent = parentWidget();
  if (!parent || !watchedWindow_) return;
  if (!parent->layout() || parent->layout()->indexOf(this) < 0) resize(watchedWindow_->size());
}

bool AppErrorWidget::event(QEvent *event) {
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
      followWindow();
      fitToWindow();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

bool AppErrorWidget::eventFilter(QObject *watched, QEvent *event) {
  if (watched == watchedWindow_ && event->type() == QEvent::Resize) {
    fitToWindow();
  }
  return QWidget::eventFilter(watched, event);
}
