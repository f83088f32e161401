// The whole road with the real route table and screens: the welcome page
// leads to the login page, the demo account signs in by password and lands
// on the home route in the shell; the user menu's sign-out returns to
// "/login" with nothing of the account left.
#include "auth_fixture.h"
#include "common/test_registry.h"
#include "core/router_view.h"
#include "my_app.h"
#include "screens/auth/auth_widgets.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/login_view.h"
#include "screens/auth/welcome_screen.h"
#include "screens/main_view/main_view_screen.h"
#include "screens/main_view/shell_header.h"
#include "services/auth_service.h"
#include "services/book_database.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

class TestSignInFlow final : public QObject {
  Q_OBJECT
  std::unique_ptr<authtest::Environment> env_;

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<authtest::Environment>();
    QVERIFY(env_->ok());
  }
  void init() { env_->reset(); }
  void cleanupTestCase() { env_.reset(); }

  void welcomeToHomeAndBack() {
    MyApp app;
    app.resize(1280, 800);
    app.show();
    QTRY_COMPARE(app.router()->currentPath(), QStringLiteral("/welcome"));
    auto *area = app.findChild<WelcomeArea *>();
    QTRY_VERIFY(area && area->startButton()->isVisible());
    QTest::mouseClick(area->startButton(), Qt::LeftButton, {}, area->startButton()->rect().center());
    QTRY_COMPARE(app.router()->currentPath(), QStringLiteral("/login"));
    LoginScreen *login = nullptr;
    QTRY_VERIFY((login = qobject_cast<LoginScreen *>(app.view()->currentPage())) && login->view());

    login->toggleMode_();
    QTest::keyClicks(login->view()->usernameField->lineEdit(), QStringLiteral("demo"));
    QTest::keyClicks(login->view()->passwordField->lineEdit(), QStringLiteral("demo1234"));
    settle();
    env_->store().clearRequests();
    QTest::keyClick(login->view()->passwordField->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(app.router()->history(), QStringList{QStringLiteral("/dashboard")});
    QTRY_VERIFY(MainViewScreen::globalKey && MainViewScreen::globalKey->isVisible());
    QVERIFY(AuthService::isLoggedInNow());
    // The road from the sign-in to the home page asks the service for each
    // thing once: the token, the cart, the home sections, ...
    settle();
    QHash<QString, int> asked;
    for (const StoreRequest &r : env_->store().requests())
      if (r.path.startsWith(QLatin1String("/v1/")) || r.path.startsWith(QLatin1String("/v2/")))
        ++asked[QString::fromLatin1(r.method + ' ' + r.target)];
    QVERIFY(asked.contains(QStringLiteral("POST /v1/oauth/token")));
    QVERIFY(asked.contains(QStringLiteral("GET /v1/cart")));
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) QVERIFY2(it.value() == 1, qPrintable(it.key() + QStringLiteral(" x%1").arg(it.value())));

    BookDatabase *db = QCoro::waitFor(BookDatabase::getInstance());
    QVERIFY(QCoro::waitFor(db->insertBook(QStringLiteral("101"), QStringLiteral("b"), QStringLiteral("101"))).ok());
    auto *menu = app.findChild<UserMenu *>();
    QTRY_VERIFY(menu && menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton);
    QTRY_VERIFY(menu->menu() && menu->menu()->isVisible());
    auto *signOut = menu->menu()->findChild<QWidget *>(QStringLiteral("userMenuEntry6"));
    QVERIFY(signOut);
    QTest::mouseClick(signOut, Qt::LeftButton);
    QTRY_COMPARE(app.router()->history(), QStringList{QStringLiteral("/login")});
    QTRY_VERIFY(qobject_cast<LoginScreen *>(app.view()->currentPage()));
    auto &prefs = SharedPreferencesManager::instance();
    for (const char *key : {"token", "user", "cart", "favorites", "locale"}) QVERIFY2(!prefs.contains(QLatin1String(key)), key);
    QTRY_VERIFY(!QCoro::waitFor(db->getBooks()).value().has_value());
    // The shell's own requests (cart, update check, favourites) end before
    // the test does, however slowly a loaded machine answers.
    settle();
  }

private:
  // Until the store has seen no new request for a while.
  void settle() {
    for (qsizetype seen = -1; seen != env_->store().requests().size();) {
      seen = env_->store().requests().size();
      QTest::qWait(300);
    }
  }
};

LORVENDA_TEST(TestSignInFlow)
#include "test_sign_in_flow.moc"
