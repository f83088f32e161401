// Sign-out is final: a reply to a request begun before it, however late it
// comes, writes nothing of the account back, neither in memory nor on disk.
#include "auth_fixture.h"
#include "common/test_registry.h"
#include "screens/cart/cubit/cart_cubit.h"
#include "screens/main_view/main_view_screen.h"
#include "services/cart_service.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QTest>
#include <memory>

// Each case starts from a fresh, signed-in store, holds back one GET reply, lets one kind of asker
// send that request, signs out, and only then releases the reply; it then checks that no account
// data came back in memory or on disk.
class TestSignOut final : public QObject {
  Q_OBJECT
  std::unique_ptr<authtest::Environment> env_;

  // What the account left in the preference file, after every write has landed.
  QByteArray fileAfterFlush() {
    auto &prefs = SharedPreferencesManager::instance();
    // The flush comes before the read, so any write still queued, including one a late reply might
    // have caused, is already in the file being checked.
    QCoro::waitFor(prefs.flush());
    QFile file(prefs.filePath());
    // A missing or unreadable file gives an empty array, which contains none of the account's
    // strings.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<authtest::Environment>();
    QVERIFY(env_->ok());
  }
  void init() {
    // The reset comes before the sign-in, so each case starts signed in with only that case's
    // requests recorded.
    env_->reset();
    env_->signIn();
  }
  void cleanupTestCase() { env_.reset(); }

  void lateReplyWritesNothing_data() {
    QTest::addColumn<QString>("asker");
    QTest::addColumn<QString>("path");  // the request held across the sign-out
    QTest::newRow("the shell's account check") << "shell" << "/v1/auth/check";
    QTest::newRow("the cart page's load") << "cart page" << "/v1/auth/check";
    QTest::newRow("the cart copy") << "cart copy" << "/v1/cart";
    // This row differs from "the cart copy" only in that the CartService is destroyed after
    // sign-out and before the reply is released.
    QTest::newRow("the cart copy of a holder gone") << "gone cart copy" << "/v1/cart";
  }
  void lateReplyWritesNothing() {
    QFETCH(QString, asker);
    QFETCH(QString, path);
    env_->store().hold("GET", path, 1);

    std::unique_ptr<MainViewScreen> shell;
    // The checkAuth task is kept alive here so it can be awaited after the held reply is released.
    std::optional<QCoro::Task<QJsonValue>> check;
    std::unique_ptr<CartCubit> cartPage;
    std::unique_ptr<CartService> cartCopy;
    if (asker == QLatin1String("shell")) {
      shell = std::make_unique<MainViewScreen>();
      check.emplace(shell->checkAuth());
    } else if (asker == QLatin1String("cart page")) {
      cartPage = std::make_unique<CartCubit>();
    } else {
      cartCopy = std::make_unique<CartService>();
    }
    // Signing out before the request reaches the store would test a request begun after sign-out,
    // not one held across it.
    QTRY_COMPARE(env_->store().heldCount(), 1);

    QCoro::waitFor(AuthCubit::forgetLocalData());
    if (asker == QLatin1String("gone cart copy")) cartCopy.reset();
    // The release comes last, after the sign-out and, in the "gone" row, after the holder is
    // destroyed, so the reply arrives as late as possible.
    env_->store().releaseHeld();

    if (check) {
      // The late check must resolve to an empty array rather than to the account data in the held
      // reply.
      QCOMPARE(QCoro::waitFor(std::move(*check)), QJsonValue(QJsonArray()));
    } else if (cartPage) {
      QTRY_VERIFY(std::holds_alternative<CartErrorState>(cartPage->state()));
    } else if (cartCopy) {
      QCoro::waitFor(cartCopy->whenSynced());
      // Once syncing has finished, the copy must still report that it has fetched nothing.
      QVERIFY(!cartCopy->fetched());
    }
    // Every reply of the case has landed, the holders' own ones included.
    testenv::settleNetwork();

    const auto &prefs = SharedPreferencesManager::instance();
    for (const char *key : {"token", "user", "cart"}) QVERIFY2(!prefs.contains(QLatin1String(key)), key);
    const QByteArray file = fileAfterFlush();
    // The store's own record of the user supplies the exact name and phone strings, and the
    // preference file must contain neither of them as UTF-8 bytes.
    const QJsonObject user = env_->store().state(QStringLiteral("user")).toObject();
    for (const char *key : {"name", "phone"})
      QVERIFY2(!file.contains(user.value(QLatin1String(key)).toString().toUtf8()), key);
  }
};

LORVENDA_TEST(TestSignOut)
#include "test_sign_out.moc"
