#include "common/fake_keyring.h"
#include "common/test_registry.h"
#include "core/app_scope.h"
#include "core/fonts.h"
#include "core/router.h"
#include "core/router_view.h"
#include "core/token_store.h"
#include "my_app.h"
#include "screens/auth/initial_screen.h"
#include "screens/auth/welcome_screen.h"
#include "screens/sample_viewer/sample_text_screen.h"
#include "services/book_database.h"
#include "shell_fixture.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/responsive.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPointer>
#include <QTemporaryDir>

#include <QGuiApplication>
#include <QTest>

namespace {
// The recorded table with the real start and welcome screens.
ScreenFactories startFactories() {
  ScreenFactories f = shelltest::recordingFactories();
  f.initial = [] { return static_cast<QWidget *>(new InitialScreen); };
  f.welcome = [] { return static_cast<QWidget *>(new WelcomeScreen); };
  return f;
}

// Counts the paints of the start screen and of anything inside the first
// screen (a screen covered by its children gets no paint of its own).
// Also notes which faces were registered when the first screen was drawn.
class Paints final : public QObject {
public:
  int start = 0;
  int first = 0;
  bool danaAtFirst = false;
  QStringList fallbacksAtFirst;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Paint) return false;
    for (QObject *o = watched; o; o = o->parent()) {
      if (o->objectName() == QLatin1String("initialScreen")) ++start;
      if (o->objectName() == QLatin1String("welcomeScreen") || o->objectName() == QLatin1String("mainViewScreen")) {
        if (first++ == 0) {
          danaAtFirst = fonts::family(QStringLiteral("dana")) != QLatin1String("dana");
          fallbacksAtFirst = fonts::fallbacks();
        }
        break;
      }
    }
    return false;
  }
};

// Qt keeps substitutes in lower case.
QStringList lower(QStringList names) {
  for (QString &n : names) n = n.toLower();
  return names;
}

// A keyring in memory that notes how many frames of the first screen were
// drawn when it was first asked.
class WatchedKeyring final : public TokenStore::Backend {
public:
  explicit WatchedKeyring(const Paints &paints) : paints_(paints) {}
  FakeKeyring inner;
  int framesAtFirstRead = -1;
  QCoro::Task<TokenStore::ReadResult> read(QString key) override {
    if (framesAtFirstRead < 0) framesAtFirstRead = paints_.first;
    return inner.read(std::move(key));
  }
  QCoro::Task<TokenStore::Result> write(QString key, QString text) override {
    return inner.write(std::move(key), std::move(text));
  }
  QCoro::Task<TokenStore::Result> remove(QString key) override { return inner.remove(std::move(key)); }

private:
  const Paints &paints_;
};
}  // namespace

class TestStartScreens : public QObject {
  Q_OBJECT
  std::unique_ptr<shelltest::Environment> env_;

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<shelltest::Environment>();
    QVERIFY(env_->ok());
  }
  void init() { env_->reset(); }

  void startRoute_data() {
    QTest::addColumn<bool>("token");
    QTest::addColumn<bool>("user");
    QTest::addColumn<QString>("lands");
    QTest::newRow("signed in") << true << true << QStringLiteral("/dashboard");
    QTest::newRow("token without user") << true << false << QStringLiteral("/welcome");
    QTest::newRow("user without token") << false << true << QStringLiteral("/welcome");
    QTest::newRow("nothing stored") << false << false << QStringLiteral("/welcome");
  }
  void startRoute() {
    QFETCH(bool, token);
    QFETCH(bool, user);
    QFETCH(QString, lands);
    env_->setPrefs(token, user);
    ScreenFactories factories = startFactories();
    QStringList built;
    factories.initial = [&built] {
      built << QStringLiteral("initial");
      return static_cast<QWidget *>(new InitialScreen);
    };
    MyApp app(factories);
    // The first route is the start screen, whatever the preferences hold; it
    // decides as it is made, so its choice is there before any frame.
    QCOMPARE(built, QStringList{QStringLiteral("initial")});
    QCOMPARE(app.router()->currentPath(), lands);
    QCOMPARE(app.router()->history(), QStringList{lands});
    // Shown where it stays: nothing was drawn for it to slide in over.
    app.resize(1280, 800);
    app.show();
    QWidget *page = app.view()->currentPage();
    QVERIFY(page && page->isVisible());
    QCOMPARE(page->geometry(), app.view()->rect());
  }

  void startDecidesOnce() {
    shelltest::Frame f(startFactories());
    QPointer<InitialScreen> initial;
    QObject::connect(f.router.get(), &Router::changed, f.router.get(), [&] {
      if (!initial) initial = f.view->findChild<InitialScreen *>();
    });
    QVERIFY(f.go(QStringLiteral("/initialRoute")));
    QVERIFY(initial && initial->decided());
    QCOMPARE(f.router->currentPath(), QStringLiteral("/welcome"));
    // It took itself off the stack.
    QTRY_VERIFY(!initial);
    // Resizing afterwards decides nothing again.
    f.view->resize(700, 800);
    QTest::qWait(50);
    QCOMPARE(f.history(), QStringList{QStringLiteral("/welcome")});
  }

  // The application's own start, in a process of its own (the fonts and the
  // book database belong to the process), as the table names it.
  void realStart_data() {
    QTest::addColumn<QString>("scenario");
    QTest::newRow("signed out") << QStringLiteral("signed out");
    QTest::newRow("signed in") << QStringLiteral("signed in");
    QTest::newRow("signed in, token in the keyring") << QStringLiteral("keyring");
    QTest::newRow("russian") << QStringLiteral("russian");
    QTest::newRow("database cannot open") << QStringLiteral("broken database");
  }
  void realStart() {
    QFETCH(QString, scenario);
    QTemporaryDir data;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LORVENDA_TEST_CLASS"), QStringLiteral("StartChild"));
    env.insert(QStringLiteral("LORVENDA_START_CHILD"), scenario);
    env.insert(QStringLiteral("LORVENDA_DATA_DIR"), data.path());
    env.insert(QStringLiteral("LORVENDA_API_BASE"), QStringLiteral("http://127.0.0.1:9"));  // refuses at once
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray out = child.readAll();
    QVERIFY2(child.exitCode() == 0, out.constData());
  }

  void welcomeButtonPushesLogin() {
    shelltest::Frame f(startFactories());
    QVERIFY(f.go(QStringLiteral("/welcome")));
    auto *welcome = qobject_cast<WelcomeScreen *>(f.page());
    QVERIFY(welcome);
    auto *area = welcome->findChild<WelcomeArea *>();
    QTRY_VERIFY(area && area->startButton()->isVisible());
    QWidget *start = area->startButton();
    QTest::mouseClick(start, Qt::LeftButton, {}, start->rect().center());
    QTRY_COMPARE(f.history(), (QStringList{QStringLiteral("/welcome"), QStringLiteral("/login")}));
    // A click on the square's corner, outside the circle, does nothing.
    QVERIFY(f.go(QStringLiteral("/welcome")));
    welcome = qobject_cast<WelcomeScreen *>(f.page());
    area = welcome->findChild<WelcomeArea *>();
    QTRY_VERIFY(area && area->startButton()->isVisible());
    QTest::mouseClick(area->startButton(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::qWait(50);
    QCOMPARE(f.history(), QStringList{QStringLiteral("/welcome")});
  }

  // Without a mouse: Tab reaches the start button (a click does not take
  // the keyboard), and Enter or Space starts.
  void welcomeButtonByKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  void welcomeButtonByKeyboard() {
    QFETCH(int, key);
    shelltest::Frame f(startFactories());
    QVERIFY(f.go(QStringLiteral("/welcome")));
    auto *area = f.page()->findChild<WelcomeArea *>();
    QTRY_VERIFY(area && area->startButton()->isVisible());
    QWidget *start = area->startButton();
    start->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(start->window()));
    QTest::keyClick(start->window(), Qt::Key_Tab);
    QTRY_VERIFY(start->hasFocus());
    QTest::keyClick(start, Qt::Key(key));
    QTRY_COMPARE(f.history(), (QStringList{QStringLiteral("/welcome"), QStringLiteral("/login")}));
  }

  // A store that exists but cannot be read stops the start with a message,
  // before anything could overwrite it.
  void unreadablePreferencesStopTheStart() {
    QTemporaryDir data;
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("preferences.json")));
    const QByteArray before = qgetenv("LORVENDA_DATA_DIR");
    qputenv("LORVENDA_DATA_DIR", data.path().toUtf8());
    SharedPreferencesManager::instance().resetForTests();
    AppWindow window;
    window.show();
    QCoro::waitFor(window.start());
    qputenv("LORVENDA_DATA_DIR", before);
    QVERIFY(window.failed());
    QVERIFY2(window.failure().contains(QStringLiteral("preferences")), qPrintable(window.failure()));
    QVERIFY(!window.root());
    auto *message = window.findChild<QLabel *>(QStringLiteral("startupErrorMessage"));
    QVERIFY(message && message->isVisible());
    QVERIFY(QFileInfo(data.path() + QStringLiteral("/preferences.json")).isDir());
    QCOMPARE(window.minimumSize(), QSize(1280, 720));
    QCOMPARE(window.windowTitle(), QStringLiteral("Lorvenda 7.0"));
  }

  // The application is called Lorvenda; its window keeps its versioned title.
  void applicationIsNamedLorvenda() {
    AppWindow::configureApplication();
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Lorvenda"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Lorvenda"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("7.0"));
    AppWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Lorvenda 7.0"));
  }

  void welcomeLayoutFollowsWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::newRow("desktop") << 1280 << true;
    QTest::newRow("tablet") << 900 << true;
    QTest::newRow("exactly 650") << 650 << true;
    QTest::newRow("mobile") << 649 << false;
  }
  void welcomeLayoutFollowsWidth() {
    QFETCH(int, width);
    QFETCH(bool, wide);
    WelcomeScreen w;
    w.resize(width, 800);
    w.show();
    QTRY_VERIFY(w.responsive()->currentWidget());
    QCOMPARE(w.findChild<WelcomeArea *>() != nullptr, wide);
    if (!wide) return;
    // Nothing of the card or the button leaves the screen.
    auto *area = w.findChild<WelcomeArea *>();
    const QRect onScreen = w.rect();
    QTRY_VERIFY(area->startButton()->width() > 0);
    const QRect button(area->startButton()->mapTo(&w, QPoint()), area->startButton()->size());
    QVERIFY2(onScreen.contains(button), qPrintable(QStringLiteral("button at %1,%2 %3x%4").arg(button.x()).arg(button.y()).arg(button.width()).arg(button.height())));
  }
};

// The child of TestStartScreens::realStart: starts as main does.
class StartChild : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void run() {
    const QString scenario = qEnvironmentVariable("LORVENDA_START_CHILD");
    if (scenario.isEmpty()) QSKIP("runs only as the child of TestStartScreens::realStart");
    const QDir data(qEnvironmentVariable("LORVENDA_DATA_DIR"));
    if (scenario == QLatin1String("broken database")) QVERIFY(data.mkpath(QStringLiteral("lorvenda.db")));
    const bool keyring = scenario == QLatin1String("keyring");
    const bool signedIn = scenario == QLatin1String("signed in") || keyring;
    Paints paints;
    auto watched = std::make_shared<WatchedKeyring>(paints);
    TokenStore::setBackend(watched);
    QJsonObject stored;
    if (signedIn) {
      const QJsonObject user{{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("name"), QStringLiteral("x")}};
      stored.insert(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(user).toJson()));
      if (keyring) watched->inner.entries.insert(TokenStore::entryKey(data.path()), QStringLiteral("start-token"));
      else stored.insert(QStringLiteral("token"), QStringLiteral("start-token"));
    }
    if (scenario == QLatin1String("russian")) stored.insert(QStringLiteral("locale"), QStringLiteral("ru_RU"));
    QFile prefs(data.filePath(QStringLiteral("preferences.json")));
    QVERIFY(prefs.open(QIODevice::WriteOnly));
    prefs.write(QJsonDocument(stored).toJson());
    prefs.close();
    qApp->installEventFilter(&paints);
    AppWindow window;
    window.launch();

    if (scenario == QLatin1String("broken database")) {
      // The store opens after the first screen is up; its failure takes the
      // screens away and says why.
      QTRY_VERIFY_WITH_TIMEOUT(window.failed(), 30000);
      QVERIFY2(window.failure().contains(QStringLiteral("database")), qPrintable(window.failure()));
      QVERIFY(!window.root());
      QTRY_VERIFY(!window.findChild<MyApp *>());
      auto *message = window.findChild<QLabel *>(QStringLiteral("startupErrorMessage"));
      QVERIFY(message && message->isVisible());
      return;
    }

    QTRY_VERIFY_WITH_TIMEOUT(paints.first > 0, 30000);
    QVERIFY(window.root());
    QCOMPARE(window.root()->router()->currentPath(), signedIn ? QStringLiteral("/dashboard") : QStringLiteral("/welcome"));
    // The first frame is the chosen screen's, in its place: the start screen
    // is never drawn.
    QCOMPARE(paints.start, 0);
    // The keyring is asked before the first frame only when the choice of
    // screen depends on it; otherwise once that frame is out.
    QTRY_VERIFY(watched->framesAtFirstRead >= 0);
    if (keyring) QCOMPARE(watched->framesAtFirstRead, 0);
    else QVERIFY(watched->framesAtFirstRead > 0);
    // The first frame had the faces it draws with and the fallback of its
    // language's script; the other interface faces follow it, and every
    // fallback then backs the families registered before it.
    QVERIFY(!paints.danaAtFirst);
    QCOMPARE(paints.fallbacksAtFirst.size(), scenario == QLatin1String("russian") ? 1 : 0);
    QTRY_VERIFY(fonts::family(QStringLiteral("dana")) != QLatin1String("dana"));
    QCOMPARE(fonts::fallbacks().size(), 2);
    for (const QString &logical : {QStringLiteral("sans"), QStringLiteral("yekan"), QStringLiteral("dana")}) {
      QCOMPARE(lower(QFont::substitutes(fonts::family(logical))), lower(fonts::fallbacks()));
      QCOMPARE(lower(QFont::substitutes(logical)), lower(QStringList{fonts::family(logical)} + fonts::fallbacks()));
    }
    QCOMPARE(window.root()->view()->currentPage()->geometry(), window.root()->view()->rect());
    QTRY_VERIFY_WITH_TIMEOUT(BookDatabase::existingInstance() && BookDatabase::existingInstance()->isOpen(), 30000);
    QVERIFY(!window.failed());

    // The interface faces came with the start; the book faces come with the
    // first reader.
    QVERIFY(fonts::family(QStringLiteral("sans")) != QLatin1String("sans"));
    QCOMPARE(fonts::family(QStringLiteral("zar")), QStringLiteral("zar"));
    {
      SampleTextScreen reader(QStringLiteral("1"), QVariantMap(), BookDatabase::existingInstance());
      QVERIFY(fonts::family(QStringLiteral("zar")) != QLatin1String("zar"));
    }
    QCOMPARE(lower(QFont::substitutes(fonts::family(QStringLiteral("zar")))), lower(fonts::fallbacks()));
    qApp->removeEventFilter(&paints);
    TokenStore::setBackend(nullptr);
  }
};

LORVENDA_TEST(TestStartScreens)
LORVENDA_TEST(StartChild)
#include "test_start_screens.moc"
