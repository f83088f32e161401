// The paging carousel, drag-to-scroll and pull-to-refresh, driven through the
// window as a reader's mouse or finger would.
#include "catalogue/home_fixture.h"
#include "common/test_registry.h"
#include "core/router_view.h"
#include "widgets/carousel.h"
#include "widgets/drag_scroll.h"
#include "widgets/pull_to_refresh.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {
// A page that counts the clicks it gets.
class Tile final : public QLabel {
public:
  explicit Tile(int index) : QLabel(QString::number(index)), index(index) {}
  int index;
  int clicks = 0;

protected:
  void mousePressEvent(QMouseEvent *e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent *e) override {
    if (rect().contains(e->position().toPoint())) ++clicks;
  }
};

// Opens once the test says so.
class Gate final : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void opened();
};

struct Host {
  QWidget window;
  Carousel *carousel;
  QList<QPointer<Tile>> made;
  Host(int count, CarouselOptions o, int width = 600, Qt::LayoutDirection dir = Qt::LeftToRight) {
    window.setLayoutDirection(dir);
    window.resize(width, 200);
    carousel = new Carousel(&window);
    carousel->setGeometry(0, 0, width, 200);
    carousel->setOptions(o);
    carousel->setItems(count, [this](int i) {
      auto *t = new Tile(i);
      made << t;
      return t;
    });
    window.show();
    exposed = QTest::qWaitForWindowExposed(&window);
  }
  bool exposed = false;
  Tile *tileAt(QPoint p) const { return dynamic_cast<Tile *>(carousel->childAt(p)); }
};

CarouselOptions perView(int n, bool padEnds = false) {
  CarouselOptions o;
  o.viewportFraction = 1.0 / n;
  o.padEnds = padEnds;
  o.snapAnimationMs = 0;
  return o;
}

QString items(const Carousel *c) {
  QStringList out;
  for (int i : c->visibleItems()) out << QString::number(i);
  return out.join(QLatin1Char(','));
}
}  // namespace

class TestCarousel final : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { RouterView::setAnimationsEnabled(false); }

  // Wrapping needs two items; fewer items than fit repeat in order.
  void wrapsOnlyWithTwoOrMore_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("perView");
    QTest::addColumn<bool>("wraps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("jumpTo");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("one item stands still") << 1 << 5 << false << "0" << 3.0 << "0";
    QTest::newRow("two items repeat to fill") << 2 << 5 << true << "0,1,0,1,0" << 1.0 << "1,0,1,0,1";
    QTest::newRow("wraps back before the first") << 7 << 3 << true << "0,1,2" << -1.0 << "6,0,1";
    QTest::newRow("wraps past the last") << 4 << 3 << true << "0,1,2" << 3.0 << "3,0,1";
  }
  void wrapsOnlyWithTwoOrMore() {
    QFETCH(int, count);
    QFETCH(int, perView);
    QFETCH(bool, wraps);
    QFETCH(QString, shown);
    QFETCH(double, jumpTo);
    QFETCH(QString, shownAfter);
    Host h(count, ::perView(perView));
    QCOMPARE(h.carousel->wraps(), wraps);
    QCOMPARE(items(h.carousel), shown);
    h.carousel->jumpToPage(jumpTo);
    QCOMPARE(items(h.carousel), shownAfter);
  }

  // Without wrapping, the last page ends at the far edge and no further.
  void stopsAtTheEndsWithoutWrapping() {
    CarouselOptions o = perView(3);
    o.enableInfiniteScroll = false;
    Host h(5, o);
    QCOMPARE(h.carousel->maxPosition(), 2.0);
    h.carousel->jumpToPage(9);
    QCOMPARE(h.carousel->position(), 2.0);
    QCOMPARE(items(h.carousel), QStringLiteral("2,3,4"));
    h.carousel->jumpToPage(-4);
    QCOMPARE(h.carousel->position(), 0.0);
  }

  // A drag settles on the nearest page (or the next one after a quick
  // fling); mouse and finger alike; the page under the pointer gets no click.
  void dragSnapsToPages_data() {
    QTest::addColumn<bool>("touch");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("settled");
    QTest::addColumn<int>("fromX");
    // 600 wide, 3 per view: a page is 200 px.
    QTest::newRow("mouse, less than half a page") << false << -60 << 6 << 0.0 << 300;
    QTest::newRow("mouse, more than half a page") << false << -130 << 6 << 1.0 << 300;
    QTest::newRow("mouse, backwards wraps") << false << 130 << 6 << -1.0 << 300;
    QTest::newRow("finger, more than half a page") << true << -130 << 6 << 1.0 << 300;
    QTest::newRow("mouse, two pages and a little") << false << -430 << 12 << 2.0 << 550;
    QTest::newRow("mouse, almost three pages back") << false << 560 << 12 << -3.0 << 20;
  }
  void dragSnapsToPages() {
    QFETCH(bool, touch);
    QFETCH(int, dx);
    QFETCH(int, steps);
    QFETCH(double, settled);
    QFETCH(int, fromX);
    Host h(6, perView(3));
    const QPoint from(fromX, 100);
    // A long drag may put the tile away: it then got no click either.
    QPointer<Tile> under = h.tileAt(from);
    QVERIFY(under);
    if (touch)
      hometest::touchDrag(h.carousel, from, QPoint(dx, 0), steps);
    else
      hometest::drag(h.carousel, from, QPoint(dx, 0), steps);
    QTRY_VERIFY(!h.carousel->isAnimating());
    QCOMPARE(h.carousel->position(), settled);
    QVERIFY(!under || under->clicks == 0);
    QVERIFY(!h.carousel->isPressed());
  }

  // A flick shorter than half a page still turns it.
  void flingTurnsAPage() {
    Host h(6, perView(3));
    QWindow *win = h.window.windowHandle();
    QTest::mousePress(win, Qt::LeftButton, {}, QPoint(300, 100));
    for (int x : {288, 276, 264, 252}) {
      QTest::qWait(5);
      QTest::mouseMove(win, QPoint(x, 100));
    }
    QTest::mouseRelease(win, Qt::LeftButton, {}, QPoint(250, 100));
    QTRY_VERIFY(!h.carousel->isAnimating());
    QCOMPARE(h.carousel->position(), 1.0);
  }

  void clickWithoutDragReachesThePage() {
    Host h(6, perView(3));
    Tile *tile = h.tileAt(QPoint(300, 100));
    QVERIFY(tile);
    hometest::click(h.carousel, QPoint(300, 100));
    QCOMPARE(tile->clicks, 1);
    QCOMPARE(h.carousel->position(), 0.0);
  }

  // Right to left: the first item stands at the right edge and a drag to the
  // right brings the next one in.
  void rightToLeftMirrors() {
    Host h(6, perView(3), 600, Qt::RightToLeft);
    QCOMPARE(h.tileAt(QPoint(590, 100))->index, 0);
    QCOMPARE(h.tileAt(QPoint(10, 100))->index, 2);
    hometest::drag(h.carousel, QPoint(300, 100), QPoint(130, 0));
    QTRY_VERIFY(!h.carousel->isAnimating());
    QCOMPARE(h.carousel->position(), 1.0);
    QCOMPARE(h.tileAt(QPoint(590, 100))->index, 1);
  }

  // Padded ends centre the current page; a page wider than the view shows
  // only its own item, centred.
  void paddedEndsCentreTheCurrentPage() {
    CarouselOptions o;
    o.viewportFraction = 6.0;
    o.padEnds = true;
    Host h(3, o);
    QCOMPARE(h.carousel->pageWidgets().size(), 1);
    const QRect r = h.carousel->pageWidgets().first()->geometry();
    QCOMPARE(r.center().x(), 300 - 1);
    QCOMPARE(r.width(), 3600);
  }

  // Auto-play: one page per interval with two items or more; held while the
  // reader presses, skipped while its page is not the current one.
  void autoPlay() {
    CarouselOptions o;
    o.autoPlay = true;
    Host idle(1, o);
    QVERIFY(!idle.carousel->playsByItself());
    QVERIFY(!idle.carousel->autoPlayTimer().isActive());

    QCOMPARE(o.autoPlayIntervalMs, 4000);
    QCOMPARE(o.autoPlayAnimationMs, 800);
    o.autoPlayIntervalMs = 40;
    o.autoPlayAnimationMs = 30;
    Host h(3, o);
    QVERIFY(h.carousel->autoPlayTimer().isActive());
    QTRY_VERIFY(h.carousel->position() >= 1.0);

    QWindow *win = h.window.windowHandle();
    QTest::mousePress(win, Qt::LeftButton, {}, QPoint(300, 100));
    QVERIFY(!h.carousel->autoPlayTimer().isActive());
    QVERIFY(!h.carousel->autoPlayTick());
    QTest::mouseRelease(win, Qt::LeftButton, {}, QPoint(300, 100));
    QVERIFY(h.carousel->autoPlayTimer().isActive());
  }

  void autoPlaySkipsWhenItsPageIsCovered() {
    RouterPageHost host;
    host.resize(600, 200);
    auto *page = new QWidget;
    auto *carousel = new Carousel(page);
    carousel->resize(600, 200);
    CarouselOptions o;
    o.autoPlay = true;
    o.autoPlayAnimationMs = 0;
    carousel->setOptions(o);
    carousel->setItems(3, [](int i) { return new Tile(i); });
    host.showPage(page, false);
    host.show();
    QVERIFY(Carousel::isOnCurrentPage(carousel));
    QVERIFY(carousel->autoPlayTick());
    QCOMPARE(carousel->position(), 1.0);

    host.showPage(new QLabel(QStringLiteral("another route")), false);
    QVERIFY(!Carousel::isOnCurrentPage(carousel));
    QVERIFY(!carousel->autoPlayTick());
    QCOMPARE(carousel->position(), 1.0);
    QVERIFY(!carousel->autoPlayTimer().isActive());
  }

  // A vertical drag scrolls the page around a carousel and is nobody's
  // click; a horizontal one turns the carousel and leaves the page still.
  void dragScrollSharesTheGestureWithCarousels() {
    QScrollArea area;
    area.resize(600, 400);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    auto *carousel = new Carousel;
    carousel->setFixedHeight(200);
    carousel->setOptions(perView(3));
    QList<QPointer<Tile>> tiles;
    carousel->setItems(6, [&tiles](int i) {
      auto *t = new Tile(i);
      tiles << t;
      return t;
    });
    col->addWidget(carousel);
    for (int i = 0; i < 10; ++i) col->addWidget(new QLabel(QStringLiteral("row %1").arg(i)));
    content->setMinimumHeight(1500);
    area.setWidget(content);
    area.setWidgetResizable(true);
    new DragScroll(&area);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QWidget *vp = area.viewport();
    const QPoint onCarousel = carousel->mapTo(vp, QPoint(300, 100));

    hometest::drag(vp, onCarousel, QPoint(0, -150));
    QCOMPARE(area.verticalScrollBar()->value(), 150);
    QTRY_VERIFY(!carousel->isAnimating());
    QCOMPARE(carousel->position(), 0.0);
    for (const auto &t : tiles)
      if (t) QCOMPARE(t->clicks, 0);

    // The part of the carousel still in view after the scroll.
    const QPoint again = carousel->mapTo(vp, QPoint(300, 190));
    QVERIFY(vp->rect().contains(again));
    hometest::drag(vp, again, QPoint(-130, 10));
    QTRY_VERIFY(!carousel->isAnimating());
    QCOMPARE(carousel->position(), 1.0);
    QCOMPARE(area.verticalScrollBar()->value(), 150);
  }

  // Pulling past the trigger runs the refresh once, and the indicator spins
  // until the refresh has finished; a short pull does nothing.
  void pullToRefresh() {
    Gate gate;
    int runs = 0;
    auto *area = new QScrollArea;
    auto *content = new QLabel(QStringLiteral("content"));
    content->setMinimumHeight(1200);
    area->setWidget(content);
    area->setWidgetResizable(true);
    PullToRefresh pull(area, [&]() -> QCoro::Task<void> {
      ++runs;
      return [](Gate *g) -> QCoro::Task<void> { co_await qCoro(g, &Gate::opened); }(&gate);
    });
    pull.resize(600, 400);
    pull.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pull));

    hometest::drag(area->viewport(), QPoint(300, 50), QPoint(0, PullToRefresh::triggerDistance / 2));
    QCOMPARE(runs, 0);
    QVERIFY(!pull.indicator()->isVisible());

    hometest::drag(area->viewport(), QPoint(300, 50), QPoint(0, PullToRefresh::triggerDistance + 30));
    QCOMPARE(runs, 1);
    QVERIFY(pull.isRefreshing());
    QVERIFY(pull.indicator()->isVisible());
    // A second pull while it runs starts nothing.
    hometest::drag(area->viewport(), QPoint(300, 50), QPoint(0, PullToRefresh::triggerDistance + 30));
    QCOMPARE(runs, 1);

    Q_EMIT gate.opened();
    QTRY_VERIFY(!pull.isRefreshing());
    QVERIFY(!pull.indicator()->isVisible());
  }
};

LORVENDA_TEST(TestCarousel)
#include "test_carousel.moc"
