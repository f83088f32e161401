// The home page on its route against the local test store: its views per
// state and width, the language check after its first frame, favourites,
// auto-play under another route, covers fetched once, links, pull-to-refresh,
// and a page closed while its load is held.
#include "catalogue/home_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/app_scope.h"
#include "screens/dashboard/cubit/dashboard_cubit.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/dashboard/dashboard_widget_selector.h"
#include "screens/dashboard/widgets/carousel_widget.h"
#include "screens/dashboard/widgets/document_card.h"
#include "screens/dashboard/widgets/publishers_widget.h"
#include "screens/dashboard/widgets/slider_widget.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/carousel.h"
#include "widgets/error_widget.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/responsive.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QScrollBar>
#include <QTest>
#include <memory>

using hometest::Frame;
using hometest::waitForBody;

namespace {
const QString kShop = QStringLiteral("/v1/shop");

// Lists the object names of the widgets directly under the scroll area's content, in child order;
// nested widgets are not included, unnamed ones appear as empty strings, and a missing scroll area
// or content gives an empty list.
QStringList elementNames(QWidget *body) {
  QStringList names;
  auto *area = body->findChild<QScrollArea *>();
  if (!area || !area->widget()) return names;
  for (QObject *child : area->widget()->children())
    if (auto *w = qobject_cast<QWidget *>(child)) names << w->objectName();
  return names;
}

// The names the fixture's sections give, in order, with the strip where
// the layout puts it.
QStringList expectedNames(const QJsonArray &sections, bool narrow) {
  // Sections whose view is None map to an empty name, which the wide branch leaves out.
  auto name = [](const QJsonValue &s) {
    switch (DashboardWidgetSelector::viewFor(s)) {
    case DashboardWidgetSelector::View::Slider: return QStringLiteral("sliderWidget");
    case DashboardWidgetSelector::View::Banner: return QStringLiteral("bannerWidget");
    case DashboardWidgetSelector::View::Carousel: return QStringLiteral("carouselWidget");
    case DashboardWidgetSelector::View::None: break;
    }
    return QString();
  };
  QStringList out;
  // Wide layout: the publisher strip comes first, then each drawable section in fixture order.
  if (!narrow) {
    out << QStringLiteral("publisherWidget");
    for (const QJsonValue &s : sections)
      if (!name(s).isEmpty()) out << name(s);
    return out;
  }
  // Narrow layout: narrowOrder yields section indexes with the publisherStrip marker at the
  // strip's place; for example an order of 0, marker, 1 gives the first section's name,
  // "publisherWidget", then the second section's name.
  for (int i : DashboardWidgetSelector::narrowOrder(sections))
    out << (i == DashboardWidgetSelector::publisherStrip ? QStringLiteral("publisherWidget") : name(sections.at(i)));
  return out;
}
}  // namespace

class TestDashboardScreen final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

  // Read from the store's fixture on each call, so expectations follow whatever sections the store
  // serves.
  QJsonArray sections() { return env_->store().fixture(QStringLiteral("home_sections")).toArray(); }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
  }
  void init() {
    // Requests a page of the last test started on its way out land first.
    for (qsizetype seen = -1; seen != env_->store().requests().size();) {
      seen = env_->store().requests().size();
      QTest::qWait(150);
    }
    env_->reset();
    env_->signIn();
    env_->store().clearScripts();
    env_->store().clearRequests();
  }
  void cleanupTestCase() { env_.reset(); }

  void failureShowsRetryThatReloads() {
    // The trailing 1 lets only the first sections request fail, so the retry gets a normal reply;
    // the count of 2 shows the retry asked again.
    env_->store().failWith("GET", kShop, 500, {}, 1);
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QVERIFY(waitForBody(frame, "error"));
    // The error view may be the body itself or sit somewhere inside it.
    auto *error = frame.home()->body()->findChild<AppErrorWidget *>();
    if (!error) error = qobject_cast<AppErrorWidget *>(frame.home()->body());
    QVERIFY(error);
    error->retryButton()->click();
    QVERIFY(waitForBody(frame, "success"));
    QCOMPARE(env_->store().count("GET", kShop), 2);
  }

  void loadingViewWhileTheRepliesAreOut() {
    // Holding the sections reply keeps the page in its loading view until the release.
    env_->store().hold("GET", kShop);
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QVERIFY(waitForBody(frame, "loading"));
    QTRY_COMPARE(env_->store().heldCount(), 1);
    env_->store().releaseHeld();
    QVERIFY(waitForBody(frame, "success"));
  }

  // Wide: the strip first, then every known section in order; narrow (the
  // tablet and the mobile widths alike): the strip second.
  void layoutByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("narrow");
    QTest::newRow("desktop") << 1280 << false;
    QTest::newRow("tablet") << 900 << true;
    QTest::newRow("mobile") << 420 << true;
  }
  void layoutByWidth() {
    QFETCH(int, width);
    QFETCH(bool, narrow);
    // The frame's width picks the layout; 900 and 420 both give the narrow order.
    Frame frame(QSize(width, 800));
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QVERIFY(waitForBody(frame, "success"));
    auto *responsive = qobject_cast<Responsive *>(frame.home()->body());
    QVERIFY(responsive);
    // The Responsive body picks its current widget only after layout, hence the polling.
    QTRY_VERIFY(responsive->currentWidget());
    QCOMPARE(elementNames(responsive->currentWidget()), expectedNames(sections(), narrow));
    // Everything the store sent is drawn: 150 publishers, each carousel's items.
    QCOMPARE(responsive->currentWidget()->findChild<PublisherWidget *>()->publisherCount(), 150);
  }

  // After the first frame the page reloads when the stored language differs
  // from its data's; with a language stored the first visit loads twice.
  void languageCheckAfterFirstFrame_data() {
    QTest::addColumn<QVariant>("langFirst");   // invalid: unset
    QTest::addColumn<QVariant>("langSecond");
    QTest::addColumn<int>("firstVisitLoads");
    QTest::addColumn<int>("secondVisitLoads");
    // Rows: with a language stored the first visit issues two sections requests; a second visit
    // reloads only when the stored language changed, or when none is stored at all.
    QTest::newRow("lang set") << QVariant(QStringLiteral("fa")) << QVariant(QStringLiteral("fa")) << 2 << 0;
    QTest::newRow("lang changed between visits") << QVariant(QStringLiteral("fa")) << QVariant(QStringLiteral("en")) << 2 << 1;
    QTest::newRow("lang unset") << QVariant() << QVariant() << 1 << 1;
  }
  void languageCheckAfterFirstFrame() {
    QFETCH(QVariant, langFirst);
    QFETCH(QVariant, langSecond);
    QFETCH(int, firstVisitLoads);
    QFETCH(int, secondVisitLoads);
    auto &prefs = SharedPreferencesManager::instance();
    auto setLang = [&](const QVariant &v) {
      if (v.isValid()) prefs.setString(QStringLiteral("lang"), v.toString());
      else prefs.remove(QStringLiteral("lang"));
    };
    setLang(langFirst);
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    // QTRY waits for the expected count, then the pause and the second comparison make sure no
    // further load follows.
    QTRY_COMPARE(env_->store().count("GET", kShop), firstVisitLoads);
    QVERIFY(waitForBody(frame, "success"));
    QTest::qWait(200);
    QCOMPARE(env_->store().count("GET", kShop), firstVisitLoads);

    setLang(langSecond);
    // Leaving for another route and coming back makes this a second visit with the same page
    // holder.
    QVERIFY(frame.go(QStringLiteral("/categories")));
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QTRY_COMPARE(env_->store().count("GET", kShop), firstVisitLoads + secondVisitLoads);
    QVERIFY(waitForBody(frame, "success"));
    QTest::qWait(200);
    QCOMPARE(env_->store().count("GET", kShop), firstVisitLoads + secondVisitLoads);
    // The page's language ends as the second stored one, or as an empty string when none is
    // stored.
    QCOMPARE(frame.home()->lang(), std::optional<QString>(langSecond.isValid() ? langSecond.toString() : QString()));
  }

  // Every visit shows the injector's one holder; the application root's is
  // another instance.
  void oneHolderForEveryVisit() {
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    // The holder seen on the first visit is compared by address after a detour through another
    // route.
    DashboardCubit *first = frame.home()->cubit();
    QVERIFY(first);
    QVERIFY(frame.go(QStringLiteral("/news")));
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QCOMPARE(frame.home()->cubit(), first);
    QCOMPARE(frame.injector->get<DashboardCubit>(), first);
    // The application root's scope holds a separate instance, so the page never takes the root's
    // holder.
    QVERIFY(AppScope::instance().get<DashboardCubit>() != first);
  }

  void favouritesMarkTheCards() {
    // The store is seeded with one favourite id before the page loads.
    env_->store().setState(QStringLiteral("favorites"), QJsonArray{QStringLiteral("3001")});
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QVERIFY(waitForBody(frame, "success"));
    QTRY_COMPARE(frame.home()->favorites(), QJsonArray{QStringLiteral("3001")});
    // Favourites are requested once for the visit; every marked card must be that one document,
    // and at least one card must be marked.
    QCOMPARE(env_->store().count("GET", QStringLiteral("/v1/user/doc/favorite")), 1);
    QList<DocumentCard *> marked;
    for (DocumentCard *card : frame.page()->findChildren<DocumentCard *>())
      if (card->isFavorite()) marked << card;
    QVERIFY(!marked.isEmpty());
    for (DocumentCard *card : marked) QCOMPARE(card->documentId(), QStringLiteral("3001"));
  }

  void signedOutAsksForNoFavourites() {
    // Built without a router or injector, the screen is handed a holder of its own; the 200 ms
    // pause leaves time for any favourites request that would still go out.
    env_->setPrefs(false, false);
    DashboardCubit cubit;
    DashboardScreen screen(&cubit);
    screen.resize(1280, 800);
    screen.show();
    QTRY_VERIFY(screen.body() && screen.body()->property("state") == QStringLiteral("success"));
    QTest::qWait(200);
    QCOMPARE(env_->store().count("GET", QStringLiteral("/v1/user/doc/favorite")), 0);
    QVERIFY(screen.favorites().isEmpty());
  }

  // The slider moves on by itself while the home page is the current route,
  // and not while another route covers it.
  void autoPlayStopsUnderAnotherRoute() {
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QVERIFY(waitForBody(frame, "success"));
    SliderWidget *slider = nullptr;
    QTRY_VERIFY((slider = frame.page()->findChild<SliderWidget *>()));
    Carousel *carousel = slider->carousel();
    // The slider's carousel plays by itself on a 4 s timer; one tick moves it from page 0 to 1.
    QVERIFY(carousel->playsByItself());
    QTRY_VERIFY(carousel->autoPlayTimer().isActive());
    QCOMPARE(carousel->autoPlayTimer().interval(), 4000);
    QVERIFY(carousel->autoPlayTick());
    QTRY_COMPARE(carousel->position(), 1.0);

    // With another route pushed on top the timer stops and a tick does nothing, so the position
    // stays at 1.
    QVERIFY(frame.push(QStringLiteral("/categories")));
    QVERIFY(!carousel->autoPlayTimer().isActive());
    QVERIFY(!carousel->autoPlayTick());
    QCOMPARE(carousel->position(), 1.0);

    // Popping back restarts the timer and the next tick moves on to 2.
    frame.router->pop();
    QTRY_VERIFY(carousel->autoPlayTimer().isActive());
    QVERIFY(carousel->autoPlayTick());
    QTRY_COMPARE(carousel->position(), 2.0);
  }

  // However many cards show a cover, and however often a carousel makes its
  // cards anew, each cover address is asked for once.
  void coversAreFetchedOnce() {
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QVERIFY(waitForBody(frame, "success"));
    QList<CarouselWidget *> views;
    QTRY_VERIFY(!(views = frame.page()->findChildren<CarouselWidget *>()).isEmpty());
    for (CarouselWidget *view : views) {
      // Jumping by two pages up to two past the item count makes each carousel build its cards
      // anew several times; the short waits let each jump take effect.
      for (int page = 0; page <= view->itemCount() + 2; page += 2) {
        view->carousel()->jumpToPage(page);
        QTest::qWait(5);
      }
    }
    // Up to 20 s for every card on the page to show its cover before the request log is read.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (DocumentCard *card : frame.page()->findChildren<DocumentCard *>())
            if (!card->coverShown()) return false;
          return true;
        }(),
        20000);
    QHash<QString, int> asked;
    // The store reports requests against its route pattern; only the covers kind is counted, keyed
    // by the concrete path, and any path asked for more than once fails with that path as its
    // message.
    for (const StoreRequest &r : env_->store().requestsTo("GET", QStringLiteral("/home-images/:kind/:name")))
      if (r.path.startsWith(QStringLiteral("/home-images/covers/"))) ++asked[r.path];
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) QVERIFY2(it.value() == 1, qPrintable(it.key()));
  }

  void linksOpenTheirRoutes() {
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QVERIFY(waitForBody(frame, "success"));
    CarouselWidget *view = nullptr;
    QTRY_VERIFY((view = frame.page()->findChild<CarouselWidget *>()));
    // The first page widget of the first carousel found must be a document card.
    auto *card = qobject_cast<DocumentCard *>(view->carousel()->pageWidgets().value(0));
    QVERIFY(card);
    const QString webId = card->webId();
    // The click lands 60 px below the card's top, inside the card, and opens the document route
    // built from its web id.
    hometest::click(card, QPoint(card->width() / 2, 60));
    QTRY_COMPARE(frame.router->currentPath(), QStringLiteral("/document/") + webId);

    frame.router->pop();
    QTRY_COMPARE(frame.router->currentPath(), QStringLiteral("/dashboard"));
    QWidget *link = view->showMoreLink();
    QVERIFY(link);
    hometest::click(link, link->rect().center());
    // The show-more route expected for the first carousel view is derived from the second fixture
    // section.
    const auto expected = CarouselWidget::showMoreRoute(sections().at(1).toObject());
    QVERIFY(expected);
    QTRY_COMPARE(frame.router->currentPath(), expected->path);
    // Two history entries: the home page and the show-more route, the document route having been
    // popped.
    QCOMPARE(frame.router->history().size(), 2);
  }

  void pullToRefreshReloads() {
    Frame frame;
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QVERIFY(waitForBody(frame, "success"));
    PullToRefresh *pull = frame.home()->pullToRefresh();
    QVERIFY(pull);
    QWidget *viewport = pull->content()->viewport();
    // The pull only triggers with the content scrolled to its top.
    QCOMPARE(pull->content()->verticalScrollBar()->value(), 0);
    // The drag goes 40 px past the trigger distance so it clearly passes the threshold; one more
    // sections request than before shows the reload.
    const int before = env_->store().count("GET", kShop);
    // Pulled on the publisher strip's heading, where no card takes the press.
    hometest::drag(viewport, QPoint(viewport->width() / 2, 20), QPoint(0, PullToRefresh::triggerDistance + 40));
    QTRY_COMPARE(env_->store().count("GET", kShop), before + 1);
    QVERIFY(waitForBody(frame, "success"));
  }

  // The page goes (and then the whole frame with its holder) while the
  // replies are held; their late arrival touches nothing that is gone.
  void closedWhileTheLoadIsHeld() {
    // First part: the page is left while its load is held, and the injector's holder still reaches
    // success after the release.
    env_->store().hold("GET", kShop);
    {
      Frame frame;
      QVERIFY(frame.go(QStringLiteral("/dashboard")));
      QTRY_COMPARE(env_->store().heldCount(), 1);
      QVERIFY(frame.go(QStringLiteral("/news")));
      QTest::qWait(50);
      env_->store().releaseHeld();
      QTRY_VERIFY(std::holds_alternative<DashboardSuccessState>(frame.injector->get<DashboardCubit>()->state()));

      // Second part: the hold is set again and the whole frame, holder included, goes at the end
      // of the block while the reply is held.
      env_->store().hold("GET", kShop);
      QVERIFY(frame.go(QStringLiteral("/dashboard")));
      QTRY_COMPARE(env_->store().heldCount(), 1);
    }
    // No checks follow: the test passes if the late reply touches nothing that has been destroyed.
    env_->store().releaseHeld();
    QTest::qWait(300);
  }
};

LORVENDA_TEST(TestDashboardScreen)
#include "test_dashboard_screen.moc"
