/*
 * Qt Test cases for the shell's shared widgets: the width-driven Responsive switcher, the
 * per-window Overlay with its notices, dialogs and bottom sheets, the dotted loading animation,
 * hover tinting, the error and login cards, keyboard activation with its focus ring, and the
 * embedded-video viewer. Each `_data` slot fills a table whose rows the matching slot reads back
 * with QFETCH, so each row runs the test once on its own. Most tests build a real exposed window
 * with `shownWindow`, place widgets in it, drive them with synthetic mouse and key events, and
 * poll with the QTRY macros, because layout, timers and deferred deletion only settle once the
 * event loop runs. `Overlay::of` gives one overlay per window, a live Router is reachable
 * process-wide, and one test installs an application-wide event filter, so these tests share state
 * beyond their own widgets.
 */
#include "common/test_registry.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "services/message_service.h"
#include "widgets/error_widget.h"
#include "widgets/hover_text.h"
#include "widgets/iframe_widget.h"
#include "widgets/key_activation.h"
#include "widgets/loading_widget.h"
#include "widgets/login_needed_widget.h"
#include "widgets/responsive.h"
#include "widgets/welcome_loading_animation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {
// Gives a top-level window of the given size that the platform has actually exposed, so geometry
// and painting are real; returns null when exposure never comes, and every caller checks that with
// QVERIFY before going on.
std::unique_ptr<QWidget> shownWindow(int w = 800, int h = 600) {
  auto win = std::make_unique<QWidget>();
  win->resize(w, h);
  win->show();
  // Without this wait, sizes and `childAt` could still reflect an unmapped window.
  if (!QTest::qWaitForWindowExposed(win.get())) return nullptr;
  return win;
}

// A fixed-size panel with one field, to stand in for a dialog's content.
QWidget *panel(const QSize &size = QSize(300, 200)) {
  // The caller gets an unparented widget and must hand it on, here always to the overlay; the
  // fixed size lets tests predict where a centred dialog lands.
  auto *p = new QWidget;
  p->setFixedSize(size);
  auto *field = new QLineEdit(p);
  // The object name lets tests reach the field through `findChild` after the overlay has
  // reparented the panel.
  field->setObjectName(QStringLiteral("field"));
  return p;
}

// An opaque white disc on a transparent square: the shape HoverText tints.
class Disc final : public QWidget {
public:
  // 40x40 with a 20x20 circle in the middle, so pixel (20, 20) is opaque white while the corners,
  // never filled, stay transparent.
  Disc() { setFixedSize(40, 40); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The circle spans 10..30 on both axes; anything outside it is left unpainted.
    p.drawEllipse(QRect(10, 10, 20, 20));
  }
};

// Compares all four channels, alpha included, within a small tolerance, which absorbs the rounding
// that alpha blending in a grabbed image brings.
bool near(QColor a, QColor b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}
}  // namespace

// Private slots become test functions; each one builds its own widgets, so one test's windows do
// not carry over into the next, apart from the process-wide overlay, router and filter state noted
// above.
class TestSharedWidgets : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // ---------------------------------------------------------------- Responsive

  void responsiveThresholds_data() {
    // Rows sit on both sides of each boundary: 1100 is already Desktop and 650 already Tablet, so
    // each threshold is inclusive from above.
    QTest::addColumn<int>("width");
    QTest::addColumn<Responsive::Form>("form");
    QTest::newRow("wide") << 1600 << Responsive::Form::Desktop;
    // 1100 is the first Desktop width; one less falls back to Tablet.
    QTest::newRow("exactly 1100") << 1100 << Responsive::Form::Desktop;
    QTest::newRow("1099") << 1099 << Responsive::Form::Tablet;
    QTest::newRow("exactly 650") << 650 << Responsive::Form::Tablet;
    QTest::newRow("649") << 649 << Responsive::Form::Mobile;
    QTest::newRow("nothing") << 0 << Responsive::Form::Mobile;
  }
  // Checks the pure mapping first, then a real widget given that width, whose shown child must be
  // the one built by the matching factory.
  void responsiveThresholds() {
    QFETCH(int, width);
    QFETCH(Responsive::Form, form);
    // Zero width still yields a form, Mobile, rather than failing.
    QCOMPARE(Responsive::formForWidth(width), form);
    auto win = shownWindow(1700, 400);
    QVERIFY(win);
    auto *r = new Responsive([] { return new QLabel(QStringLiteral("mobile")); },
                             [] { return new QLabel(QStringLiteral("tablet")); },
                             [] { return new QLabel(QStringLiteral("desktop")); }, win.get());
    // The window is 1700 wide so the parent never caps the width set here.
    r->setGeometry(0, 0, width, 300);
    r->show();
    // QTRY because the form follows a resize event delivered through the event loop, not the
    // `setGeometry` call itself.
    QTRY_COMPARE(r->form(), form);
    auto *label = qobject_cast<QLabel *>(r->currentWidget());
    QVERIFY(label);
    // Each label's text equals the lower-cased enum key, so this shows the factory for that very
    // form was the one used.
    QCOMPARE(label->text(), QVariant::fromValue(form).toString().toLower());
  }

  // `builds` counts factory calls: one per form actually entered, so staying inside a band costs
  // nothing extra.
  void responsiveRebuildsOnlyOnCrossing_data() {
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("builds");
    QTest::addColumn<Responsive::Form>("last");
    QTest::newRow("within tablet") << QList<int>{700, 800, 1000, 1099} << 1 << Responsive::Form::Tablet;
    QTest::newRow("within mobile") << QList<int>{100, 400, 649} << 1 << Responsive::Form::Mobile;
    QTest::newRow("within desktop") << QList<int>{1100, 1280, 1920} << 1 << Responsive::Form::Desktop;
    QTest::newRow("up to desktop") << QList<int>{700, 1100} << 2 << Responsive::Form::Desktop;
    // Each step crosses 1100, so all four widths rebuild: a form left and re-entered is built
    // anew, not cached.
    QTest::newRow("back and forth") << QList<int>{1099, 1100, 1099, 1100} << 4 << Responsive::Form::Desktop;
    QTest::newRow("down through both") << QList<int>{1200, 900, 300} << 3 << Responsive::Form::Mobile;
    QTest::newRow("mobile straight to desktop") << QList<int>{600, 1200, 1300} << 2 << Responsive::Form::Desktop;
  }
  // One counting lambda serves all three forms, so `made` is the total of builds whatever the
  // form.
  void responsiveRebuildsOnlyOnCrossing() {
    QFETCH(QList<int>, widths);
    QFETCH(int, builds);
    QFETCH(Responsive::Form, last);
    auto win = shownWindow(2000, 400);
    QVERIFY(win);
    int made = 0;
    // Captures `made` by reference; it lives for the whole test, longer than any build call.
    auto count = [&made] {
      ++made;
      return new QWidget;
    };
    auto *r = new Responsive(count, count, count, win.get());
    r->show();
    QList<QPointer<QWidget>> forms;
    for (int w : widths) {
      r->setGeometry(0, 0, w, 300);
      // Lets the resize reach the Responsive before its current widget is read.
      QCoreApplication::processEvents();
      // Records each distinct child in order; a rebuild always gives a new pointer, so a form not
      // rebuilt is never recorded twice.
      if (forms.isEmpty() || forms.last() != r->currentWidget()) forms << r->currentWidget();
    }
    QCOMPARE(made, builds);
    QCOMPARE(r->form(), last);
    // The shown form fills the Responsive exactly.
    QCOMPARE(r->currentWidget()->geometry(), r->rect());
    // Forms that were replaced are gone.
    forms.removeLast();
    // All forms but the current one must be destroyed; QTRY because the removal may be deferred to
    // the event loop.
    for (const auto &f : forms) QTRY_VERIFY(f.isNull());
  }

  // The width that decides is the one the parent gives, not the window's.
  void responsiveUsesTheParentsWidth() {
    // A 300-pixel rail beside the Responsive leaves it 1280 - 300 = 980 pixels, which is Tablet,
    // while the window width alone would give Desktop.
    auto win = shownWindow(1280, 600);
    QVERIFY(win);
    auto *row = new QHBoxLayout(win.get());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *rail = new QWidget;
    // Fixed width plus zero margins and spacing make the leftover exactly 980.
    rail->setFixedWidth(300);
    auto *r = new Responsive([] { return new QWidget; }, [] { return new QWidget; },
                             [] { return new QWidget; });
    row->addWidget(rail);
    row->addWidget(r, 1);
    // Waits for the layout to place the widgets before reading the form.
    QTRY_COMPARE(r->width(), 980);
    QCOMPARE(r->form(), Responsive::Form::Tablet);
  }

  // ---------------------------------------------------------------- notices

  void noticeKinds_data() {
    // `kind` picks which of the three MessageService calls runs; `color` is the ARGB value the
    // shown bar must report for it.
    QTest::addColumn<int>("kind");
    QTest::addColumn<uint>("color");
    QTest::newRow("error") << 0 << 0xFFF44336u;
    QTest::newRow("success") << 1 << 0xFF009883u;
    QTest::newRow("info") << 2 << 0xFF448AFFu;
  }
  void noticeKinds() {
    QFETCH(int, kind);
    QFETCH(uint, color);
    auto win = shownWindow();
    QVERIFY(win);
    auto *inner = new QWidget(win.get());  // any widget of the window will do
    // Non-Latin text checks that the message reaches the overlay unchanged.
    const QString text = QStringLiteral("پیام آزمایشی");
    if (kind == 0) MessageService::errorMsg(inner, text);
    if (kind == 1) MessageService::successMsg(inner, text);
    if (kind == 2) MessageService::infoMsg(inner, text);
    Overlay *overlay = Overlay::of(win.get());
    // Any descendant resolves to the same overlay as its window, so notices posted from deep
    // inside a page land on the window's one overlay.
    QCOMPARE(Overlay::of(inner), overlay);
    QCOMPARE(overlay->currentNoticeText(), text);
    QCOMPARE(overlay->currentNoticeColor().rgba(), color);
    auto *label = overlay->currentNoticeBar()->findChild<QLabel *>();
    QVERIFY(label);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(label->font().family(), fonts::family(QStringLiteral("sans")));
    // A bar across the bottom of the window that follows its size.
    QWidget *bar = overlay->currentNoticeBar();
    // `bottom()` of a QRect is the last pixel row, hence height minus one.
    QCOMPARE(bar->geometry().bottom(), win->height() - 1);
    QCOMPARE(bar->width(), win->width());
    win->resize(600, 500);
    QTRY_COMPARE(bar->width(), 600);
    QCOMPARE(bar->geometry().bottom(), 499);
  }

  // Two notices posted at once: the second waits in the queue until the first's time runs out, and
  // only one notice widget exists at any moment.
  void noticesQueueInOrder() {
    auto win = shownWindow();
    QVERIFY(win);
    Overlay *overlay = Overlay::of(win.get());
    QElapsedTimer clock;
    clock.start();
    MessageService::errorMsg(win.get(), QStringLiteral("first"));
    MessageService::successMsg(win.get(), QStringLiteral("second"));
    // The first notice shows at once; the second is counted as queued, not shown.
    QCOMPARE(overlay->currentNoticeText(), QStringLiteral("first"));
    QCOMPARE(overlay->queuedNoticeCount(), 1);
    QCOMPARE(win->findChildren<QWidget *>(QStringLiteral("overlayNotice")).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(overlay->currentNoticeText(), QStringLiteral("second"), 3000);
    // The bounds require the first notice to stay about 800 ms by default, with a few milliseconds
    // of slack for timer rounding.
    QVERIFY2(clock.elapsed() >= 795, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(overlay->currentNoticeColor().rgba(), 0xFF009883u);
    QTRY_VERIFY_WITH_TIMEOUT(!overlay->hasNotice(), 3000);
    // Two back-to-back notices account for roughly twice that before the overlay is empty.
    QVERIFY(clock.elapsed() >= 1595);
  }

  // The queue runs brief, stays, dropped, last; `showNotice` takes either text or a widget and
  // returns an id that removal uses.
  void noticeDurationsAndRemoval() {
    auto win = shownWindow();
    QVERIFY(win);
    Overlay *overlay = Overlay::of(win.get());
    NoticeOptions brief;
    brief.durationMs = 100;
    NoticeOptions lasting;
    lasting.durationMs = 0;  // until removed
    // Shown at once and gone after 100 ms, which lets the next queued notice in.
    overlay->showNotice(QStringLiteral("brief"), brief);
    const int stays = overlay->showNotice(new QLabel(QStringLiteral("downloading")), lasting);
    const int dropped = overlay->showNotice(QStringLiteral("never shown"), brief);
    const int last = overlay->showNotice(QStringLiteral("last"), brief);
    // Removing a notice still waiting takes it out of the queue, leaving stays and last: hence two
    // queued.
    overlay->removeNotice(dropped);
    QCOMPARE(overlay->queuedNoticeCount(), 2);
    // Once the brief notice expires, the lasting one becomes current.
    QTRY_COMPARE(overlay->currentNoticeId(), stays);
    // With duration zero the notice outlives any timer, so 400 ms later it is still current.
    QTest::qWait(400);
    QCOMPARE(overlay->currentNoticeId(), stays);
    overlay->removeNotice(stays);
    // Removing the current notice promotes the next one at once, without waiting for the event
    // loop.
    QCOMPARE(overlay->currentNoticeId(), last);
    QCOMPARE(overlay->currentNoticeText(), QStringLiteral("last"));
    overlay->removeCurrentNotice();
    QVERIFY(!overlay->hasNotice());
  }

  // A null widget has no window, so the message goes nowhere and nothing crashes.
  void noticeWithoutWindowIsHarmless() {
    MessageService::errorMsg(nullptr, QStringLiteral("nowhere"));
    QCOMPARE(Overlay::of(nullptr), nullptr);
  }

  // ---------------------------------------------------------------- dialogs

  void dialogCloses_data() {
    // `how` names the close gesture; `dismissible` switches Esc and outside clicks on or off;
    // `closes` says whether `closed` must fire.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("dismissible");
    QTest::addColumn<bool>("closes");
    QTest::newRow("esc") << QStringLiteral("esc") << true << true;
    QTest::newRow("click outside") << QStringLiteral("outside") << true << true;
    QTest::newRow("click on the panel") << QStringLiteral("inside") << true << false;
    QTest::newRow("esc, not dismissible") << QStringLiteral("esc") << false << false;
    QTest::newRow("click outside, not dismissible") << QStringLiteral("outside") << false << false;
    // Closing from code works whether or not the user may dismiss.
    QTest::newRow("close by code, not dismissible") << QStringLiteral("code") << false << true;
  }
  void dialogCloses() {
    QFETCH(QString, how);
    QFETCH(bool, dismissible);
    QFETCH(bool, closes);
    auto win = shownWindow();
    QVERIFY(win);
    Overlay *overlay = Overlay::of(win.get());
    // A queued call posted before `showDialog`: had the call run a nested event loop, as a modal
    // exec would, the flag would already be set.
    bool loopRan = false;
    QMetaObject::invokeMethod(win.get(), [&loopRan] { loopRan = true; }, Qt::QueuedConnection);
    DialogOptions o;
    o.dismissible = dismissible;
    QPointer<QWidget> content = panel();
    // QPointer on both, since closing deletes the content and the handle later, and the test
    // checks they go.
    QPointer<OverlayHandle> handle = overlay->showDialog(content, o);
    // The call came straight back: no event loop ran inside it.
    QVERIFY(!loopRan);
    QVERIFY(handle);
    QCOMPARE(overlay->topDialog(), handle.data());
    // `containing` climbs from any widget inside the panel to its handle, which lets inner widgets
    // find and close their own dialog.
    QCOMPARE(OverlayHandle::containing(content->findChild<QLineEdit *>()), handle.data());
    QVERIFY(content->isVisible());
    // Centred over the window.
    const QRect shown(content->mapTo(win.get(), QPoint(0, 0)), content->size());
    // The 300x200 panel is centred on the 800x600 window.
    QCOMPARE(shown.center(), win->rect().center());
    // Now the loop has run, the queued lambda executes, proving it was only deferred.
    QTRY_VERIFY(loopRan);

    QSignalSpy closed(handle.data(), &OverlayHandle::closed);
    QWidget *layer = win->findChild<QWidget *>(QStringLiteral("overlayDialog"));
    QVERIFY(layer);
    if (how == QLatin1String("esc")) QTest::keyClick(content->findChild<QLineEdit *>(), Qt::Key_Escape);
    // (5, 5) of the layer is outside the centred panel, so this is a click on the backdrop.
    if (how == QLatin1String("outside")) QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    if (how == QLatin1String("inside")) QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(5, 5));
    if (how == QLatin1String("code")) handle->close(42);
    // Checked at once: closing, when it happens, is synchronous.
    QCOMPARE(closed.size(), closes ? 1 : 0);
    if (!closes) {
      QCOMPARE(overlay->topDialog(), handle.data());
      handle->close();
    }
    // The code passed to `close` comes back as the signal's first argument.
    if (how == QLatin1String("code")) QCOMPARE(closed.first().first().toInt(), 42);
    QCOMPARE(overlay->topDialog(), nullptr);
    // QTRY because content and handle are deleted later, not inside `close`.
    QTRY_VERIFY(content.isNull());
    QTRY_VERIFY(handle.isNull());
  }

  void dialogsStackAndStayOnTop() {
    auto win = shownWindow();
    QVERIFY(win);
    Overlay *overlay = Overlay::of(win.get());
    // Each `showDialog` pushes onto a stack; `openDialogs` lists them oldest first and `topDialog`
    // is the last.
    OverlayHandle *first = overlay->showDialog(panel());
    OverlayHandle *second = overlay->showDialog(panel(QSize(100, 80)));
    QCOMPARE(overlay->openDialogs(), (QList<OverlayHandle *>{first, second}));
    QCOMPARE(overlay->topDialog(), second);
    // A page added to the window later still lies under the dialogs.
    auto *late = new QWidget(win.get());
    late->setGeometry(win->rect());
    late->show();
    // A widget added after the dialogs, covering the window, must still be beneath them; QTRY lets
    // the overlay re-raise itself.
    QTRY_VERIFY(OverlayHandle::containing(win->childAt(win->rect().center())) == second);
    second->close();
    QCOMPARE(overlay->topDialog(), first);
    QTRY_VERIFY(OverlayHandle::containing(win->childAt(win->rect().center())) == first);
    first->close();
    QVERIFY(overlay->openDialogs().isEmpty());
  }

  // A transparent dialog shows the panel without the overlay's own card, here bottom-centred.
  void transparentDialogAndAlignment() {
    auto win = shownWindow();
    QVERIFY(win);
    DialogOptions o;
    o.transparentBackground = true;
    o.alignment = Qt::AlignBottom | Qt::AlignHCenter;
    QWidget *content = panel(QSize(120, 60));
    Overlay::of(win.get())->showDialog(content, o);
    // A panel that draws its own card keeps its own width; it sits at the bottom.
    QCOMPARE(content->width(), 120);
    const QPoint at = content->mapTo(win.get(), QPoint(0, 0));
    // The panel's bottom edge sits the bottom inset above the window's bottom.
    QCOMPARE(at.y() + content->height(), win->height() - o.insets.bottom());
    QCOMPARE(at.x() + content->width() / 2, win->width() / 2);
  }

  // A sheet slides up from the bottom over `slideMs`, spans the full width and keeps the content's
  // height.
  void bottomSheetSlidesUp() {
    auto win = shownWindow(800, 600);
    QVERIFY(win);
    QWidget *content = new QWidget;
    content->setMinimumHeight(200);
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    SheetOptions o;
    // A short slide keeps the QTRY wait brief.
    o.slideMs = 120;
    QPointer<OverlayHandle> sheet = Overlay::of(win.get())->showBottomSheet(content, o);
    QVERIFY(sheet && sheet->isSheet());
    // Polls until the content's bottom edge reaches y = 600, that is, the slide has ended at the
    // window's bottom.
    QTRY_COMPARE(content->mapTo(win.get(), QPoint(0, content->height())).y(), 600);
    QCOMPARE(content->width(), 800);
    QCOMPARE(content->height(), 200);
    QWidget *layer = win->findChild<QWidget *>(QStringLiteral("overlaySheet"));
    // (400, 50) on the layer is well above the 200-pixel sheet, which fills y 400..600, so this is
    // a backdrop click.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(400, 50));
    // The handle may already be gone or only closing; either shows the click dismissed it.
    QVERIFY(sheet.isNull() || !sheet->isOpen());
  }

  // Esc pressed in the window, as a keyboard sends it, closes the sheet
  // whatever its panel holds: a field it can type in, a focusable page its
  // stack does not show yet (a list that waits for its reply), or nothing.
  void escapeReachesTheSheet_data() {
    QTest::addColumn<QString>("content");
    QTest::newRow("a field") << QStringLiteral("field");
    QTest::newRow("a focusable page not shown") << QStringLiteral("hidden");
    QTest::newRow("nothing focusable") << QStringLiteral("none");
  }
  void escapeReachesTheSheet() {
    QFETCH(QString, content);
    auto win = shownWindow(800, 600);
    QVERIFY(win);
    // Something of the page had the focus before the sheet came.
    auto *page = new QLineEdit(win.get());
    page->show();
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
    page->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), page);

    auto *body = new QWidget;
    body->setMinimumHeight(200);
    auto *stack = new QStackedLayout(body);
    stack->addWidget(new QLabel(QStringLiteral("waiting")));
    if (content == QLatin1String("field")) stack->addWidget(new QLineEdit);
    // The second page can take focus but stays hidden behind the label, so nothing visible in the
    // sheet can take the keyboard.
    if (content == QLatin1String("hidden")) {
      stack->addWidget(new QLineEdit);
      stack->setCurrentIndex(0);
    }
    if (content == QLatin1String("field")) stack->setCurrentIndex(1);
    // With no field or only a hidden one, Esc cannot reach the sheet through a focused child of
    // its own.
    QPointer<OverlayHandle> sheet = Overlay::of(win.get())->showBottomSheet(body, SheetOptions{});
    QVERIFY(sheet);
    QSignalSpy closed(sheet.data(), &OverlayHandle::closed);
    // Sent to the window handle, as the platform delivers keys, not to a chosen widget.
    QTest::keyClick(win->windowHandle(), Qt::Key_Escape);
    QCOMPARE(closed.size(), 1);
    // The page has its focus back.
    QTRY_COMPARE(QApplication::focusWidget(), page);
  }

  // ---------------------------------------------------------------- loading animation

  void loadingAnimationRemovedMidCycle_data() {
    // `afterMs` picks a phase of the cycle at which to destroy the widget: early, mid-motion, and
    // in the pause between cycles.
    QTest::addColumn<int>("afterMs");
    QTest::newRow("before the last dot started") << 120;
    QTest::newRow("dots on their way") << 1200;
    QTest::newRow("in the pause before the next cycle") << 2600;
  }
  void loadingAnimationRemovedMidCycle() {
    QFETCH(int, afterMs);
    auto win = shownWindow(300, 200);
    QVERIFY(win);
    auto *anim = new WelcomeLoadingAnimation(QColor(0xFF009883), 25, win.get());
    anim->setGeometry(0, 0, 100, 100);
    anim->show();
    // Lets the animation's timers and delays actually start before the widget dies.
    QTest::qWait(afterMs);
    QPointer<WelcomeLoadingAnimation> alive(anim);
    // Deleting directly, not through deleteLater, destroys the widget while its animations may
    // still be scheduled.
    delete anim;
    QVERIFY(alive.isNull());
    // Pending delays and controllers must not reach the dead widget (ASan
    // tells); the window goes on working.
    QTest::qWait(900);
    // A repaint and an event pass after 900 ms would reach any timer still aimed at the deleted
    // widget.
    win->update();
    QCoreApplication::processEvents();
  }

  void loadingAnimationDirection_data() {
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right: the right dot first") << Qt::LeftToRight;
    QTest::newRow("right to left: the left dot first") << Qt::RightToLeft;
  }
  // Dot 0 rises first; which end it sits at depends on layout direction.
  void loadingAnimationDirection() {
    QFETCH(Qt::LayoutDirection, direction);
    auto win = shownWindow(300, 200);
    QVERIFY(win);
    QElapsedTimer clock;
    clock.start();
    auto *anim = new WelcomeLoadingAnimation(Qt::white, 18, win.get());
    anim->setLayoutDirection(direction);
    anim->setGeometry(0, 0, 200, 100);
    anim->show();
    // A negative offset means dot 0 has moved up.
    QTRY_VERIFY(anim->dotOffset(0) < 0);
    // Within 240 ms the next dots must not have moved yet; on a slower run the check is skipped
    // rather than failed.
    if (clock.elapsed() < 240) {  // the others wait their turn (unless the machine stalled)
      QCOMPARE(anim->dotOffset(1), 0.0);
      QCOMPARE(anim->dotOffset(2), 0.0);
    }
    // In left to right, dot 0 is the rightmost, so its centre x exceeds dot 2's.
    const double first = anim->dotRect(0).center().x();
    const double last = anim->dotRect(2).center().x();
    if (direction == Qt::LeftToRight)
      QVERIFY(first > last);
    else
      QVERIFY(first < last);
    // Evenly spread with equal room at both ends, and room above for the rise.
    QCOMPARE(anim->dotRect(1).center().x(), 100.0);
    // The top dot still has room inside the widget for its upward travel.
    QVERIFY(anim->dotRect(0).y() >= 0);
    QTRY_VERIFY(anim->dotOffset(1) < 0);
    QTRY_VERIFY(anim->dotOffset(2) < 0);
  }

  // Checks a default-built LoadingWidget: an icon with a pixmap and an animation with the same
  // colour and dot size used in the removal test.
  void loadingWidgetBuilds() {
    LoadingWidget w;
    auto *icon = w.findChild<QLabel *>(QStringLiteral("loadingIcon"));
    QVERIFY(icon);
    QVERIFY(!icon->pixmap().isNull());
    auto *anim = w.findChild<WelcomeLoadingAnimation *>();
    QVERIFY(anim);
    QCOMPARE(anim->color(), QColor(0xFF009883));
    QCOMPARE(anim->dotSize(), 25.0);
  }

  // ---------------------------------------------------------------- hover tint

  void hoverTint_data() {
    // Each row pairs a hover colour with the pixel expected at the disc's centre while hovered.
    QTest::addColumn<QColor>("hoverColor");
    QTest::addColumn<QColor>("centreWhenHovered");
    QTest::newRow("opaque red recolours") << QColor(Qt::red) << QColor(Qt::red);
    // Alpha 89 is about 35% of 255: black at that alpha over white gives 255 - 89 = 166 in each
    // channel.
    QTest::newRow("black at 35% darkens") << QColor(0, 0, 0, 89) << QColor(166, 166, 166);
    QTest::newRow("transparent leaves it") << QColor(0, 0, 0, 0) << QColor(Qt::white);
  }
  void hoverTint() {
    QFETCH(QColor, hoverColor);
    QFETCH(QColor, centreWhenHovered);
    // A black page under the hover area shows through the disc's transparent corners.
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, Qt::black);
    host.setPalette(pal);
    // The hover area is placed at (60, 60), so the disc's centre maps to host pixel (80, 80).
    auto *hover = new HoverText(new Disc, hoverColor, &host);
    hover->setGeometry(60, 60, 40, 40);  // away from the pointer
    host.resize(120, 120);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Grabbing renders the host with its black background, so this reads the composed result.
    const auto centre = [&] { return host.grab().toImage().pixelColor(80, 80); };
    // Host (61, 61) is the disc's local (1, 1), a transparent corner where the black page shows.
    const auto corner = [&] { return host.grab().toImage().pixelColor(61, 61); };
    QVERIFY(!hover->isHovered());
    QVERIFY(near(centre(), Qt::white));
    QVERIFY(near(corner(), Qt::black));

    // Entering is sent directly, with local point (20, 20) and scene/global (80, 80), so the real
    // pointer position does not matter.
    QEnterEvent enter(QPointF(20, 20), QPointF(80, 80), QPointF(80, 80));
    QCoreApplication::sendEvent(hover, &enter);
    QVERIFY(hover->isHovered());
    QVERIFY2(near(centre(), centreWhenHovered), qPrintable(centre().name(QColor::HexArgb)));
    // The tint only touches opaque pixels: the corner stays black even with the opaque red row.
    QVERIFY2(near(corner(), Qt::black), qPrintable(corner().name(QColor::HexArgb)));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(hover, &leave);
    QVERIFY(!hover->isHovered());
    QVERIFY(near(centre(), Qt::white));
  }

  // ---------------------------------------------------------------- error view

  void errorWidgetSizesToTheWindow() {
    auto win = shownWindow(900, 700);
    QVERIFY(win);
    // The error widget's parent is only 200x100, yet it must take the full window size and follow
    // it.
    auto *small = new QWidget(win.get());
    small->setGeometry(10, 10, 200, 100);
    int retries = 0;
    // The retry callback only counts calls; `retries` outlives the widget within the test.
    auto *error = new AppErrorWidget([&retries] { ++retries; }, small);
    small->show();
    error->show();
    // `sizeHint` already reports the window's size before any layout pass.
    QCOMPARE(error->sizeHint(), QSize(900, 700));
    QTRY_COMPARE(error->size(), QSize(900, 700));
    win->resize(1000, 650);
    QTRY_COMPARE(error->size(), QSize(1000, 650));
    auto *text = error->findChild<QLabel *>(QStringLiteral("errorText"));
    QVERIFY(text);
    QCOMPARE(text->text(), loc::t("data_error"));
    // One click calls the retry callback exactly once.
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    QCOMPARE(retries, 1);
  }

  // A clickable widget of the application's own: Tab reaches it (a click
  // leaves the keyboard where it was), Enter and Space press it once per
  // key, a held key does not repeat, and a ring shows only while it has
  // the keyboard.
  void activatableWidgetByKeyboard() {
    // The text field gives Tab somewhere to start, and lets the test see a click on the target
    // leave the focus where it was.
    auto win = shownWindow();
    QVERIFY(win);
    auto *field = new QLineEdit(win.get());
    auto *target = new QWidget(win.get());
    target->setGeometry(10, 60, 80, 40);
    int pressed = 0;
    keys::makeActivatable(target, [&pressed] { ++pressed; });
    field->show();
    target->show();
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
    field->setFocus();
    // A click presses the target but does not take the keyboard from the field.
    QTest::mouseClick(target, Qt::LeftButton);
    QVERIFY(field->hasFocus());
    auto *ring = target->findChild<QWidget *>(QStringLiteral("focusRing"));
    QVERIFY(ring && !ring->isVisible());
    // Tab from the field moves focus on to the target, and only then does the ring appear.
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_VERIFY(target->hasFocus());
    QVERIFY(ring->isVisible());
    // The ring covers the target exactly.
    QCOMPARE(ring->geometry(), target->rect());
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter);
    QTest::keyClick(target, Qt::Key_Space);
    // Return, Enter and Space each press once: three presses from three clicks.
    QCOMPARE(pressed, 3);
    // The last argument marks the event as auto-repeat, as a held key sends it; that press and an
    // unrelated key must not add presses.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(target, &held);
    QTest::keyClick(target, Qt::Key_A);
    QCOMPARE(pressed, 3);
    QTest::keyClick(target, Qt::Key_Tab);
    QTRY_VERIFY(!target->hasFocus());
    QVERIFY(!ring->isVisible());
  }

  // The ring marks where the keyboard is for one who uses the keys: the
  // focus a window hands its first stop as it becomes active, or a click
  // gives, wears none; Tab puts it on, and it comes back with the window
  // only where Tab had left it.
  void ringOnlyForTheKeyboard() {
    // Not shown through `shownWindow` so the test can watch the focus activation hands out.
    auto win = std::make_unique<QWidget>();
    win->resize(300, 200);
    auto *first = new QWidget(win.get());
    first->setGeometry(10, 10, 80, 40);
    auto *second = new QWidget(win.get());
    second->setGeometry(10, 60, 80, 40);
    keys::makeActivatable(first, [] {});
    keys::makeActivatable(second, [] {});
    const auto ring = [](QWidget *w) { return w->findChild<QWidget *>(QStringLiteral("focusRing")); };
    win->show();
    win->activateWindow();
    // The window's own activation may focus a stop, but that focus is not the keyboard's.
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
    // Whichever stop the activation chose, it wears no ring.
    QTRY_VERIFY(first->hasFocus() || second->hasFocus() || !QApplication::focusWidget());
    QVERIFY(!ring(first)->isVisible() && !ring(second)->isVisible());
    // Mouse-reason focus keeps the ring off.
    first->setFocus(Qt::MouseFocusReason);
    QVERIFY(!ring(first)->isVisible());
    QTest::keyClick(first, Qt::Key_Tab);
    QTRY_VERIFY(second->hasFocus());
    QVERIFY(ring(second)->isVisible());
    // Away and back: the ring comes back where Tab left it.
    auto other = std::make_unique<QWidget>();
    // A second window steals activation, so the first loses focus and hides its ring.
    other->resize(100, 100);
    other->show();
    other->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(other.get()));
    // The ring shows only while its window is active.
    QVERIFY(!ring(second)->isVisible());
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
    QTRY_VERIFY(second->hasFocus());
    QVERIFY(ring(second)->isVisible());
    // A click that hides the widget with the keyboard moves the keyboard
    // on as Tab would; that wears no ring either.
    auto *third = new QWidget(win.get());
    third->setGeometry(10, 110, 80, 40);
    keys::makeActivatable(third, [] {});
    third->show();
    // A click at (200, 150) lands on empty window area; the hide that follows makes the focus move
    // to another stop.
    QTest::mouseClick(win.get(), Qt::LeftButton, {}, QPoint(200, 150));
    // Hiding the focused stop pushes focus on without a Tab press, so neither stop may show a
    // ring.
    second->hide();
    QTRY_VERIFY(third->hasFocus() || first->hasFocus());
    QVERIFY(!ring(third)->isVisible() && !ring(first)->isVisible());
    second->show();
    // A click elsewhere puts it off for good.
    first->setFocus(Qt::MouseFocusReason);
    // After a mouse-reason focus neither ring shows, and one that then comes back with the window
    // stays off.
    QVERIFY(!ring(second)->isVisible() && !ring(first)->isVisible());
    other->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(other.get()));
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
    // Reactivation returns focus to `first`, still without a ring since a click set it.
    QTRY_VERIFY(first->hasFocus());
    QVERIFY(!ring(first)->isVisible());
  }

  // Tab on the only stop, which the window gave the keyboard silently, puts
  // its ring on: the keyboard stays, now the keys'.
  void tabOnTheOnlyStopShowsItsRing() {
    // One stop only, so Tab has nowhere to move and keeps focus where it is.
    auto win = std::make_unique<QWidget>();
    win->resize(200, 100);
    auto *only = new QWidget(win.get());
    only->setGeometry(10, 10, 80, 40);
    keys::makeActivatable(only, [] {});
    win->show();
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
    // The activation reason marks this focus as not the keyboard's.
    only->setFocus(Qt::ActiveWindowFocusReason);
    QTRY_VERIFY(only->hasFocus());
    auto *ring = only->findChild<QWidget *>(QStringLiteral("focusRing"));
    QVERIFY(!ring->isVisible());
    // Tab switches the same focus over to the keys, and the ring goes on.
    QTest::keyClick(only, Qt::Key_Tab);
    QVERIFY(only->hasFocus());
    QVERIFY(ring->isVisible());
  }

  // A style sheet's ring follows the same rule through the property.
  void keyFocusMarkOnlyForTheKeyboard() {
    // The same rule for ordinary buttons, marked through a dynamic property a style sheet can
    // select on instead of a ring child.
    auto win = std::make_unique<QWidget>();
    win->resize(300, 200);
    auto *first = new QPushButton(QStringLiteral("a"), win.get());
    first->setGeometry(10, 10, 80, 30);
    auto *second = new QPushButton(QStringLiteral("b"), win.get());
    second->setGeometry(10, 60, 80, 30);
    for (QPushButton *b : {first, second}) {
      // Tab-only focus, so the window's activation and clicks do not pick either button by
      // themselves.
      b->setFocusPolicy(Qt::TabFocus);
      keys::markKeyboardFocus(b);
    }
    // Reads the boolean property that `markKeyboardFocus` sets and clears.
    const auto marked = [](QWidget *w) { return w->property(keys::kKeyFocusProperty).toBool(); };
    win->show();
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
    QTRY_VERIFY(first->hasFocus() || second->hasFocus() || !QApplication::focusWidget());
    QVERIFY(!marked(first) && !marked(second));
    // Tab sent to the window moves focus to whichever button comes first in the chain.
    QTest::keyClick(win.get(), Qt::Key_Tab);
    QTRY_VERIFY(first->hasFocus() || second->hasFocus());
    QWidget *reached = first->hasFocus() ? first : second;
    QWidget *other = reached == first ? second : first;
    QVERIFY(marked(reached));
    // Moving focus by mouse clears the mark from the one Tab reached and gives none to the new
    // one.
    other->setFocus(Qt::MouseFocusReason);
    QVERIFY(!marked(reached) && !marked(other));
  }

  // Enter presses the focused push or tool button once, as Space does; a
  // dialog's own default button is left to the dialog, so it is pressed
  // once and not twice; a held Enter presses nothing more.
  void enterPressesTheFocusedButton() {
    // The filter lives on the stack and is installed app-wide, so it sees keys for every widget
    // for the rest of this test.
    auto win = shownWindow();
    QVERIFY(win);
    keys::EnterPressesButtons filter;
    qApp->installEventFilter(&filter);
    auto *push = new QPushButton(QStringLiteral("push"), win.get());
    auto *tool = new QToolButton(win.get());
    tool->move(0, 50);
    auto *defaulted = new QPushButton(QStringLiteral("auto default"), win.get());
    defaulted->move(0, 100);
    defaulted->setAutoDefault(true);
    // Push, tool and auto-default buttons cover the three cases the filter treats.
    for (QWidget *w : {static_cast<QWidget *>(push), static_cast<QWidget *>(tool), static_cast<QWidget *>(defaulted)}) w->show();
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(push), static_cast<QAbstractButton *>(tool),
                               static_cast<QAbstractButton *>(defaulted)}) {
      QSignalSpy clicked(b, &QAbstractButton::clicked);
      b->setFocus();
      QTRY_VERIFY(b->hasFocus());
      // A Return click followed by an auto-repeated Enter must add up to one press.
      QTest::keyClick(b, Qt::Key_Return);
      QKeyEvent held(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier, QString(), true);
      QApplication::sendEvent(b, &held);
      QTRY_COMPARE(clicked.count(), 1);
      // A short wait catches a second click delivered late, as a deferred press would be.
      QTest::qWait(20);
      QCOMPARE(clicked.count(), 1);
    }
    // Taken off before `filter` goes out of scope.
    qApp->removeEventFilter(&filter);
  }

  // A retry that throws must be caught inside the widget; an exception leaving `click()` would
  // fail the test.
  void errorWidgetRetryThatThrowsIsContained() {
    AppErrorWidget error([] { throw std::runtime_error("offline"); });
    error.retryButton()->click();  // must not escape the click handler
  }

  // ---------------------------------------------------------------- login card

  void loginCardPushesLogin_data() {
    // `before` is the route history pushed ahead of the click; the click must append `/login` on
    // top whatever it holds.
    QTest::addColumn<QStringList>("before");
    QTest::newRow("empty stack") << QStringList{};
    QTest::newRow("another page") << QStringList{QStringLiteral("/profile")};
    // `/login` is pushed again even when it is already the current page, so history still grows by
    // one.
    QTest::newRow("login already there") << QStringList{QStringLiteral("/profile"), QStringLiteral("/login")};
  }
  void loginCardPushesLogin() {
    QFETCH(QStringList, before);
    // The card takes no router argument; its click must reach this router, which is why the next
    // test skips when any router is alive.
    Router router;
    QList<Route> routes;
    for (const char *p : {"/login", "/profile"}) {
      Route r;
      r.path = QString::fromLatin1(p);
      // Routes only need a builder that returns some widget; the content is never inspected.
      r.builder = [](const RouteContext &) { return new QWidget; };
      routes << r;
    }
    router.setRoutes(routes);
    // `push` is a coroutine; `waitFor` drives it to completion and its result must be true.
    for (const QString &p : before) QVERIFY(QCoro::waitFor(router.push(p)));
    LoginNeededWidget card;
    QCOMPARE(card.loginButton()->text(), loc::t("login"));
    QTest::mouseClick(card.loginButton(), Qt::LeftButton);
    // QTRY because the card's push is itself asynchronous.
    QTRY_COMPARE(router.history().size(), before.size() + 1);
    QCOMPARE(router.currentPath(), QStringLiteral("/login"));
    // Earlier entries are kept as they were: the new page is appended, nothing replaced.
    QCOMPARE(router.history().mid(0, before.size()), before);
  }

  // With no router alive, the click must be a no-op that neither crashes nor changes the card.
  void loginCardWithoutRouterDoesNothing() {
    if (Router::instance()) QSKIP("another router is alive in this process");
    LoginNeededWidget card;
    QTest::mouseClick(card.loginButton(), Qt::LeftButton);
    // The card's height is 240 plus 16 above and below, 272 in all.
    QCOMPARE(card.height(), 240 + 2 * 16);
  }

  // ---------------------------------------------------------------- embedded video

  void iframeAddress_data() {
    // `video` is stored embed markup; `accepted` is the exact address expected, or empty when
    // nothing may be shown.
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("accepted");  // empty: nothing shown
    const QString aparat = QStringLiteral("https://www.aparat.com/video/video/embed/videohash/Ab12c/vt/frame");
    QTest::newRow("aparat embed code")
        << QStringLiteral("<style>.h_iframe_aparat_embed_frame{position:relative;}</style>"
                          "<div class=\"h_iframe_aparat_embed_frame\"><span style=\"display: block;padding-top: "
                          "57%\"></span><iframe src=\"%1\" allowFullScreen=\"true\" webkitallowfullscreen=\"true\" "
                          "mozallowfullscreen=\"true\"></iframe></div>")
               .arg(aparat)
        << aparat;
    QTest::newRow("youtube") << QStringLiteral("<iframe width=\"560\" src=\"https://www.youtube.com/embed/xyz\"></iframe>")
                             << QStringLiteral("https://www.youtube.com/embed/xyz");
    QTest::newRow("no-cookie youtube, upper-case tag")
        << QStringLiteral("<IFRAME SRC='https://www.youtube-nocookie.com/embed/xyz'></IFRAME>")
        << QStringLiteral("https://www.youtube-nocookie.com/embed/xyz");
    QTest::newRow("vimeo nested deep") << QStringLiteral("<div><p><span><iframe src=\"https://player.vimeo.com/video/1\">"
                                                         "</iframe></span></p></div>")
                                       << QStringLiteral("https://player.vimeo.com/video/1");
    // A scheme-relative address is resolved to https, never to http.
    QTest::newRow("scheme-relative goes over https")
        << QStringLiteral("<iframe src=\"//www.aparat.com/video/video/embed/videohash/x/vt/frame\"></iframe>")
        << QStringLiteral("https://www.aparat.com/video/video/embed/videohash/x/vt/frame");
    // HTML entities in the attribute are decoded, so `&amp;` becomes `&` in the accepted address.
    QTest::newRow("entities in the address")
        << QStringLiteral("<iframe src=\"https://www.youtube.com/embed/x?a=1&amp;b=2\"></iframe>")
        << QStringLiteral("https://www.youtube.com/embed/x?a=1&b=2");
    // Only https is accepted, even for an allowed host.
    QTest::newRow("plain http") << QStringLiteral("<iframe src=\"http://www.aparat.com/v/1\"></iframe>") << QString();
    QTest::newRow("unknown host") << QStringLiteral("<iframe src=\"https://evil.example/v\"></iframe>") << QString();
    QTest::newRow("look-alike host")
        << QStringLiteral("<iframe src=\"https://www.aparat.com.evil.example/v\"></iframe>") << QString();
    // With user info the real host is the part after `@`, so an allowed name before it does not
    // count.
    QTest::newRow("allowed name as user info")
        << QStringLiteral("<iframe src=\"https://www.aparat.com@evil.example/v\"></iframe>") << QString();
    // User info is rejected even on an allowed host.
    QTest::newRow("user info on an allowed host")
        << QStringLiteral("<iframe src=\"https://me@www.youtube.com/embed/x\"></iframe>") << QString();
    QTest::newRow("other port") << QStringLiteral("<iframe src=\"https://www.youtube.com:8443/embed/x\"></iframe>")
                                << QString();
    QTest::newRow("script address") << QStringLiteral("<iframe src=\"javascript:alert(1)\"></iframe>") << QString();
    QTest::newRow("data address") << QStringLiteral("<iframe src=\"data:text/html,<b>x</b>\"></iframe>") << QString();
    QTest::newRow("local file") << QStringLiteral("<iframe src=\"file:///etc/passwd\"></iframe>") << QString();
    // Only the first iframe is judged; a good one after a rejected one does not rescue the markup.
    QTest::newRow("only the first iframe counts")
        << QStringLiteral("<iframe src=\"https://evil.example/\"></iframe><iframe src=\"https://www.youtube.com/embed/x\">"
                          "</iframe>")
        << QString();
    QTest::newRow("iframe without address") << QStringLiteral("<iframe></iframe>") << QString();
    QTest::newRow("script, no iframe") << QStringLiteral("<script>location='https://evil.example'</script>") << QString();
    QTest::newRow("bare address") << QStringLiteral("https://www.youtube.com/embed/x") << QString();
    QTest::newRow("empty") << QString() << QString();
    // A quote inside a single-quoted attribute must not let extra attributes into the page.
    QTest::newRow("quote smuggled into the address")
        << QStringLiteral("<iframe src='https://www.youtube.com/embed/x\"onload=\"alert(1)'></iframe>") << QString();
  }
  // Checks the static acceptance, that the viewer agrees with it, and for accepted addresses the
  // page it builds.
  void iframeAddress() {
    QFETCH(QString, video);
    QFETCH(QString, accepted);
    IframeViewer viewer(video);
    // A rejection is an empty QUrl, not an error.
    QCOMPARE(IframeViewer::acceptedEmbedUrl(video), accepted.isEmpty() ? QUrl() : QUrl(accepted));
    QCOMPARE(viewer.embedUrl(), IframeViewer::acceptedEmbedUrl(video));
    // A rejected address leaves the viewer empty, not showing a video, and zero tall.
    if (accepted.isEmpty()) {
      QVERIFY(viewer.pageHtml().isEmpty());
      QVERIFY(!viewer.isShowingVideo());
      QCOMPARE(viewer.height(), 0);
      return;
    }
    const QString page = viewer.pageHtml();
    // Exactly one iframe and no script in the built page, whatever the markup carried.
    QCOMPARE(page.count(QStringLiteral("<iframe")), 1);
    QVERIFY(!page.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    // The src attribute holds the encoded, HTML-escaped form of the accepted address, so no
    // character can end the attribute early.
    QVERIFY(page.contains(QStringLiteral("src=\"%1\"")
                              .arg(QString::fromLatin1(QUrl(accepted).toEncoded()).toHtmlEscaped())));
    // The page's content policy allows frames from just the accepted host, over https.
    QVERIFY(page.contains(QStringLiteral("frame-src https://") + QUrl(accepted).host()));
  }

  // `buildPage` applies the same check on its own, so it refuses an address that did not come
  // through `acceptedEmbedUrl`.
  void iframePageRefusesAddressesItWouldNotAccept() {
    // http, an unknown host and an empty QUrl all give an empty page.
    QVERIFY(IframeViewer::buildPage(QUrl(QStringLiteral("http://www.youtube.com/embed/x"))).isEmpty());
    QVERIFY(IframeViewer::buildPage(QUrl(QStringLiteral("https://evil.example/"))).isEmpty());
    QVERIFY(IframeViewer::buildPage(QUrl()).isEmpty());
  }
};

LORVENDA_TEST(TestSharedWidgets)
#include "test_shared_widgets.moc"
