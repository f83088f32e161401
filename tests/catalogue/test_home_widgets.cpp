// The rules of the home page's views: which view a section gets, the narrow
// order, cards per view, where show-more and slide links lead, what a card
// shows for odd values, and the bookmark following every toggle.
#include "catalogue/home_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/localization.h"
#include "screens/dashboard/dashboard_widget_selector.h"
#include "screens/dashboard/widgets/banner_widget.h"
#include "screens/dashboard/widgets/carousel_widget.h"
#include "screens/dashboard/widgets/document_card.h"
#include "screens/dashboard/widgets/slide_link.h"
#include "screens/dashboard/widgets/slider_widget.h"
#include "services/favorite_service.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/carousel.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <cmath>
#include <memory>

namespace {
// An input that is not valid JSON, or not a JSON object, yields an empty object, which the rows
// rely on as a no-meta section.
QJsonObject obj(const QByteArray &text) { return QJsonDocument::fromJson(text).object(); }

QJsonObject section(const QString &type) {
  if (type == QLatin1String("<none>")) return {};
  return QJsonObject{{QStringLiteral("meta"), QJsonObject{{QStringLiteral("type"), type}}},
                     {QStringLiteral("data"), QJsonArray()}};
}

// Catches what would go to the system browser.
class UrlCatcher final : public QObject {
  Q_OBJECT
public:
  // URLs handed to the open slot, in call order. init clears the list before each row, so a test
  // sees only its own openings.
  QList<QUrl> opened;
public Q_SLOTS:
  // Must stay a slot named exactly "open", because setUrlHandler finds the method by that name.
  void open(const QUrl &url) { opened << url; }
};
}  // namespace

class TestHomeWidgets final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;
  // A member so it outlives every test. cleanupTestCase unsets the handlers that point at it.
  UrlCatcher catcher_;

private Q_SLOTS:
  // Runs once for the whole class. Both http and https are routed to the catcher, so any
  // QDesktopServices::openUrl call made by a widget under test is recorded instead of opening a
  // browser.
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher_, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher_, "open");
  }
  // Removes the URL handlers before the environment goes, so none of them still names the catcher
  // after the class ends.
  void cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    env_.reset();
  }
  // Runs before every data row. It returns to a signed-in state with no scripted replies and no
  // recorded requests, so request counts such as the favourites GET in tappingASlide start from
  // zero.
  void init() {
    env_->reset();
    env_->signIn();
    env_->store().clearScripts();
    env_->store().clearRequests();
    catcher_.opened.clear();
  }

  // Each row pairs a section with the view it must map to and the object name of the widget
  // buildView makes. An empty name means no widget.
  void sectionTypeMapping_data() {
    QTest::addColumn<QJsonObject>("section");
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("widget");
    using V = DashboardWidgetSelector::View;
    QTest::newRow("slider") << section(QStringLiteral("slider")) << int(V::Slider) << "sliderWidget";
    QTest::newRow("banner") << section(QStringLiteral("banner")) << int(V::Banner) << "bannerWidget";
    // These four types all share the carousel view.
    for (const char *t : {"group", "category", "publisher", "all"})
      QTest::newRow(t) << section(QString::fromLatin1(t)) << int(V::Carousel) << "carouselWidget";
    QTest::newRow("author is not a home view") << section(QStringLiteral("author")) << int(V::None) << "";
    QTest::newRow("unknown type") << section(QStringLiteral("podcast")) << int(V::None) << "";
    // Only the exact lower-case text matches, so "Slider" gets no view.
    QTest::newRow("exact text only") << section(QStringLiteral("Slider")) << int(V::None) << "";
    // A numeric type is treated like an unknown one rather than converted to text.
    QTest::newRow("type not a text") << obj(R"({"meta":{"type":3},"data":[]})") << int(V::None) << "";
    QTest::newRow("no meta") << section(QStringLiteral("<none>")) << int(V::None) << "";
    QTest::newRow("meta not an object") << obj(R"({"meta":"slider"})") << int(V::None) << "";
  }
  // Checks that viewFor and buildView agree. A null widget from buildView compares as an empty
  // name, and the unique_ptr deletes whatever was built.
  void sectionTypeMapping() {
    QFETCH(QJsonObject, section);
    QFETCH(int, view);
    QFETCH(QString, widget);
    QCOMPARE(int(DashboardWidgetSelector::viewFor(section)), view);
    std::unique_ptr<QWidget> built(DashboardWidgetSelector::buildView(section, {}));
    QCOMPARE(built ? built->objectName() : QString(), widget);
  }

  // Narrow layout: the strip stands second, and only when a further section
  // follows the first one that gave a view.
  void narrowOrder_data() {
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("order");  // section indexes, "P" for the strip
    QTest::newRow("slider, group") << QStringList{"slider", "group"} << "0,P,1";
    QTest::newRow("banner alone") << QStringList{"banner"} << "0";
    // The slider is the first section with a view, but nothing follows it, so the strip is left
    // out.
    QTest::newRow("unknown then slider") << QStringList{"podcast", "slider"} << "1";
    // The strip appears here although the following section gets no view: any further section is
    // enough.
    QTest::newRow("slider then unknown") << QStringList{"slider", "podcast"} << "0,P";
    // Worked case: indexes 0 and 1 give no view, so banner at 2 comes first. The strip goes next,
    // then "all" at 3 and slider at 4.
    QTest::newRow("unknowns first") << QStringList{"podcast", "author", "banner", "all", "slider"} << "2,P,3,4";
    QTest::newRow("nothing known") << QStringList{"podcast"} << "";
    QTest::newRow("no sections") << QStringList{} << "";
  }
  // Joins the returned indexes with commas, writing the publisherStrip marker as "P", so each row
  // compares as one string.
  void narrowOrder() {
    QFETCH(QStringList, types);
    QFETCH(QString, order);
    QJsonArray sections;
    for (const QString &t : types) sections.append(section(t));
    QStringList got;
    for (int i : DashboardWidgetSelector::narrowOrder(sections))
      got << (i == DashboardWidgetSelector::publisherStrip ? QStringLiteral("P") : QString::number(i));
    QCOMPARE(got.join(QLatin1Char(',')), order);
  }

  void cardsPerView_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("cards");
    // 1200 is the edge of the top band: 1200.5 gives seven cards, but exactly 1200 gives five.
    QTest::newRow("1300") << 1300.0 << 7;
    QTest::newRow("just above 1200") << 1200.5 << 7;
    QTest::newRow("1200") << 1200.0 << 5;
    QTest::newRow("1000") << 1000.0 << 5;
    QTest::newRow("800") << 800.0 << 3;
    QTest::newRow("420") << 420.0 << 3;
  }
  void cardsPerView() {
    QFETCH(double, width);
    QFETCH(int, cards);
    QCOMPARE(CarouselWidget::itemsPerView(width), cards);
    // A widget width must be whole, so fractional rows only check itemsPerView.
    if (width != std::floor(width)) return;
    // The carousel of a view that wide pages by as many.
    QWidget window;
    window.resize(static_cast<int>(width), 800);
    window.show();
    QJsonArray items;
    // Nine items, more than the largest per-view count, so every page of the carousel can be full.
    for (int i = 0; i < 9; ++i) items.append(QJsonObject{{QStringLiteral("id"), QString::number(i)}});
    auto *view = new CarouselWidget(QJsonObject{{QStringLiteral("data"), items}}, {}, QString(), &window);
    view->resize(static_cast<int>(width), view->height());
    view->show();
    // Worked case at 1300: each page step is one seventh of the carousel's own width, so a page
    // moves by exactly seven cards.
    QCOMPARE(view->carousel()->pageExtent() * cards, double(view->carousel()->width()));
  }

  void showMoreRoute_data() {
    QTest::addColumn<QJsonObject>("section");
    QTest::addColumn<QString>("path");  // empty: no link
    QTest::addColumn<QString>("argument");
    // Row template: %1 is replaced by the section type through QByteArray::replace. web_id and
    // link2 are the two values every expected link is built from.
    const char *typed = R"({"meta":{"type":"%1","web_id":"12-a","link2":"search=x"},"data":[]})";
    // Each of these types gets the plural of its name plus the id, for example "/groups/12-a". The
    // argument joins web_id and link2 with "?".
    for (const char *t : {"publisher", "author", "producer", "group"})
      QTest::newRow(t) << obj(QByteArray(typed).replace("%1", t)) << QStringLiteral("/%1s/12-a").arg(QString::fromLatin1(t))
                       << "12-a?search=x";
    // "all" puts link2 into the path instead of the id.
    QTest::newRow("all") << obj(QByteArray(typed).replace("%1", "all")) << "/document/all/search=x" << "12-a?search=x";
    QTest::newRow("category") << obj(QByteArray(typed).replace("%1", "category")) << "/categories/12-a" << "12-a?search=x";
    QTest::newRow("other type") << obj(QByteArray(typed).replace("%1", "tags")) << "/tags/12-a" << "12-a?search=x";
    // The slash is percent-encoded, so the id cannot climb out of its segment. The argument keeps
    // the raw id and still ends in "?" although link2 is absent.
    QTest::newRow("slash in an id stays in its segment")
        << obj(R"({"meta":{"type":"group","web_id":"5/../exit"}})") << "/groups/5%2F..%2Fexit" << "5/../exit?";
    // With no type, the first document's publisher is used and the second is ignored. Here the
    // argument is the bare id, with no "?".
    QTest::newRow("no type: first document's publisher")
        << obj(R"({"meta":{"pagination":{}},"data":[{"publisher":{"web_id":"31-p"}},{"publisher":{"web_id":"32-q"}}]})")
        << "/publishers/31-p" << "31-p";
    QTest::newRow("no type, no documents") << obj(R"({"meta":{},"data":[]})") << "" << "";
    QTest::newRow("no type, no publisher") << obj(R"({"data":[{"title":"x"}]})") << "" << "";
  }
  void showMoreRoute() {
    QFETCH(QJsonObject, section);
    QFETCH(QString, path);
    QFETCH(QString, argument);
    // The result is optional. Every row with an empty path expects no link at all.
    const auto link = CarouselWidget::showMoreRoute(section);
    QCOMPARE(link.has_value(), !path.isEmpty());
    if (!link) return;
    QCOMPARE(link->path, path);
    QCOMPARE(link->args.value(QStringLiteral("arguments")).toString(), argument);
  }

  void slideLink_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("kind");
    using K = SlideLink::Kind;
    // Paths that start with a single slash are pushed as routes, and a query string is kept.
    QTest::newRow("catalogue path") << "/document/3001-x" << int(K::Route);
    QTest::newRow("catalogue path with query") << "/categories/12-a?ref=slide" << int(K::Route);
    QTest::newRow("site address") << "https://lorvenda.ir/blog/12" << int(K::Browser);
    QTest::newRow("site over http") << "http://lorvenda.ir/" << int(K::Browser);
    // The allowed host and its subdomains go to the browser, over http or https.
    QTest::newRow("subdomain of the site") << "https://www.lorvenda.ir/app" << int(K::Browser);
    // Host matching is on the parsed host and its dot-separated suffix, not on text contained
    // anywhere in the address.
    QTest::newRow("look-alike host") << "https://lorvenda.ir.example.com/x" << int(K::Ignore);
    QTest::newRow("host that ends alike") << "https://evil-lorvenda.ir/x" << int(K::Ignore);
    QTest::newRow("site name as user info") << "https://lorvenda.ir@example.com/" << int(K::Ignore);
    QTest::newRow("site name in the path") << "https://example.com/lorvenda.ir" << int(K::Ignore);
    // These app paths are refused even though they look like catalogue paths.
    QTest::newRow("exit") << "/exit" << int(K::Ignore);
    QTest::newRow("update") << "/update" << int(K::Ignore);
    QTest::newRow("reader") << "/txtViewer" << int(K::Ignore);
    QTest::newRow("sign-in page") << "/login" << int(K::Ignore);
    QTest::newRow("script") << "javascript:alert(1)" << int(K::Ignore);
    QTest::newRow("local file") << "file:///etc/passwd" << int(K::Ignore);
    // A scheme-relative address names another host, so it is not taken as a path.
    QTest::newRow("other host by path") << "//example.com/document/1" << int(K::Ignore);
    QTest::newRow("empty") << "" << int(K::Ignore);
  }
  void slideLink() {
    QFETCH(QString, link);
    QFETCH(int, kind);
    // The policy is built with the list of hosts that may open in the browser.
    const SlideLink policy({QStringLiteral("lorvenda.ir")});
    QCOMPARE(int(policy.decide(link).kind), kind);
  }

  // A tap on a slide: a catalogue path is pushed, a site address goes to the
  // browser, anything else changes nothing.
  void tappingASlide_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("opened");
    // The expected path after the tap, and the URL sent to the browser, if any. Rows that are not
    // routes must leave the router on /dashboard.
    QTest::newRow("catalogue path") << "/categories/12-a" << "/categories/12-a" << "";
    QTest::newRow("site address") << "https://lorvenda.ir/blog/1" << "/dashboard" << "https://lorvenda.ir/blog/1";
    QTest::newRow("exit") << "/exit" << "/dashboard" << "";
    QTest::newRow("other host") << "https://example.com/" << "/dashboard" << "";
  }
  void tappingASlide() {
    QFETCH(QString, link);
    QFETCH(QString, path);
    QFETCH(QString, opened);
    hometest::Frame frame;
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    // One slide, whose link field is the link under test.
    auto *slider = new SliderWidget(QJsonObject{
        {QStringLiteral("meta"), QJsonObject{{QStringLiteral("type"), QStringLiteral("slider")}}},
        {QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("path"), QString()}, {QStringLiteral("link"), link}}}}});
    slider->setParent(frame.page());
    slider->setGeometry(0, 0, 1000, slider->sizeHint().height());
    slider->show();
    // The carousel must not advance on its own, so the first page's tile is still under the point
    // that gets clicked.
    QVERIFY(!slider->carousel()->playsByItself());
    QWidget *tile = slider->carousel()->pageWidgets().value(0);
    QVERIFY(tile);
    // Clicks the carousel's centre, mapped into the tile's coordinates.
    hometest::click(tile, tile->mapFrom(slider->carousel(), slider->carousel()->rect().center()));
    // Waits because navigation may complete after the click event returns.
    QTRY_COMPARE(frame.router->currentPath(), path);
    QCOMPARE(catcher_.opened.isEmpty() ? QString() : catcher_.opened.first().toString(), opened);
    // The page's favourites load ends before the next test begins.
    QTRY_COMPARE(env_->store().count("GET", QStringLiteral("/v1/user/doc/favorite")), 1);
    QTest::qWait(100);
  }

  // What a card shows for usual and for odd values: nothing throws, a
  // sensible default shows.
  void cardTexts_data() {
    QTest::addColumn<QJsonObject>("item");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("fullStar");
    // Worked case: a numeric 0 price gives the free word, and only the first author is shown.
    QTest::addColumn<QString>("price");  // "%free" / "%toman" stand for the translated words
    // Worked case: a numeric 0 price gives the free word, and only the first author is shown.
    QTest::newRow("free") << obj(R"({"digital_price":0,"rate":"4.5","authors":{"data":[{"title":"الف"},{"title":"ب"}]}})")
                          << "الف" << "4.5" << true << "%free";
    QTest::newRow("priced, printed price above") << obj(R"({"digital_price":125000,"cover_price":140000,"rate":"2.6",
                                                        "authors":{"data":[]}})")
                                                 << "" << "2.6" << true << "125,000  %toman";
    // A numeric price given as text is still read and formatted.
    QTest::newRow("price as text, no printed price") << obj(R"({"digital_price":"45000","cover_price":-1,"rate":2.5})")
                                                     << "" << "2.5" << false << "45,000  %toman";
    QTest::newRow("rate not a number") << obj(R"({"rate":"نامشخص","digital_price":1000,"cover_price":"-0.1"})") << ""
                                       << "0" << false << "1,000  %toman";
    // The text "0" is not the numeric zero, so it shows as a price rather than as free.
    QTest::newRow("rate missing") << obj(R"({"digital_price":"0","cover_price":0})") << "" << "0" << false << "0  %toman";
    // A missing or unreadable price shows as empty text, and a missing or null rate shows as "0".
    QTest::newRow("authors missing, price missing") << obj(R"({"rate":null})") << "" << "0" << false << "";
    QTest::newRow("authors not a list") << obj(R"({"authors":{"data":"x"},"digital_price":"abc","cover_price":"x"})") << ""
                                        << "0" << false << "";
    QTest::newRow("author not an object") << obj(R"({"authors":{"data":[5]},"publisher":"x"})") << "" << "0" << false << "";
  }
  void cardTexts() {
    QFETCH(QJsonObject, item);
    QFETCH(QString, author);
    QFETCH(QString, rate);
    QFETCH(bool, fullStar);
    QFETCH(QString, price);
    // Swaps the placeholders for the current translations, so the rows do not depend on the active
    // language.
    price.replace(QStringLiteral("%free"), loc::t("free")).replace(QStringLiteral("%toman"), loc::t("toman"));
    const DocumentCard::Texts t = DocumentCard::textsFor(item);
    QCOMPARE(t.author, author);
    QCOMPARE(t.rate, rate);
    QCOMPARE(t.fullStar, fullStar);
    QCOMPARE(t.price, price);
    // It draws, and a printed price adds nothing to the drawing: the
    // carousel card has no struck price.
    DocumentCard card(item, {});
    card.resize(200, 400);
    // Renders the card off-screen. A null image would mean it failed to draw.
    const QImage drawn = card.grab().toImage();
    QVERIFY(!drawn.isNull());
    QJsonObject printed = item;
    printed.insert(QStringLiteral("cover_price"), 990000);
    DocumentCard other(printed, {});
    other.resize(200, 400);
    // The image with a large printed price must match pixel for pixel.
    QCOMPARE(other.grab().toImage(), drawn);
  }

  // A toggle from one card marks every card of the document at once; the
  // others stay as they are.
  void bookmarkFollowsEveryToggle() {
    // A favourites fetch of an earlier case must not land in this one.
    testenv::settleNetwork();
    // The server state and the local preference both start with 3002 as the only favourite.
    env_->store().setState(QStringLiteral("favorites"), QJsonArray{QStringLiteral("3002")});
    SharedPreferencesManager::instance().setString(QStringLiteral("favorites"), QStringLiteral(R"(["3002"])"));
    const QJsonObject a = env_->store().document(QStringLiteral("3001"));
    const QJsonObject b = env_->store().document(QStringLiteral("3002"));
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    // Cards take the stored list at creation, which decides their first bookmark state.
    const QJsonArray favorites = FavoriteService::storedFavorites();
    QWidget window;
    window.resize(800, 500);
    auto *first = new DocumentCard(a, favorites, &window);
    // A second card for the same document, with no click of its own.
    auto *twin = new DocumentCard(a, favorites, &window);
    auto *other = new DocumentCard(b, favorites, &window);
    first->setGeometry(0, 0, 200, 440);
    twin->setGeometry(200, 0, 200, 440);
    other->setGeometry(400, 0, 200, 440);
    window.show();
    // Clicks need a shown window, so the test waits for it to be exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!first->isFavorite());
    QVERIFY(!twin->isFavorite());
    QVERIFY(other->isFavorite());

    // Waits because the toggle completes only after the favourite request.
    hometest::click(first, first->bookmarkRect().center());
    QTRY_VERIFY(first->isFavorite());
    // The twin changes without being touched, and the other document keeps its mark.
    QVERIFY(twin->isFavorite());
    QVERIFY(other->isFavorite());
    // The server state now holds 3001 as well.
    QVERIFY(env_->store().state(QStringLiteral("favorites")).toArray().contains(QStringLiteral("3001")));

    // Undoing from the twin clears both cards of the document.
    hometest::click(twin, twin->bookmarkRect().center());
    QTRY_VERIFY(!twin->isFavorite());
    QVERIFY(!first->isFavorite());
    QVERIFY(other->isFavorite());
  }
};

LORVENDA_TEST(TestHomeWidgets)
#include "test_home_widgets.moc"
