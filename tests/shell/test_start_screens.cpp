#include "common/test_registry.h"
#include "core/app_scope.h"
#include "my_app.h"
#include "screens/auth/initial_screen.h"
#include "screens/auth/welcome_screen.h"
#include "shell_fixture.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/responsive.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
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
    MyApp app(startFactories());
    // The first route is the start screen, whatever the preferences hold.
    QCOMPARE(app.router()->currentPath(), QString::fromLatin1(MyApp::initialRoute));
    app.resize(1280, 800);
    app.show();
    QTRY_COMPARE(app.router()->currentPath(), lands);
    QCOMPARE(app.router()->history(), QStringList{lands});
  }

  void startDecidesOnce() {
    shelltest::Frame f(startFactories());
    QVERIFY(f.go(QStringLiteral("/initialRoute")));
    QPointer<InitialScreen> initial = qobject_cast<InitialScreen *>(f.page());
    QVERIFY(initial);
    QTRY_COMPARE(f.router->currentPath(), QStringLiteral("/welcome"));
    // It took itself off the stack.
    QTRY_VERIFY(!initial);
    // Resizing afterwards decides nothing again.
    f.view->resize(700, 800);
    QTest::qWait(50);
    QCOMPARE(f.history(), QStringList{QStringLiteral("/welcome")});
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

LORVENDA_TEST(TestStartScreens)
#include "test_start_screens.moc"
