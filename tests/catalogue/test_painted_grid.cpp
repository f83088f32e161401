// The catalogue's grids paint their cards from one widget: a tap or the
// keyboard on a cell opens that cell's document, the cells stand (and are
// drawn) in reading order in both directions, a list scrolled to its end
// asks for its next page and paints its cards, and a quick scroll leaves no
// cover downloads behind for the rows it passed.
#include "catalogue/home_fixture.h"
#include "catalogue_generator.h"
#include "store_routes.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/network_image.h"
#include "core/scaled_image.h"
#include "screens/catalogue/list_page.h"
#include "screens/documents_list/cubit/documents_list_cubit.h"
#include "screens/documents_list/documents_list_item_builder_widget.h"
#include "screens/documents_list/documents_list_screen.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <memory>

namespace {
QByteArray solidPng(QColor color) {
  QImage img(60, 90, QImage::Format_ARGB32);
  img.fill(color);
  return storeroutes::png(img);
}

// Seven documents: the first with a red cover, the others blue.
QJsonArray documents(LocalStore &store) {
  store.setImage(QStringLiteral("grid/red.png"), solidPng(Qt::red));
  store.setImage(QStringLiteral("grid/blue.png"), solidPng(Qt::blue));
  QJsonArray out;
  for (int i = 0; i < 7; ++i)
    out.append(QJsonObject{{QStringLiteral("id"), QString::number(20000 + i)},
                           {QStringLiteral("web_id"), QStringLiteral("%1-book").arg(20000 + i)},
                           {QStringLiteral("title"), QStringLiteral("کتاب %1").arg(i)},
                           {QStringLiteral("image"), store.url(i == 0 ? QStringLiteral("/images/grid/red.png")
                                                                      : QStringLiteral("/images/grid/blue.png"))},
                           {QStringLiteral("digital_price"), 1000}});
  return out;
}

bool reddish(QRgb c) { return qRed(c) > 200 && qBlue(c) < 60; }
}  // namespace

class TestPaintedGrid final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
  }
  void cleanupTestCase() { env_.reset(); }
  void init() {
    env_->reset();
    env_->signIn();
  }

  // The first item stands at the reading start, and is drawn there: its red
  // cover at the right in a right-to-left grid, at the left otherwise. A
  // tap on a cell, or Enter on the cell the arrows reached, opens its
  // document.
  void cellsInReadingOrder_data() {
    QTest::addColumn<bool>("rtl");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
  }
  void cellsInReadingOrder() {
    QFETCH(bool, rtl);
    hometest::Frame frame;
    QVERIFY(frame.go(QStringLiteral("/aboutus")));
    auto *grid = new DocumentsListItemBuilderWidget(documents(env_->store()));
    grid->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    grid->setParent(frame.page());
    grid->setGeometry(0, 0, 1240, grid->heightFor(1240));
    grid->show();
    QCOMPARE(grid->columns(), 6);
    QTRY_VERIFY_WITH_TIMEOUT(grid->imagesSettled(), 10000);
    QVERIFY(grid->imageShown(0));

    // Reading order: each next cell further from the start edge.
    for (int i = 1; i < 6; ++i)
      QVERIFY(rtl ? grid->cellRect(i).x() < grid->cellRect(i - 1).x() : grid->cellRect(i).x() > grid->cellRect(i - 1).x());
    QCOMPARE(grid->cellRect(6).y(), grid->cellRect(0).y() + grid->cellRect(0).height() + 12);
    const QImage shot = grid->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    auto coverAt = [&](int index) {
      const QRect cell = grid->cellRect(index);
      return shot.pixel(QPoint(cell.center().x(), cell.top() + cell.height() / 3) * dpr);
    };
    QVERIFY(reddish(coverAt(0)));
    for (int i = 1; i < 7; ++i) QVERIFY2(!reddish(coverAt(i)), qPrintable(QString::number(i)));
    const QRect first = grid->cellRect(0);
    QVERIFY(rtl ? first.right() > grid->width() / 2 : first.left() < grid->width() / 2);

    // A tap on the third cell opens the third document.
    hometest::click(grid, grid->cellRect(2).center());
    QTRY_COMPARE(frame.router->currentPath(), QStringLiteral("/document/20002-book"));
    // The spacing between cells opens nothing.
    frame.router->pop();
    QTRY_COMPARE(frame.router->currentPath(), QStringLiteral("/aboutus"));
    const QRect a = grid->cellRect(0);
    const QRect b = grid->cellRect(1);
    const QPoint gap((rtl ? b.right() + a.left() : a.right() + b.left()) / 2, a.center().y());
    QCOMPARE(grid->indexAt(gap), -1);
    hometest::click(grid, gap);
    QTest::qWait(100);
    QCOMPARE(frame.router->currentPath(), QStringLiteral("/aboutus"));

    // The keyboard: the grid takes the focus on the first cell in view; the
    // arrow towards the reading end goes to the next cell, down a row.
    grid->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(grid->hasFocus());
    QCOMPARE(grid->currentIndex(), 0);
    QCOMPARE(grid->accessibleName().contains(QStringLiteral("کتاب 0")), true);
    QTest::keyClick(grid, rtl ? Qt::Key_Left : Qt::Key_Right);
    QCOMPARE(grid->currentIndex(), 1);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->currentIndex(), 6);
    QVERIFY(grid->accessibleName().contains(QStringLiteral("کتاب 6")));
    QTest::keyClick(grid, Qt::Key_Return);
    QTRY_COMPARE(frame.router->currentPath(), QStringLiteral("/document/20006-book"));
    testenv::settleNetwork();
  }

  // Scrolled to its end, the document list asks for its next page, and the
  // cards of that page are painted when they come into view.
  void nextPageAtTheEnd() {
    storecatalogue::setPageSize(env_->store(), 30);
    DocumentsListCubit cubit;
    DocumentsListScreen screen(QStringLiteral("title:"), &cubit);
    screen.resize(1280, 800);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(screen.body() && cubit.page() >= 1 && !cubit.isLoading(), 10000);
    auto *grid = qobject_cast<DocumentGrid *>(screen.body()->grid());
    QVERIFY(grid);
    QTRY_VERIFY_WITH_TIMEOUT(grid->count() >= 30, 10000);
    const int before = cubit.page();
    const int shown = grid->count();
    QScrollBar *bar = screen.body()->scroll()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(cubit.page() > before && !cubit.isLoading(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(grid->count() > shown, 10000);
    bar->setValue(bar->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(!grid->paintedIndexes().isEmpty() && grid->paintedIndexes().last() >= shown, 10000);
    // The cards far above are let go; those in view are drawn in order.
    const QList<int> painted = grid->paintedIndexes();
    QVERIFY(painted.first() > 0);
    for (int i = 1; i < painted.size(); ++i) QVERIFY(painted.at(i) > painted.at(i - 1));
    testenv::settleNetwork();
  }

  // Covers are downloaded a few at once, nearest the view first: a quick
  // scroll to the end of a long list, while the store holds every cover,
  // leaves no downloads behind for the rows it passed, and the rows it
  // stopped at get theirs once the store answers.
  void quickScrollLoadsOnlyWhereItStops() {
    // Covers an earlier case showed would come from memory.
    NetworkImage::shared().clearCache();
    NetworkImage::shared().clearEncoded();
    scaledimage::clearCache();
    const QString images = QStringLiteral("/images/:folder/:name");
    const qsizetype earlier = env_->store().requestsTo("GET", images).size();
    storecatalogue::setPageSize(env_->store(), 600);
    env_->store().hold("GET", images);
    DocumentsListCubit cubit;
    DocumentsListScreen screen(QStringLiteral("title:"), &cubit);
    screen.resize(1280, 800);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(screen.body() && !cubit.isLoading(), 10000);
    auto *grid = qobject_cast<DocumentGrid *>(screen.body()->grid());
    QVERIFY(grid);
    QTRY_COMPARE_WITH_TIMEOUT(grid->count(), 600, 10000);
    // The first view has more covers than that, and the rest wait.
    QTRY_COMPARE_WITH_TIMEOUT(env_->store().heldCount(), 6, 10000);

    // Half way down, short of the next page.
    QScrollBar *bar = screen.body()->scroll()->verticalScrollBar();
    const int stop = bar->maximum() / 2;
    for (int v = 0; v < stop; v += 300) {
      bar->setValue(v);
      QCoreApplication::processEvents();
    }
    bar->setValue(stop);
    QCoreApplication::processEvents();
    // None came back, so none more began.
    QCOMPARE(env_->store().heldCount(), 6);
    env_->store().clearScripts();
    env_->store().releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(grid->imagesSettled(), 20000);
    grid->repaint(grid->visibleRegion().boundingRect());
    const QList<int> painted = grid->paintedIndexes();
    QVERIFY(!painted.isEmpty() && painted.first() / grid->columns() > 30);
    for (const int index : painted) QVERIFY2(grid->imageShown(index), qPrintable(QString::number(index)));

    // Asked for: the first view's six and the rows about the stop; none of
    // the rows between, each cover once.
    QHash<QString, int> asked;
    for (const StoreRequest &r : env_->store().requestsTo("GET", images).mid(earlier)) ++asked[r.path];
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) QCOMPARE(it.value(), 1);
    const int cols = grid->columns();
    for (int index = 0; index < painted.first(); ++index) {
      const QString image = cubit.data().at(index).toObject().value(QStringLiteral("image")).toString();
      const QString path = QUrl(image).path();
      const int row = index / cols;
      if (row > 10 && row < painted.first() / cols - 5)
        QVERIFY2(!asked.contains(path), qPrintable(QStringLiteral("%1 %2").arg(index).arg(path)));
    }
    testenv::settleNetwork();
  }
};

LORVENDA_TEST(TestPaintedGrid)
#include "test_painted_grid.moc"
