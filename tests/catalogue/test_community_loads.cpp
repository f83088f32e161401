// The loads of the community pages against the local test store: the view
// each reply leads to and the console line it leaves, the headers sent, and
// a page closed while its load is under way.
#include "catalogue/community_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "screens/competitions/competition_detail_screen.h"
#include "screens/competitions/competitions_screen.h"
#include "screens/faq/faq_screen.h"
#include "screens/news/news_screen.h"
#include "utils/shared_preferences_manager.h"

#include <QPointer>
#include <QTest>
#include <memory>

using communitytest::ConsoleLines;
using communitytest::settledState;

namespace {
const QString kCompetition = QStringLiteral("12-مسابقه-کتاب-خوانی-بهار");

// One page of the four that load, with its holder when it owns none.
struct Page {
  // Only the questions page is given a cubit, and FAQScreen gets just a pointer to it, so the Page
  // holds it. It is declared before widget, and members are destroyed in reverse order, so the
  // screen goes first and the cubit it points to outlives it.
  std::unique_ptr<FAQCubit> faqCubit;
  // The screen itself. Resetting this pointer closes the page, which closedDuringLoad uses to drop
  // a page while its request is held.
  std::unique_ptr<QWidget> widget;
  // This reads the screen's body each time it is called rather than keeping one widget, because
  // settledState takes a callable. The lambdas in open capture the raw screen pointer, so calling
  // this after widget is reset is not valid.
  std::function<QWidget *()> body;
};

// Builds a page by name. Any name other than "competitions", "competition" and "news", "faq"
// included, gives the questions page, together with its own cubit.
Page open(const QString &screen) {
  Page p;
  if (screen == QLatin1String("competitions")) {
    auto *s = new CompetitionsScreen;
    p.body = [s] { return s->body(); };
    p.widget.reset(s);
  } else if (screen == QLatin1String("competition")) {
    auto *s = new CompetitionDetailScreen(kCompetition);
    p.body = [s] { return s->body(); };
    p.widget.reset(s);
  } else if (screen == QLatin1String("news")) {
    auto *s = new NewsScreen;
    p.body = [s] { return s->body(); };
    p.widget.reset(s);
  } else {
    p.faqCubit = std::make_unique<FAQCubit>();
    auto *s = new FAQScreen(p.faqCubit.get());
    p.body = [s] { return s->body(); };
    p.widget.reset(s);
  }
  // Every page is laid out at the same desktop size of 1280 by 800 and shown before the test reads
  // it.
  p.widget->resize(1280, 800);
  p.widget->show();
  return p;
}

// Gives the store route that each page's GET is scripted, counted and held under, with ":id"
// standing for the competition's single segment. "faq" and any unknown name fall to "/v1/faqs",
// matching the fallback in open.
QString pattern(const QString &screen) {
  if (screen == QLatin1String("competitions")) return QStringLiteral("/v1/matches");
  if (screen == QLatin1String("competition")) return QStringLiteral("/v1/web/match/:id");
  if (screen == QLatin1String("news")) return QStringLiteral("/v1/blogs");
  return QStringLiteral("/v1/faqs");
}

// Gives the console prefix each page logs under. "faq " keeps its trailing space, and both
// competition pages, like any other name, use "comp".
QString prefix(const QString &screen) {
  if (screen == QLatin1String("news")) return QStringLiteral("news");
  if (screen == QLatin1String("faq")) return QStringLiteral("faq ");
  return QStringLiteral("comp");
}
}  // namespace

// QTest runs initTestCase once, init before every test function and every data row, and
// cleanupTestCase once at the end. Each row therefore starts from the state init leaves.
class TestCommunityLoads final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    // A failure in initTestCase makes QTest skip every other slot of the class, so no test runs
    // against a broken environment.
    QVERIFY(env_->ok());
  }
  // Each row starts signed in, with no scripted replies and no recorded requests left from the row
  // before. Exact counts such as count(...) == 1 therefore see only this row's traffic.
  void init() {
    env_->reset();
    env_->signIn();
    env_->store().clearScripts();
    env_->store().clearRequests();
  }
  void cleanupTestCase() { env_.reset(); }

  // Seven rows per page, 28 in all. A 201 with well-shaped data still gives success, while a 204
  // with no body gives the error view without a console line. Only a 404, a 500, a dropped
  // connection and data of the wrong type print a line.
  void replyDecidesTheView_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("status");     // -1: the store's own reply; 0: dropped
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("printed");   // a console line with the page's prefix
    // list is the shape the three list pages want and object the shape the competition page wants.
    // The "data of the wrong type" row swaps them; for example, the competition page gets an array
    // where it reads an object.
    const QByteArray list = R"({"data":[{"web_id":"1","title":"t"}]})";
    const QByteArray object = R"({"data":{"title":"t","image":""}})";
    for (const char *s : {"competitions", "competition", "news", "faq"}) {
      const QString screen = QString::fromLatin1(s);
      const bool detail = screen == QLatin1String("competition");
      // The news page and the questions show a close icon, the others the
      // error view with its retry; both carry the state "error".
      auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(screen + QLatin1Char(' ') + QLatin1String(name))); };
      // Rows are named from the page and the case, for example "news 404". The helper captures
      // screen by reference, so it is only used within this pass of the loop.
      row("200") << screen << -1 << QByteArray() << "success" << false;
      row("201") << screen << 201 << (detail ? object : list) << "success" << false;
      row("204") << screen << 204 << QByteArray() << "error" << false;
      row("404") << screen << 404 << QByteArray(R"({"message":"Not found"})") << "error" << true;
      row("500") << screen << 500 << QByteArray() << "error" << true;
      row("dropped") << screen << 0 << QByteArray() << "error" << true;
      row("data of the wrong type") << screen << 200 << (detail ? list : object) << "error" << true;
    }
  }
  void replyDecidesTheView() {
    QFETCH(QString, screen);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, view);
    QFETCH(bool, printed);
    // A positive status scripts that status and body for the page's route. -1 scripts nothing and
    // leaves the store's own reply.
    if (status == 0)
      env_->store().drop("GET", pattern(screen));
    else if (status > 0)
      env_->store().failWith("GET", pattern(screen), status, body);
    // Created before the page opens, so any line printed during the load falls within its
    // lifetime.
    ConsoleLines console;
    Page page = open(screen);
    QCOMPARE(settledState(page.body), view);
    // The network layer sends a request again once when its connection drops.
    QVERIFY(env_->store().count("GET", pattern(screen)) == 1 || status == 0);
    QCOMPARE(console.any(prefix(screen)), printed);
  }

  // The competition pages retry from their error view; the news page and
  // the questions show only a close icon.
  void errorViewOffersRetryWhereItShould() {
    // The trailing 1 limits the 500 to one request. The retry then gets the store's own reply,
    // which is why the count reaches 2 and the view reaches "success".
    env_->store().failWith("GET", QStringLiteral("/v1/matches"), 500, {}, 1);
    CompetitionsScreen list;
    QCOMPARE(settledState([&] { return list.body(); }), QStringLiteral("error"));
    // inherits() checks the class name through the meta-object, so the settled error body must be
    // that widget class itself or one derived from it.
    QVERIFY(list.body()->inherits("AppErrorWidget"));
    // Calling getData directly plays the part of the retry. The wait then gives the body up to 10
    // s for its "state" property to read "success".
    list.cubit()->getData();
    QVERIFY(QTest::qWaitFor([&] { return list.body()->property("state") == QStringLiteral("success"); }, 10000));
    QCOMPARE(env_->store().count("GET", QStringLiteral("/v1/matches")), 2);

    // No count here, so this 500 holds for every request to the news route during the rest of the
    // test.
    env_->store().failWith("GET", QStringLiteral("/v1/blogs"), 500);
    NewsScreen news;
    QCOMPARE(settledState([&] { return news.body(); }), QStringLiteral("error"));
    QVERIFY(news.body()->findChild<QWidget *>(QStringLiteral("closeIcon")));
  }

  // Without a token, the authorization header reads "Bearer null". Only the questions page sends
  // the "lang" preference as accept-language; the other pages, and the questions page with no
  // preference, expect "*".
  void headers_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("token");
    QTest::addColumn<QString>("lang");   // the preference; empty: unset
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("language");  // "*": the neutral value of "not asked"
    // With a token, the header is "Bearer " followed by the store's demo token.
    const QByteArray bearer = "Bearer " + LocalStore::demoToken().toUtf8();
    QTest::newRow("competitions, no token") << "competitions" << false << "en" << QByteArray("Bearer null") << QByteArray("*");
    QTest::newRow("competition") << "competition" << true << "en" << bearer << QByteArray("*");
    QTest::newRow("news") << "news" << true << "en" << bearer << QByteArray("*");
    QTest::newRow("faq with lang") << "faq" << true << "en" << bearer << QByteArray("en");
    QTest::newRow("faq without lang") << "faq" << true << "" << bearer << QByteArray("*");
    QTest::newRow("faq, no token") << "faq" << false << "fa" << QByteArray("Bearer null") << QByteArray("fa");
  }
  void headers() {
    QFETCH(QString, screen);
    QFETCH(bool, token);
    QFETCH(QString, lang);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, language);
    // The token flag is set before the page opens, so the page's first and only request already
    // carries it.
    env_->setPrefs(token, true);
    // The preference is written only when the row gives one, so "faq without lang" keeps whatever
    // init left.
    if (!lang.isEmpty()) SharedPreferencesManager::instance().setString(QStringLiteral("lang"), lang);
    Page page = open(screen);
    QCOMPARE(settledState(page.body), QStringLiteral("success"));
    const QList<StoreRequest> sent = env_->store().requestsTo("GET", pattern(screen));
    // Exactly one request is expected, so the headers read are those of the page's single load.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().header("authorization"), authorization);
    QCOMPARE(sent.first().header("accept"), QByteArray("application/json"));
    QCOMPARE(sent.first().header("accept-language"), language);
  }

  // The competition's id travels as one segment, whatever it holds; "." and
  // ".." name no competition and are not sent.
  void competitionIdIsOneSegment_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("rawPath");  // empty: nothing sent
    QTest::addColumn<QString>("view");
    // QUrl::toPercentEncoding leaves only unreserved ASCII as it is, so every byte of the id's
    // non-ASCII UTF-8 appears as a %XX escape.
    const QString persian = QStringLiteral("/v1/web/match/") + QString::fromLatin1(QUrl::toPercentEncoding(kCompetition));
    QTest::newRow("persian") << kCompetition << persian << "success";
    // Encoding "/", "?" and "#" as %2F, %3F and %23 keeps the whole id one segment. The store has
    // no competition under that id, so the view is the error one.
    QTest::newRow("slash and query") << "a/b?c#d" << "/v1/web/match/a%2Fb%3Fc%23d" << "error";
    QTest::newRow("dot") << "." << QString() << "error";
    QTest::newRow("dot dot") << ".." << QString() << "error";
  }
  void competitionIdIsOneSegment() {
    QFETCH(QString, id);
    QFETCH(QString, rawPath);
    QFETCH(QString, view);
    ConsoleLines console;
    CompetitionDetailScreen screen(id);
    QCOMPARE(settledState([&] { return screen.body(); }), view);
    const QList<StoreRequest> sent = env_->store().requestsTo("GET", QStringLiteral("/v1/web/match/:id"));
    // An empty rawPath means no request was sent. Otherwise the store's decoded last segment must
    // equal the id exactly.
    if (rawPath.isEmpty()) {
      QVERIFY(sent.isEmpty());
    } else {
      QCOMPARE(sent.size(), 1);
      QCOMPARE(sent.first().rawPath, rawPath);
      QCOMPARE(sent.first().segments.last(), id);
    }
  }

  // A page closed with its load under way emits nothing and shows nothing.
  void closedDuringLoad_data() {
    QTest::addColumn<QString>("screen");
    for (const char *s : {"competitions", "competition", "news"}) QTest::newRow(s) << QString::fromLatin1(s);
  }
  void closedDuringLoad() {
    QFETCH(QString, screen);
    // hold keeps requests on this route unanswered until releaseHeld. Waiting up to 20 s for one
    // held request makes sure the load is under way before the page closes.
    env_->store().hold("GET", pattern(screen));
    auto console = std::make_unique<ConsoleLines>();
    Page page = open(screen);
    QVERIFY(QTest::qWaitFor([&] { return env_->store().heldCount() == 1; }, 20000));
    // The screen is destroyed while its reply is held, and only then released. The 200 ms wait
    // lets any late handling run, and it must print nothing under the page's prefix.
    page.widget.reset();
    env_->store().releaseHeld();
    QTest::qWait(200);
    QVERIFY(!console->any(prefix(screen)));
  }
};

LORVENDA_TEST(TestCommunityLoads)
#include "test_community_loads.moc"
