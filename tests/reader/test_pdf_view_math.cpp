// The page column's rules: the current page, anchored page navigation and
// the zoom stops.
#include "common/test_registry.h"
#include "core/pdf_view_math.h"

#include <QtTest>

using namespace pdfview;

namespace {
// Ten pages of 100 x 200 points: page i spans y 8 + 208 i .. 208 + 208 i.
Layout tenPages() { return Layout::build(QVector<QSizeF>(10, QSizeF(100, 200))); }
}  // namespace

// QtTest runs each slot that has a matching _data slot once per row added there, and QFETCH reads
// that row's columns by name and type.
class TestPdfViewMath : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void layout() {
    const Layout l = Layout::build({QSizeF(100, 200), QSizeF(300, 50)});
    // The width is the widest page, 300, plus an 8-point margin on each side. The height is both
    // pages plus three 8-point gaps.
    QCOMPARE(l.size, QSizeF(316, 8 + 200 + 8 + 50 + 8));
    // The narrow page sits at x = (316 - 100) / 2 = 108.
    QCOMPARE(l.pages[0], QRectF(108, 8, 100, 200));  // centred in the column
    QCOMPARE(l.pages[1], QRectF(8, 216, 300, 50));
  }

  void currentPage_data() {
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("target");  // -1: none
    QTest::addColumn<int>("expected");
    QTest::newRow("first page whole") << 0.0 << 216.0 << -1 << 0;
    // The view spans 150..358. Page 0 (8..208) shows 58 points and page 1 (216..416) shows 142, so
    // page 1 wins.
    QTest::newRow("largest share wins") << 150.0 << 208.0 << -1 << 1;
    // Pages 1 and 2 each 96 of 200 visible: the lower number.
    QTest::newRow("tie goes to the lower page") << 112.0 << 200.0 << -1 << 0;
    // The view spans 0..260, so target page 1 shows 44 of 200 points, 22 %. It is kept although
    // page 0 shows more.
    QTest::newRow("target over 20 % visible") << 0.0 << 260.0 << 1 << 1;
    // Page 1 (216..416): 40 of 200 visible, exactly 20 %: not enough.
    QTest::newRow("target at 20 % is left") << 0.0 << 256.0 << 1 << 0;
    // The view spans 209..213, inside the gap between page 0 (ending at 208) and page 1 (starting
    // at 216). No page is visible, and page 0's edge is nearer.
    QTest::newRow("a short view between pages: the nearest") << 209.0 << 4.0 << -1 << 0;
    // The view spans 1900..2100, which covers most of page 9 (1880..2080), the target.
    QTest::newRow("last page") << 1900.0 << 200.0 << 9 << 9;
  }
  void currentPage() {
    QFETCH(double, top);
    QFETCH(double, height);
    QFETCH(int, target);
    QFETCH(int, expected);
    // The -1 sentinel becomes an empty optional, meaning no target page.
    const std::optional<int> t = target >= 0 ? std::optional<int>(target) : std::nullopt;
    // The view is 116 wide, the column's full width, so only the vertical position decides.
    QCOMPARE(pdfview::currentPage(tenPages(), QRectF(0, top, 116, height), t), expected);
  }

  void anchoredGoTo_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("anchorLast");
    QTest::addColumn<double>("offset");
    QTest::newRow("first page: the margin above it") << 0 << 1.0 << true << 0.0;
    // Page index 2 starts at 8 + 2 * 208 = 424. Leaving the 8-point margin above it gives 416, and
    // zoom 2 doubles that to 832.
    QTest::newRow("page 3 at zoom 2") << 2 << 2.0 << true << (8 + 2 * 208 - 8) * 2.0;
    // Last page: its bottom plus the margin at the view's bottom (view 300 high).
    QTest::newRow("last page anchored at its bottom") << 9 << 1.0 << true << 2088.0 - 300.0;
    QTest::newRow("last page with the top anchor") << 9 << 1.0 << false << 8 + 9 * 208 - 8.0;
    // Page numbers out of range clamp to the first or the last page.
    QTest::newRow("below 1 means the first") << -4 << 1.0 << true << 0.0;
    QTest::newRow("past the end means the last") << 40 << 1.0 << true << 2088.0 - 300.0;
  }
  void anchoredGoTo() {
    QFETCH(int, page);
    QFETCH(double, zoom);
    QFETCH(bool, anchorLast);
    QFETCH(double, offset);
    QCOMPARE(anchoredOffsetY(tenPages(), page, zoom, 300, anchorLast), offset);
  }

  void offsetsCentreSmallContent() {
    const Layout l = tenPages();
    // At zoom 1 the column (116 wide) is narrower than a 400 wide view.
    const QPointF o = clampOffset(l, 1.0, QSizeF(400, 300), QPointF(50, -20));
    // The narrower column gets a negative x offset of -142 to centre it, and the negative y clamps
    // to 0.
    QCOMPARE(o, QPointF((116 - 400) / 2.0, 0));
    // A huge y clamps to the column's height minus the view's height.
    QCOMPARE(clampOffset(l, 1.0, QSizeF(400, 300), QPointF(0, 99999)).y(), 2088.0 - 300);
  }

  void zoomStops_data() {
    QTest::addColumn<double>("fitPage");
    QTest::addColumn<double>("cover");
    QTest::addColumn<QList<double>>("stops");
    QTest::newRow("fit below cover") << 0.5 << 1.0 << QList<double>{0.5, 1, 2, 4, 8};
    // The two fit scales come first in order, then doublings of the larger one, with 8 as the cap.
    QTest::newRow("doublings from the larger") << 1.5 << 0.75 << QList<double>{0.75, 1.5, 3, 6, 8};
    QTest::newRow("equal fit scales") << 1.0 << 1.0 << QList<double>{1, 2, 4, 8};
    QTest::newRow("8 itself included once") << 2.0 << 0.5 << QList<double>{0.5, 2, 4, 8};
  }
  void zoomStops() {
    QFETCH(double, fitPage);
    QFETCH(double, cover);
    QFETCH(QList<double>, stops);
    QCOMPARE(pdfview::zoomStops(fitPage, cover), stops);
  }

  void zoomSteps_data() {
    QTest::addColumn<double>("current");
    QTest::addColumn<bool>("up");
    QTest::addColumn<double>("next");
    QTest::newRow("up to the next stop") << 1.0 << true << 2.0;
    // 1.995 lies within 0.01 of stop 2, so stepping up skips to 4.
    QTest::newRow("a stop closer than 0.01 is passed") << 1.995 << true << 4.0;
    QTest::newRow("down") << 3.0 << false << 2.0;
    QTest::newRow("down past a close stop") << 2.005 << false << 1.0;
    // At the highest stop, stepping up stays there.
    QTest::newRow("past the highest") << 8.0 << true << 8.0;
    QTest::newRow("below the lowest") << 0.2 << false << 0.5;
  }
  void zoomSteps() {
    QFETCH(double, current);
    QFETCH(bool, up);
    QFETCH(double, next);
    // The stop list is fixed here, so these rows test stepping apart from zoomStops.
    QCOMPARE(nextZoomStop({0.5, 1, 2, 4, 8}, current, up), next);
  }

  void centreIsKept() {
    // The point at the centre stays there at another zoom.
    const QSizeF view(400, 300);
    const QPointF centre = centreDocPoint(QPointF(100, 500), 2.0, view);
    const QPointF o = offsetCentring(centre, 4.0, view);
    // The point is mapped to the centre at zoom 2, then an offset at zoom 4 is derived from it,
    // and it must map back to the same point.
    QCOMPARE(centreDocPoint(o, 4.0, view), centre);
    QVERIFY(minimumZoom(tenPages(), 0, view) >= kMinZoomSetting);
  }
};

LORVENDA_TEST(TestPdfViewMath)
#include "test_pdf_view_math.moc"
