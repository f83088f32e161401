// The catalogue's pages on the route table against the local test store:
// which entity a path asks for, the grids' columns and card texts, a page
// uncovered after another, the show-more list's further request, and the
// contributor page (card heights, banners, no-data view, a page closed
// mid-load, a hostile description).
#include "catalogue/home_fixture.h"
#include "catalogue_generator.h"
#include "common/ink_columns.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/app_scope.h"
#include "core/localization.h"
#include "screens/catalogue/grid_document_card.h"
#include "screens/categories/categories_builder_widget.h"
#include "screens/categories/categories_screen.h"
#include "screens/categories/cubit/categories_cubit.h"
#include "widgets/error_widget.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/inert_html_view.h"
#include "widgets/responsive.h"
#include "screens/catalogue/list_page.h"
#include "screens/catalogue/paged_grid.h"
#include "screens/dashboard/handler_screen.h"
#include "screens/dashboard/widgets/card_paint.h"
#include "screens/dashboard/widgets/carousel_widget.h"
#include "screens/dashboard/widgets/home_style.h"
#include "screens/dashboard/widgets/document_card.h"
#include "screens/documents_list/cubit/documents_list_cubit.h"
#include "screens/documents_list/documents_list_screen.h"
#include "screens/section_details/sections_details_screen.h"
#include "screens/show_more/cubit/show_more_cubit.h"
#include "screens/show_more/show_more_item_builder_widget.h"
#include "screens/show_more/show_more_screen.h"
#include "screens/staff_details/cubit/staff_details_cubit.h"
#include "screens/staff_details/staff_item_builder_widget.h"
#include "screens/staff_details/staff_profile_card.h"
#include "screens/staff_details/staffs_details_screen.h"

#include <QCoro/QCoroTask>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QUrl>
#include <QTest>
#include <QTextBlock>
#include <memory>

using hometest::Frame;

namespace {
// The decoded segments after "/v1/web/" of the entity requests made.
QStringList entityRequests(const LocalStore &store) {
  QStringList out;
  for (const StoreRequest &r : store.requests())
    if (r.segments.size() == 4 && r.segments.at(0) == QLatin1String("v1") && r.segments.at(1) == QLatin1String("web"))
      out << r.segments.at(2) + QLatin1Char('|') + r.segments.at(3);
  return out;
}
}  // namespace

class TestCataloguePages final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

  LocalStore &store() { return env_->store(); }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
    // The generated catalogue is made once here, not inside the first
    // request a test times.
    QVERIFY(env_->store().documents().size() >= storecatalogue::generatedCount);
  }
  void init() {
    // A request the last test's screens left in flight lands before counting starts.
    testenv::settleNetwork();
    QTest::qWait(50);
    env_->reset();
    env_->signIn();
    store().clearScripts();
    store().clearRequests();
    storecatalogue::setPageSize(store(), 20);
    storecatalogue::setPaginationMeta(store(), true);
  }
  void cleanupTestCase() { env_.reset(); }

  // A route's kind and id: the service's collection and one encoded
  // segment; a kind a page does not take, or a dot id, is a missing
  // parameter and asks the service nothing.
  void kindAndId_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("entity");  // "kind|id"; empty: the fallback page
    QTest::addColumn<bool>("further");
    QTest::newRow("category") << QStringLiteral("/category/5-x") << QStringLiteral("categories|5-x") << false;
    QTest::newRow("groups") << QStringLiteral("/groups/5-x") << QStringLiteral("groups|5-x") << false;
    QTest::newRow("tags, Persian id") << QStringLiteral("/tags/%D9%82%D8%B1%D8%A2%D9%86") << QStringLiteral("tags|قرآن") << false;
    QTest::newRow("producer stays singular") << QStringLiteral("/producer/7-x") << QStringLiteral("producer|7-x") << false;
    QTest::newRow("producers") << QStringLiteral("/producers/7-x") << QStringLiteral("producers|7-x") << false;
    QTest::newRow("publisher") << QStringLiteral("/publisher/7-x") << QStringLiteral("publishers|7-x") << false;
    QTest::newRow("author") << QStringLiteral("/author/7-x") << QStringLiteral("authors|7-x") << false;
    QTest::newRow("id with slash and question mark") << QStringLiteral("/authors/7-a%2Fb%3Fc") << QStringLiteral("authors|7-a/b?c")
                                                      << false;
    QTest::newRow("show-more author") << QStringLiteral("/show-more/author/7-x") << QStringLiteral("authors|7-x") << true;
    QTest::newRow("show-more producer") << QStringLiteral("/show-more/producer/7-x") << QStringLiteral("producer|7-x") << true;
    QTest::newRow("show-more producers") << QStringLiteral("/show-more/producers/7-x") << QStringLiteral("producers|7-x") << true;
    QTest::newRow("show-more of a tag") << QStringLiteral("/show-more/tags/7-x") << QString() << false;
    QTest::newRow("show-more dot dot id") << QStringLiteral("/show-more/author/%2E%2E") << QString() << false;
    QTest::newRow("dot dot id") << QStringLiteral("/authors/%2E%2E") << QString() << false;
    QTest::newRow("dot id") << QStringLiteral("/tags/%2E") << QString() << false;
  }
  void kindAndId() {
    QFETCH(QString, path);
    QFETCH(QString, entity);
    QFETCH(bool, further);
    Frame frame;
    QVERIFY(frame.go(path));
    if (entity.isEmpty()) {
      QVERIFY(qobject_cast<HandlerScreen *>(frame.page()));
      QTest::qWait(150);
      QCOMPARE(entityRequests(store()), QStringList());
      return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(entityRequests(store()).size(), 1, 10000);
    QCOMPARE(entityRequests(store()), QStringList{entity});
    QTRY_COMPARE_WITH_TIMEOUT(store().count("GET", QStringLiteral("/v1/web/:kind/:id/documents")), 1, 10000);
    const StoreRequest docs = store().requestsTo("GET", QStringLiteral("/v1/web/:kind/:id/documents")).first();
    QCOMPARE(docs.segments.at(2) + QLatin1Char('|') + docs.segments.at(3), entity);
    QCOMPARE(docs.queryValue(QStringLiteral("page")), QStringLiteral("1"));
    const QList<StoreRequest> extra = store().requestsTo("GET", QStringLiteral("/v2/documents"));
    QCOMPARE(extra.size(), further ? 1 : 0);
    if (further) QCOMPARE(extra.first().queryValue(QStringLiteral("search")), QStringLiteral("free_or_discount:1"));
  }

  // Columns by the width the grid has: strictly more than 800 and 1200.
  void columns_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("sixFourTwo");
    QTest::addColumn<int>("sevenFiveThree");
    QTest::newRow("800") << 800 << 2 << 3;
    QTest::newRow("801") << 801 << 4 << 5;
    QTest::newRow("1000") << 1000 << 4 << 5;
    QTest::newRow("1200") << 1200 << 4 << 5;
    QTest::newRow("1201") << 1201 << 6 << 7;
  }
  void columns() {
    QFETCH(int, width);
    QFETCH(int, sixFourTwo);
    QFETCH(int, sevenFiveThree);
    QCOMPARE(PagedGrid::sixFourTwo(width), sixFourTwo);
    QCOMPARE(PagedGrid::sevenFiveThree(width), sevenFiveThree);
    QCOMPARE(CarouselWidget::itemsPerView(width), sevenFiveThree);
    // A grid whose cells overhang counts the width inside the overhang.
    PagedGrid grid({PagedGrid::sevenFiveThree, 0.53, 12, 7.5, GridCardStyle::overhang}, [](int) { return new QWidget; });
    grid.resize(width + 2 * GridCardStyle::overhang, 400);
    QCOMPARE(grid.columns(), sevenFiveThree);
  }

  // What a grid card writes: the price from "digital_price" alone, the
  // struck printed price or discount, the star.
  void cardTexts_data() {
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<bool>("discount");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("struck");
    const QString free = QStringLiteral("@free");
    QTest::newRow("paid with printed price") << QByteArray(R"({"digital_price":15000,"cover_price":20000,"unit":"تومان"})") << false
                                             << QStringLiteral("15,000 تومان") << QStringLiteral("20,000");
    QTest::newRow("free") << QByteArray(R"({"digital_price":0,"cover_price":20000,"unit":"تومان"})") << false << free
                          << QStringLiteral("20,000");
    QTest::newRow("printed price 0 only hides the struck price")
        << QByteArray(R"({"digital_price":15000,"cover_price":0,"unit":"تومان"})") << false << QStringLiteral("15,000 تومان") << QString();
    QTest::newRow("printed price -1") << QByteArray(R"({"digital_price":100,"cover_price":-1,"unit":"u"})") << false
                                      << QStringLiteral("100 u") << QString();
    QTest::newRow("printed price -0.1") << QByteArray(R"({"digital_price":100,"cover_price":-0.1,"unit":"u"})") << false
                                        << QStringLiteral("100 u") << QString();
    QTest::newRow("printed price as text") << QByteArray(R"({"digital_price":100,"cover_price":"-0.1","unit":"u"})") << false
                                           << QStringLiteral("100 u") << QString();
    QTest::newRow("price text 0 is an amount") << QByteArray(R"({"digital_price":"0","unit":"u"})") << false << QStringLiteral("0 u")
                                               << QString();
    QTest::newRow("no keys at all") << QByteArray("{}") << false << QString() << QString();
    QTest::newRow("discount, not the printed price") << QByteArray(R"({"digital_price":35000,"cover_price":50000,"discount":30,"unit":"u"})")
                                                     << true << QStringLiteral("35,000 u") << QStringLiteral("30");
    QTest::newRow("discount missing") << QByteArray(R"({"digital_price":0,"cover_price":0})") << true << free << QString();
    QTest::newRow("free, discount 0") << QByteArray(R"({"digital_price":0,"cover_price":0,"discount":0})") << true << free
                                      << QString();
    QTest::newRow("discount 0 as text") << QByteArray(R"({"digital_price":100,"discount":"0","unit":"u"})") << true
                                        << QStringLiteral("100 u") << QString();
    QTest::newRow("discount as text") << QByteArray(R"({"digital_price":0,"discount":"100","unit":"u"})") << true << free
                                      << QStringLiteral("100");
  }
  void cardTexts() {
    QFETCH(QByteArray, item);
    QFETCH(bool, discount);
    QFETCH(QString, price);
    QFETCH(QString, struck);
    const QJsonObject o = QJsonDocument::fromJson(item).object();
    const auto t = GridDocumentCard::textsFor(o, discount ? GridCardStyle::Struck::Discount : GridCardStyle::Struck::CoverPrice);
    QCOMPARE(t.price, price == QLatin1String("@free") ? loc::t("free") : price);
    QCOMPARE(t.struck, struck);
  }

  void stars_data() {
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("text");
    QTest::newRow("2.5 half") << QByteArray(R"({"rate":2.5})") << false << QStringLiteral("2.5");
    QTest::newRow("2.6 full") << QByteArray(R"({"rate":2.6})") << true << QStringLiteral("2.6");
    QTest::newRow("number as text") << QByteArray(R"({"rate":"4"})") << true << QStringLiteral("4");
    QTest::newRow("not a number") << QByteArray(R"({"rate":"عالی"})") << false << QStringLiteral("0");
    QTest::newRow("an object") << QByteArray(R"({"rate":{"x":5}})") << false << QStringLiteral("0");
    QTest::newRow("missing") << QByteArray("{}") << false << QStringLiteral("0");
  }
  void stars() {
    QFETCH(QByteArray, item);
    QFETCH(bool, full);
    QFETCH(QString, text);
    const auto t = GridDocumentCard::textsFor(QJsonDocument::fromJson(item).object(), GridCardStyle::Struck::CoverPrice);
    QCOMPARE(t.fullStar, full);
    QCOMPARE(t.rate, text);
  }

  // In a left-to-right interface a card's amount comes first and its unit,
  // Persian as the record gives it, after it: the place where the amount
  // alone ends the row holds the unit.
  void priceReadsInTheInterfaceDirection() {
    const auto panel = [](const QString &unit) {
      const GridDocumentCard card(QJsonObject{{QStringLiteral("digital_price"), 72000}, {QStringLiteral("unit"), unit}},
                                  GridCardStyle{}, {});
      QImage image(300, 480, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      QPainter p(&image);
      card.paintPanel(p, QSizeF(image.size()), false);
      p.end();
      // The prices' half of the action row.
      return image.copy(150, image.height() - 40, 150, 40);
    };
    const QImage withUnit = panel(QStringLiteral("تومان"));
    const QImage amountAlone = panel(QString());
    const auto isInk = [](const QColor &c) { return qGray(c.rgb()) < 128; };
    const auto [first, last] = ink::columns(amountAlone, isInk);
    QVERIFY2(last >= 0, "no amount drawn");
    bool same = true;
    for (int x = first; x <= last && same; ++x)
      for (int y = 0; y < withUnit.height() && same; ++y) same = withUnit.pixel(x, y) == amountAlone.pixel(x, y);
    QVERIFY2(!same, "the unit stands before the amount");
  }

  // A short card (three columns in a narrow window) gives its panel the
  // room its lines need, from the cover: the title, the publisher and the
  // divider stay above the action row at every width.
  void narrowCardsKeepTheirLinesApart_data() {
    QTest::addColumn<double>("cellWidth");
    QTest::newRow("mobile, three columns") << 125.0;
    QTest::newRow("seven columns at 1366") << 165.0;
    QTest::newRow("tablet") << 170.0;
    QTest::newRow("desktop") << 215.0;
  }
  void narrowCardsKeepTheirLinesApart() {
    QFETCH(double, cellWidth);
    const QSizeF cell(cellWidth, cellWidth / 0.53);
    const GridCardStyle style;
    const GridDocumentCard card(QJsonObject{{QStringLiteral("title"), QStringLiteral("عنوان")}}, style, {});
    const QRectF box = GridDocumentCard::cardRect(cell);
    const double panelHeight = GridDocumentCard::panelHeight(cell, style);
    QVERIFY(panelHeight >= box.height() * 0.3 - 0.01);
    QCOMPARE(GridDocumentCard::coverRect(cell, style).bottom(), box.bottom() - panelHeight);
    const cardpaint::Panel rows = cardpaint::panel(
        box, QRectF(box.left(), box.bottom() - panelHeight, box.width(), panelHeight),
        {QFontMetricsF(home::font("yekan", 14, QFont::DemiBold)).height(), QFontMetricsF(home::font("yekan", 12)).height()}, true);
    QVERIFY2(rows.divider.bottom() <= card.bookmarkRect(cell, true).top() + 1,  // the rectangle is whole pixels
             qPrintable(QStringLiteral("divider at %1, actions at %2").arg(rows.divider.bottom()).arg(card.bookmarkRect(cell, true).top())));
    QVERIFY(rows.rows.at(1).bottom() <= rows.divider.top());
    QVERIFY(rows.rateShown);
  }

  // A narrow card keeps the book's discount: the unit, the same on every
  // card, gives way first, and what shows fits the row whole.
  void narrowCardsKeepTheDiscount_data() {
    QTest::addColumn<double>("cellWidth");
    QTest::addColumn<bool>("rtl");
    QTest::newRow("seven columns, right to left") << 165.0 << true;
    QTest::newRow("seven columns, left to right") << 165.0 << false;
    QTest::newRow("five columns") << 215.0 << true;
  }
  void narrowCardsKeepTheDiscount() {
    QFETCH(double, cellWidth);
    QFETCH(bool, rtl);
    const GridDocumentCard card(QJsonObject{{QStringLiteral("digital_price"), 30000},
                                            {QStringLiteral("cover_price"), 45000},
                                            {QStringLiteral("unit"), QStringLiteral("تومان")}},
                                GridCardStyle{}, {});
    const GridDocumentCard::Prices fitted = card.fitPrices(QSizeF(cellWidth, cellWidth / 0.53), rtl);
    QVERIFY(fitted.struckShown);
    QVERIFY2(fitted.price.startsWith(QStringLiteral("30,000")), qPrintable(fitted.price));
    const double used = QFontMetricsF(fitted.priceFont).horizontalAdvance(fitted.price) + 2 +
                        QFontMetricsF(fitted.struckFont).horizontalAdvance(card.texts().struck);
    QVERIFY2(used <= fitted.row.width(), qPrintable(QStringLiteral("%1 > %2").arg(used).arg(fitted.row.width())));
  }

  // A card without "web_id" (or with a dot one) leads nowhere.
  void cardRoutes() {
    const GridCardStyle style;
    QCOMPARE(GridDocumentCard(QJsonObject{{QStringLiteral("web_id"), QStringLiteral("5-a/b")}}, style, {}).route(),
             QStringLiteral("/document/5-a%2Fb"));
    QCOMPARE(GridDocumentCard(QJsonObject{}, style, {}).route(), QString());
    QCOMPARE(GridDocumentCard(QJsonObject{{QStringLiteral("web_id"), QStringLiteral("..")}}, style, {}).route(), QString());
  }

  // A section page uncovered while the application's holder holds another
  // section asks for its own page 1 again and shows its own title.
  void sectionUncoveredAfterAnother() {
    Frame frame;
    const QString first = storecatalogue::openingCategory;
    QVERIFY(frame.go(QStringLiteral("/category/") + QString::fromLatin1(QUrl::toPercentEncoding(first))));
    auto *page = qobject_cast<SectionsDetailsScreen *>(frame.page());
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(page->shownState(), QStringLiteral("success"), 10000);
    const QString firstTitle = page->headerText();
    QVERIFY(!firstTitle.isEmpty());
    QVERIFY(frame.push(QStringLiteral("/tags/2-x")));
    auto *second = qobject_cast<SectionsDetailsScreen *>(frame.page());
    QVERIFY(second && second != page);
    QTRY_VERIFY_WITH_TIMEOUT(second->shownState() == QLatin1String("success") || second->shownState() == QLatin1String("error"), 10000);
    // The covering page's requests, all of them, are in before counting.
    testenv::settleNetwork();
    store().clearRequests();
    frame.router->pop();
    QTRY_COMPARE_WITH_TIMEOUT(frame.page(), static_cast<QWidget *>(page), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(page->shownState(), QStringLiteral("success"), 10000);
    QCOMPARE(page->headerText(), firstTitle);
    // Its own section is asked again (a further page may follow when the
    // first does not fill the view), never the covering one.
    const QStringList asked = entityRequests(store());
    QVERIFY2(!asked.isEmpty() && asked.count(QStringLiteral("categories|") + first) == asked.size(),
             qPrintable(asked.join(QLatin1Char(' '))));
  }

  // The show-more list's further request: any 2xx lets the fetch go on; a
  // failure ends it before the entity and its documents are asked.
  void showMoreFurtherRequest_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    QTest::newRow("500") << 500 << QStringLiteral("error");
    QTest::newRow("dropped") << 0 << QStringLiteral("error");
    QTest::newRow("204") << 204 << QStringLiteral("success");
    QTest::newRow("201") << 201 << QStringLiteral("success");
  }
  void showMoreFurtherRequest() {
    QFETCH(int, status);
    QFETCH(QString, shown);
    if (status == 0) store().drop("GET", QStringLiteral("/v2/documents"));
    else store().failWith("GET", QStringLiteral("/v2/documents"), status, {}, 1);
    ShowMoreCubit cubit;
    ShowMoreScreen screen(QStringLiteral("5001-x"), QStringLiteral("author"), &cubit);
    screen.resize(1280, 800);
    screen.show();
    QTRY_COMPARE_WITH_TIMEOUT(screen.frame()->state(), shown, 10000);
    // A shown first page may have been followed by the next already, which
    // asks the entity again.
    if (shown == QLatin1String("error")) QCOMPARE(entityRequests(store()).size(), 0);
    else QVERIFY(entityRequests(store()).size() >= 1);
    if (shown == QLatin1String("success")) {
      QVERIFY(screen.headerText().startsWith(loc::t("documents") + QLatin1Char(' ')));
      // The next page repeats the further request with its own number.
      // A first page that leaves room below is followed on its own: let
      // that settle, then ask the next page.
      testenv::settleNetwork();
      QTest::qWait(200);
      testenv::settleNetwork();
      const int before = cubit.page();
      store().clearRequests();
      cubit.loadMoreData(QStringLiteral("author"), QStringLiteral("5001-x"));
      QTRY_COMPARE_WITH_TIMEOUT(cubit.page(), before + 1, 10000);
      auto requests = [this] {
        QList<StoreRequest> found;
        for (const StoreRequest &r : store().requests())
          if (!r.path.startsWith(QLatin1String("/images/"))) found << r;
        return found;
      };
      // The page count moves with the first reply; the last request may
      // still be on its way on a loaded machine.
      QTRY_COMPARE_WITH_TIMEOUT(requests().size(), 3, 10000);
      testenv::settleNetwork();
      const QList<StoreRequest> asked = requests();
      QCOMPARE(asked.size(), 3);
      QCOMPARE(asked.first().path, QStringLiteral("/v2/documents"));
      QCOMPARE(asked.first().queryValue(QStringLiteral("page")), QString::number(before + 1));
    }
  }

  // A first page that does not fill the view is followed without a scroll.
  void shortFirstPageFollowed() {
    storecatalogue::setPageSize(store(), 2);
    DocumentsListCubit cubit;
    DocumentsListScreen screen(QStringLiteral("title:ها"), &cubit);
    screen.resize(1280, 800);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(cubit.page() >= 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!cubit.isLoading(), 10000);
    QTest::qWait(300);
    // It stops once the rows reach half a view below the visible end.
    const int asked = store().count("GET", QStringLiteral("/v1/documents"));
    QVERIFY(asked >= 2);
    QVERIFY2(asked < 40, "pages went on being asked after the view was full");
  }

  // A first page a little taller than the view waits for the reader:
  // nothing more is asked until a scroll, though its end is near.
  void fullFirstPageWaitsForTheReader() {
    storecatalogue::setPageSize(store(), 14);
    DocumentsListCubit cubit;
    DocumentsListScreen screen(QStringLiteral("title:ها"), &cubit);
    screen.resize(1280, 900);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(screen.body() && cubit.page() >= 1 && !cubit.isLoading(), 10000);
    QTest::qWait(300);
    testenv::settleNetwork();
    QScrollBar *bar = screen.body()->scroll()->verticalScrollBar();
    const int view = screen.body()->scroll()->viewport()->height();
    QCOMPARE(store().count("GET", QStringLiteral("/v1/documents")), 1);
    QCOMPARE(cubit.page(), 1);
    // The end within half a view, as a short first page leaves it.
    QVERIFY2(bar->maximum() > 0 && bar->maximum() <= view / 2, qPrintable(QString::number(bar->maximum())));
    bar->setValue(bar->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(cubit.page(), 2, 10000);
  }

  // The show-more list of the contributor with five hundred documents,
  // scrolled to its end again and again: every page once, in order, and
  // every document once.
  void showMoreHundredsDeep() {
    storecatalogue::setPageSize(store(), 25);
    ShowMoreCubit cubit;
    ShowMoreScreen screen(QString::number(storecatalogue::prolificAuthorId) + QStringLiteral("-x"), QStringLiteral("authors"), &cubit);
    screen.resize(1280, 800);
    screen.show();
    QTRY_COMPARE_WITH_TIMEOUT(screen.frame()->state(), QStringLiteral("success"), 10000);
    for (int guard = 0; guard < 60 && !cubit.list().atEnd(); ++guard) {
      QScrollBar *bar = screen.body()->scroll()->verticalScrollBar();
      bar->setValue(bar->maximum());
      QTest::qWait(30);
      QTRY_VERIFY_WITH_TIMEOUT(!cubit.isLoading(), 10000);
    }
    QVERIFY(cubit.list().atEnd());
    QStringList pages;
    for (const StoreRequest &r : store().requestsTo("GET", QStringLiteral("/v1/web/authors/:id/documents")))
      pages << r.queryValue(QStringLiteral("page"));
    QStringList expected;
    for (int i = 1; i <= pages.size(); ++i) expected << QString::number(i);
    QCOMPARE(pages, expected);
    QStringList seen;
    for (const QJsonValue &v : cubit.data()) seen << v.toObject().value(QStringLiteral("id")).toString();
    QVERIFY2(seen.size() >= 500, qPrintable(QString::number(seen.size())));
    QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), seen.size());
    // The screen takes the last page from the holder's notice, which may still be on its way.
    QTRY_COMPARE_WITH_TIMEOUT(screen.grid()->count(), static_cast<int>(seen.size()), 10000);
  }

  // An entity reply whose "data" is no object: the section's header falls
  // back to the id, the show-more list's to "all", the contributor page
  // shows its no-data view.
  void entityNotAnObject_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("text") << QByteArray(R"({"data":"x"})");
    QTest::newRow("list") << QByteArray(R"({"data":[1,2]})");
    QTest::newRow("null") << QByteArray(R"({"data":null})");
  }
  void entityNotAnObject() {
    QFETCH(QByteArray, body);
    store().failWith("GET", QStringLiteral("/v1/web/:kind/:id"), 200, body);
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/tags/301-x")));
    auto *section = qobject_cast<SectionsDetailsScreen *>(frame.page());
    QVERIFY(section);
    QTRY_COMPARE_WITH_TIMEOUT(section->shownState(), QStringLiteral("success"), 10000);
    QCOMPARE(section->headerText(), QStringLiteral("301-x"));
    QVERIFY(frame.go(QStringLiteral("/show-more/authors/5001-x")));
    auto *more = qobject_cast<ShowMoreScreen *>(frame.page());
    QVERIFY(more);
    QTRY_COMPARE_WITH_TIMEOUT(more->frame()->state(), QStringLiteral("success"), 10000);
    QCOMPARE(more->headerText(), loc::t("all"));
    QVERIFY(frame.go(QStringLiteral("/authors/5001-x")));
    auto *staff = qobject_cast<StaffsDetailsScreen *>(frame.page());
    QVERIFY(staff);
    QTRY_COMPARE_WITH_TIMEOUT(staff->frame()->state(), QStringLiteral("noData"), 10000);
  }

  // An entity reply that cannot be read at all is a failure on every page
  // of the pattern, never a contributor without information.
  void entityUnreadable_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("html page") << QByteArray("<html><body>Bad gateway</body></html>");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut short") << QByteArray("{\"data\":{\"id\":5001,\"name\":\"x");
  }
  void entityUnreadable() {
    QFETCH(QByteArray, body);
    store().failWith("GET", QStringLiteral("/v1/web/:kind/:id"), 200, body);
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/authors/5001-x")));
    auto *staff = qobject_cast<StaffsDetailsScreen *>(frame.page());
    QVERIFY(staff);
    QTRY_COMPARE_WITH_TIMEOUT(staff->frame()->state(), QStringLiteral("error"), 10000);
    QVERIFY(frame.go(QStringLiteral("/tags/301-x")));
    auto *section = qobject_cast<SectionsDetailsScreen *>(frame.page());
    QVERIFY(section);
    QTRY_COMPARE_WITH_TIMEOUT(section->shownState(), QStringLiteral("error"), 10000);
    QVERIFY(frame.go(QStringLiteral("/show-more/authors/5001-x")));
    auto *more = qobject_cast<ShowMoreScreen *>(frame.page());
    QVERIFY(more);
    QTRY_COMPARE_WITH_TIMEOUT(more->frame()->state(), QStringLiteral("error"), 10000);
  }

  // The profile card: 800 with a description, 600 without; the banner's
  // picture, colour and name.
  void contributorCard_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("nameInBanner");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("clear");  // a transparent banner colour
    // Contributors get their banner, colour and description from their
    // number (the store's catalogue generator).
    QTest::newRow("no description, no header, colour") << QStringLiteral("/authors/5003-x") << 600 << true << false << false;
    QTest::newRow("description, picture, no colour") << QStringLiteral("/author/5004-x") << 800 << false << true << true;
    QTest::newRow("empty description, picture, colour") << QStringLiteral("/authors/5008-x") << 600 << false << true << false;
    QTest::newRow("empty header: no name, no picture") << QStringLiteral("/authors/5006-x") << 800 << false << false << false;
    QTest::newRow("malformed colour") << QStringLiteral("/publisher/1003-x") << 800 << true << false << true;
  }
  void contributorCard() {
    QFETCH(QString, path);
    QFETCH(int, height);
    QFETCH(bool, nameInBanner);
    QFETCH(bool, picture);
    QFETCH(bool, clear);
    Frame frame;
    QVERIFY(frame.go(path));
    auto *page = qobject_cast<StaffsDetailsScreen *>(frame.page());
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(page->frame()->state(), QStringLiteral("success"), 10000);
    StaffProfileCard *card = page->profileCard();
    QVERIFY(card);
    QCOMPARE(card->height(), height);
    QCOMPARE(card->nameInBanner(), nameInBanner);
    if (picture) QTRY_VERIFY_WITH_TIMEOUT(card->bannerImageShown(), 10000);
    else QVERIFY(!card->bannerImageShown());
    QCOMPARE(card->bannerColor().alpha() == 0, clear);
    QVERIFY(!page->staffRole().isEmpty());
    // The carousel under it links to every document of the contributor,
    // by the kind as the path holds it.
    StaffItemBuilderWidget *carousel = page->carousel();
    QVERIFY(carousel);
    QVERIFY(carousel->showMorePath().startsWith(QStringLiteral("/show-more/") + SectionsDetailsScreen::kindOf(path) +
                                                QLatin1Char('/')));
    // Its cards stand side by side with no margin between neighbours, unlike
    // the home carousel's.
    for (DocumentCard *c : carousel->findChildren<DocumentCard *>()) QCOMPARE(c->currentSideMargin(), 0);
    QCOMPARE(DocumentCard(QJsonObject(), {}).currentSideMargin(), DocumentCard::sideMargin);
  }

  // An empty contributor record draws the no-data view, not an error.
  void contributorWithoutRecord() {
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/publishers/0-none")));
    auto *page = qobject_cast<StaffsDetailsScreen *>(frame.page());
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(page->frame()->state(), QStringLiteral("noData"), 10000);
    auto *text = page->findChild<QLabel *>(QStringLiteral("noDataText"));
    QVERIFY(text);
    QCOMPARE(text->text(), loc::t("information_not_registered"));
  }

  // A page closed while its load is held: the reply changes nothing, and
  // the application's holder of contributors is never touched.
  void contributorClosedMidLoad() {
    store().hold("GET", QStringLiteral("/v1/web/authors/:id"));
    {
      auto *screen = new StaffsDetailsScreen(QStringLiteral("5001-x"), QStringLiteral("/authors/5001-x"));
      screen->show();
      QTRY_COMPARE_WITH_TIMEOUT(store().heldCount(), 1, 10000);
      QCOMPARE(screen->frame()->state(), QStringLiteral("loading"));
      delete screen;
    }
    store().releaseHeld();
    QTest::qWait(300);
    QVERIFY(!AppScope::instance().isCreated<StaffDetailsCubit>() ||
            std::holds_alternative<StaffDetailsInitial>(AppScope::instance().get<StaffDetailsCubit>()->state()));
  }

  // The categories browser: the category list beside the documents on wide
  // windows, in their place on a narrow one; a pick shows that category's
  // documents, and the retry after a failure asks for the category that
  // failed.
  void categoriesBrowser_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("mobile");
    QTest::newRow("desktop") << 1280 << false;
    QTest::newRow("tablet") << 900 << false;
    QTest::newRow("mobile") << 420 << true;
  }
  void categoriesBrowser() {
    QFETCH(int, width);
    QFETCH(bool, mobile);
    CategoriesCubit cubit;
    CategoriesScreen screen(&cubit);
    screen.resize(width, 800);
    screen.show();
    QTRY_COMPARE_WITH_TIMEOUT(screen.frame()->state(), QStringLiteral("success"), 10000);
    QCOMPARE(screen.grid() != nullptr, !mobile);
    if (!mobile) {
      // The category card is white through its scroll area: beside the
      // title, which stands at the right.
      QWidget *card = nullptr;
      QVERIFY(QTest::qWaitFor([&] { return (card = screen.findChild<QWidget *>(QStringLiteral("categoriesCard"))) && card->isVisible(); }, 20000));
      const QImage grab = card->grab().toImage();
      QCOMPARE(grab.pixelColor(grab.width() / 4, 20), QColor(Qt::white));
      QCOMPARE(grab.pixelColor(12, grab.height() / 2), QColor(Qt::white));
    }
    const auto categories = std::get<CategoriesSuccessState>(cubit.state()).categories;
    const QString other = categories.at(3).toObject().value(QStringLiteral("web_id")).toString();
    screen.pick(other);
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<CategoriesSuccessState>(cubit.state()) && cubit.webId() == other &&
                                 !cubit.isLoading(),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(screen.grid() != nullptr, 5000);
    if (mobile) QVERIFY(screen.showDocuments());
    QCOMPARE(screen.grid()->count(), static_cast<int>(std::get<CategoriesSuccessState>(cubit.state()).documents.size()));
    if (mobile) {
      // The pull over the documents goes back to the list and loads the
      // opening category.
      PullToRefresh *pull = nullptr;
      for (QWidget *w = screen.grid(); w && !pull; w = w->parentWidget()) pull = qobject_cast<PullToRefresh *>(w);
      QVERIFY(pull);
      store().clearRequests();
      QCoro::waitFor(pull->refresh());
      QVERIFY(!screen.showDocuments());
      QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<CategoriesSuccessState>(cubit.state()) &&
                                   cubit.webId() == CategoriesCubit::openingCategory && !cubit.isLoading(),
                               10000);
      QTRY_VERIFY_WITH_TIMEOUT(screen.findChild<QWidget *>(QStringLiteral("categoriesMobile")), 5000);
      screen.pick(other);
      QTRY_VERIFY_WITH_TIMEOUT(screen.grid() != nullptr && cubit.webId() == other && !cubit.isLoading(), 10000);
    }

    const QString failing = categories.at(4).toObject().value(QStringLiteral("web_id")).toString();
    store().failWith("GET", QStringLiteral("/v1/categories"), 500, {}, 1);
    screen.pick(failing);
    QTRY_COMPARE_WITH_TIMEOUT(screen.frame()->state(), QStringLiteral("error"), 10000);
    store().clearRequests();
    auto *retry = screen.findChild<AppErrorWidget *>();
    QVERIFY(retry);
    retry->retryButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(screen.frame()->state(), QStringLiteral("success"), 10000);
    QCOMPARE(entityRequests(store()), QStringList{QStringLiteral("categories|") + failing});
  }

  // A Persian category title starts at the interface's leading edge, in a
  // left-to-right interface too, in the header and in the category list.
  void categoryTitlesStartAtTheLeadingEdge_data() {
    QTest::addColumn<bool>("rtl");
    QTest::newRow("Persian interface") << true;
    QTest::newRow("English interface") << false;
  }
  void categoryTitlesStartAtTheLeadingEdge() {
    QFETCH(bool, rtl);
    Localization::instance().setLocale(rtl ? AppLocale{QStringLiteral("fa"), QStringLiteral("IR")}
                                           : AppLocale{QStringLiteral("en"), QStringLiteral("US")});
    const auto restore = qScopeGuard([] { Localization::instance().setLocale(AppLocale{QStringLiteral("fa"), QStringLiteral("IR")}); });
    CategoriesCubit cubit;
    CategoriesScreen screen(&cubit);
    screen.resize(1280, 800);
    screen.show();
    QTRY_COMPARE_WITH_TIMEOUT(screen.frame()->state(), QStringLiteral("success"), 10000);
    QLabel *title = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (title = screen.findChild<QLabel *>(QStringLiteral("categoryTitle"))) && title->isVisible(); }, 20000));
    QWidget *row = screen.findChild<QWidget *>(QStringLiteral("categoryRow"));
    QVERIFY(row);
    // A section page's title too.
    std::unique_ptr<QWidget> header(listpage::header(QStringLiteral("تازه‌های نشر"), false));
    header->resize(600, header->height());
    header->show();
    QVERIFY(QTest::qWaitForWindowExposed(header.get()));
    const std::pair<QWidget *, QLabel *> labels[] = {{&screen, title},
                                                     {&screen, row->findChild<QLabel *>()},
                                                     {header.get(), header->findChild<QLabel *>(QStringLiteral("listTitle"))}};
    for (const auto &[top, label] : labels) {
      QVERIFY(label && label->text().isRightToLeft());
      // Where the ink of the drawn text lies across the label.
      const QImage shot = top->grab(QRect(label->mapTo(top, QPoint()), label->size())).toImage();
      const QColor paper = shot.pixelColor(0, 0);
      const auto [first, last] =
          ink::columns(shot, [&](const QColor &c) { return std::abs(qGray(c.rgb()) - qGray(paper.rgb())) > 60; });
      QVERIFY2(last >= 0, "the title draws nothing");
      const int leadingGap = rtl ? shot.width() - 1 - last : first;
      const int trailingGap = rtl ? first : shot.width() - 1 - last;
      QVERIFY2(leadingGap < trailingGap, qPrintable(QStringLiteral("%1: text from %2 to %3 of %4")
                                                        .arg(label->objectName()).arg(first).arg(last).arg(shot.width())));
    }
  }

  // The hostile description: its script is not run, no local file is
  // read, and only a catalogue path among its links goes anywhere.
  void hostileDescription() {
    const QString id = QString::number(storecatalogue::prolificAuthorId + 1) + QStringLiteral("-x");
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/authors/") + id));
    auto *page = qobject_cast<StaffsDetailsScreen *>(frame.page());
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(page->frame()->state(), QStringLiteral("success"), 10000);
    auto *view = qobject_cast<InertHtmlView *>(page->profileCard()->descriptionView());
    QVERIFY(view);
    QVERIFY(view->plainText().contains(QStringLiteral("پایان.")));
    for (const char *never : {"hacked", "window.close", "passwd", "<img", "javascript", "onclick"})
      QVERIFY2(!view->plainText().contains(QString::fromLatin1(never)), never);
    QCOMPARE(page->window()->windowTitle().contains(QStringLiteral("hacked")), false);
    // Its links: "/exit" and a script lead nowhere; a catalogue path opens
    // its page, as links of the service's texts do elsewhere.
    QStringList hrefs;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isAnchor()) hrefs << it.fragment().charFormat().anchorHref();
    QCOMPARE(hrefs, (QStringList{"/exit", "javascript:alert(1)", "/document/10001-x"}));
    const QString before = frame.router->currentPath();
    Q_EMIT view->anchorClicked(QUrl(hrefs.at(0)));
    Q_EMIT view->anchorClicked(QUrl(hrefs.at(1)));
    QTest::qWait(100);
    QCOMPARE(frame.router->currentPath(), before);
    Q_EMIT view->anchorClicked(QUrl(hrefs.at(2)));
    QTRY_COMPARE_WITH_TIMEOUT(frame.router->currentPath(), QStringLiteral("/document/10001-x"), 5000);
  }
};

LORVENDA_TEST(TestCataloguePages)
#include "test_catalogue_pages.moc"
