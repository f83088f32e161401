/*
 * Tests the main view's update check against a fake store that answers the version endpoint. The
 * tests cover comparing version strings, reading the reply, showing the update dialog at most once
 * per preference store, the dialog's buttons and link rule, and the prompt bar the shell shows.
 * Each test starts from a reset environment. reply() must route the endpoint to a fixed status and
 * body before fetchLatest or checkUpdate is awaited. The application version is forced to 7.0.1
 * for the whole class, so every comparison made inside the check is against 7.0.1.
 */
#include "common/test_registry.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "screens/main_view/main_view_screen.h"
#include "screens/main_view/update_check.h"
#include "shell_fixture.h"
#include "utils/shared_preferences_manager.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {
// Shorthand for the shared preferences singleton, where the dialog's shown mark is read and
// written.
SharedPreferencesManager &prefs() { return SharedPreferencesManager::instance(); }

// Wraps the fields in {"data":{...}}; an Undefined argument leaves its key out, so a test can tell
// an absent field from one of the wrong type. For example, versionBody("7.1", link, Undefined)
// yields data with only version and app_link, which is the "flag absent" row.
QByteArray versionBody(const QJsonValue &version, const QJsonValue &link, const QJsonValue &force) {
  QJsonObject data;
  if (!version.isUndefined()) data.insert(QStringLiteral("version"), version);
  if (!link.isUndefined()) data.insert(QStringLiteral("app_link"), link);
  if (!force.isUndefined()) data.insert(QStringLiteral("force_update"), force);
  return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson();
}

// Returns the top dialog of the overlay that w belongs to, or null when there is no overlay, so a
// test can ask whether a dialog is open without first checking for an overlay.
OverlayHandle *openDialog(QWidget *w) {
  Overlay *o = Overlay::of(w);
  return o ? o->topDialog() : nullptr;
}
}  // namespace

class TestUpdateCheck : public QObject {
  Q_OBJECT
  std::unique_ptr<shelltest::Environment> env_;
  // The version in force before initTestCase overrode it; cleanupTestCase restores it so later
  // test classes in the same process see their own version.
  QString installed_;

  // Replaces the handler for the version endpoint; body is captured by value because the handler
  // outlives this call, and status lets a test answer with 204 or 500.
  void reply(int status, const QByteArray &body) {
    env_->store().route("GET", QStringLiteral("/v1/settings/app/version/2"),
                        [=](const StoreRequest &) { return StoreReply::bytes(body, "application/json", status); });
  }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<shelltest::Environment>();
    QVERIFY(env_->ok());
    installed_ = QCoreApplication::applicationVersion();
    // Every installed-version comparison below is against this value; for example,
    // dialogAtMostOnce's "same" row passes 7.0.1 and expects no dialog.
    QCoreApplication::setApplicationVersion(QStringLiteral("7.0.1"));
  }
  void cleanupTestCase() { QCoreApplication::setApplicationVersion(installed_); }
  void init() { env_->reset(); }

  void versionComparison_data() {
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("latest");
    // The column maps onto the optional<bool> result: -1 expects no value, 1 expects true, 0
    // expects false.
    QTest::addColumn<int>("older");  // 1 older, 0 not, -1 undecided
    // The rows set the rule: parts are compared as numbers from left to right, only as far as the
    // installed version has parts. A latest with fewer parts is undecided. A non-numeric part is
    // undecided unless an earlier part already decided, as 8 against 7 does in "8.x".
    QTest::newRow("7.0.1 < 7.0.2") << QStringLiteral("7.0.1") << QStringLiteral("7.0.2") << 1;
    QTest::newRow("7.0.1 < 7.1") << QStringLiteral("7.0.1") << QStringLiteral("7.1") << 1;
    QTest::newRow("7.0.1 < 8") << QStringLiteral("7.0.1") << QStringLiteral("8") << 1;
    QTest::newRow("equal") << QStringLiteral("7.0.1") << QStringLiteral("7.0.1") << 0;
    QTest::newRow("7.0.1 vs 7.0.0.9") << QStringLiteral("7.0.1") << QStringLiteral("7.0.0.9") << 0;
    QTest::newRow("7.0.1 vs 6.9.9") << QStringLiteral("7.0.1") << QStringLiteral("6.9.9") << 0;
    QTest::newRow("7.0 vs 7.0.1: third part ignored") << QStringLiteral("7.0") << QStringLiteral("7.0.1") << 0;
    QTest::newRow("7.0.1 vs 7.0: runs out") << QStringLiteral("7.0.1") << QStringLiteral("7.0") << -1;
    QTest::newRow("numbers, not text") << QStringLiteral("7.9") << QStringLiteral("7.10") << 1;
    QTest::newRow("not a number in latest") << QStringLiteral("7.0.1") << QStringLiteral("7.x.2") << -1;
    QTest::newRow("not a number in installed") << QStringLiteral("7.beta") << QStringLiteral("7.1") << -1;
    QTest::newRow("decided before the bad part") << QStringLiteral("7.0.1") << QStringLiteral("8.x") << 1;
    QTest::newRow("empty latest") << QStringLiteral("7.0.1") << QStringLiteral("") << -1;
    // A leading sign does not count as a number here, even though a lenient integer parse would
    // read +1 as 1.
    QTest::newRow("signed part") << QStringLiteral("7.0.1") << QStringLiteral("7.+1") << -1;
  }
  void versionComparison() {
    QFETCH(QString, installed);
    QFETCH(QString, latest);
    QFETCH(int, older);
    const auto r = UpdateCheck::isVersionLessThan(installed, latest);
    QCOMPARE(r.has_value(), older >= 0);
    if (r) QCOMPARE(*r, older == 1);
  }

  void versionReply_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<bool>("mandatory");
    // Passed as a field value so versionBody omits that key.
    const QJsonValue none = QJsonValue::Undefined;
    const QString link = QStringLiteral("https://example.org/download");
    // Usable needs a 200 or 201 with a string version and a link. Only the number 1 in
    // force_update makes the update mandatory; the text "1" and an absent flag both read as
    // optional, and a numeric version is rejected.
    QTest::newRow("optional") << 200 << versionBody(QStringLiteral("7.1"), link, 0) << true << false;
    QTest::newRow("201") << 201 << versionBody(QStringLiteral("7.1"), link, 0) << true << false;
    QTest::newRow("mandatory") << 200 << versionBody(QStringLiteral("7.1"), link, 1) << true << true;
    QTest::newRow("flag absent") << 200 << versionBody(QStringLiteral("7.1"), link, none) << true << false;
    QTest::newRow("flag as text") << 200 << versionBody(QStringLiteral("7.1"), link, QStringLiteral("1")) << true << false;
    QTest::newRow("no link") << 200 << versionBody(QStringLiteral("7.1"), none, 1) << false << false;
    QTest::newRow("numeric version") << 200 << versionBody(7.1, link, 1) << false << false;
    QTest::newRow("204") << 204 << QByteArray() << false << false;
    QTest::newRow("no data") << 200 << QByteArray("{}") << false << false;
    QTest::newRow("malformed") << 200 << QByteArray("{\"data\":") << false << false;
    QTest::newRow("500") << 500 << versionBody(QStringLiteral("7.1"), link, 1) << false << false;
  }
  void versionReply() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, usable);
    QFETCH(bool, mandatory);
    reply(status, body);
    // Clearing first means the count below sees only fetchLatest's request, which must be exactly
    // one and carry no authorization header.
    env_->store().clearRequests();
    const auto latest = QCoro::waitFor(UpdateCheck::fetchLatest());
    QCOMPARE(latest.has_value(), usable);
    if (latest) QCOMPARE(latest->forceUpdate, mandatory);
    const auto sent = env_->store().requestsTo("GET", QStringLiteral("/v1/settings/app/version/2"));
    QCOMPARE(sent.size(), 1);
    QVERIFY(!sent.first().hasHeader("authorization"));
  }

  // Once per preference store; a version that cannot be compared leaves the
  // mark unset so the next check tries again.
  void dialogAtMostOnce_data() {
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("shown");
    QTest::newRow("newer") << QStringLiteral("7.0.2") << true;
    QTest::newRow("same") << QStringLiteral("7.0.1") << false;
    QTest::newRow("shorter") << QStringLiteral("7.0") << false;
    QTest::newRow("not a number") << QStringLiteral("seven") << false;
  }
  void dialogAtMostOnce() {
    QFETCH(QString, latest);
    QFETCH(bool, shown);
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Each row first checks against its own latest version, then against "9", which is newer than
    // 7.0.1. The second call shows a dialog only if the first left the mark unset. For example,
    // "seven" shows nothing, leaves the mark unset, and then "9" shows.
    OverlayHandle *first = UpdateCheck::checkForUpdate(&window, QStringLiteral("https://example.org/d"), false, latest);
    QCOMPARE(first != nullptr, shown);
    QCOMPARE(prefs().getBool(QString::fromLatin1(UpdateCheck::shownKey)).value_or(false), shown);
    QCOMPARE(UpdateCheck::checkForUpdate(&window, QStringLiteral("https://example.org/d"), false, QStringLiteral("9")) != nullptr,
             !shown);
  }

  void dialogButtons_data() {
    QTest::addColumn<bool>("mandatory");
    QTest::newRow("optional") << false;
    QTest::newRow("mandatory") << true;
  }
  void dialogButtons() {
    QFETCH(bool, mandatory);
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Held in a QPointer so it becomes null if the dialog is deleted, which the Esc check relies
    // on. The link is plain http, so updateOpen must refuse to open it.
    QPointer<OverlayHandle> h = UpdateCheck::showUpdateDialog(&window, QStringLiteral("http://127.0.0.1:9/d"), mandatory);
    QVERIFY(h);
    QWidget *panel = h->panel();
    QCOMPARE(panel->findChild<QPushButton *>(QStringLiteral("updateLater")) != nullptr, !mandatory);
    QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("updateMessage"))->text(),
             mandatory ? loc::t("new_version_force_update_msg") : loc::t("new_version_update_msg"));
    // The exit button appears only after a failed attempt to open the link, so none exists yet.
    QVERIFY(!panel->findChild<QPushButton *>(QStringLiteral("updateExit")));
    // "update" leaves the dialog open and opens nothing that is not https;
    // it says so, and a mandatory update then offers to end the application.
    Router router;
    // The test expects the exit button to lead to this route, which is the only one defined.
    Route exitRoute;
    exitRoute.path = QStringLiteral("/exit");
    exitRoute.builder = [](const RouteContext &) { return new QWidget; };
    router.setRoutes({exitRoute});
    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("updateOpen")), Qt::LeftButton);
    QVERIFY(h && h->isOpen());
    Overlay *overlay = Overlay::of(&window);
    QVERIFY(overlay->hasNotice());
    QCOMPARE(overlay->currentNoticeText(), loc::t("update_link_not_opened"));
    auto *exit = panel->findChild<QPushButton *>(QStringLiteral("updateExit"));
    QCOMPARE(exit != nullptr, mandatory);
    // Esc closes only an optional update.
    QTest::keyClick(panel, Qt::Key_Escape);
    // An optional dialog counts as closed whether it was deleted or only hidden; a mandatory one
    // must stay open.
    QTRY_COMPARE(h.isNull() || !h->isOpen(), !mandatory);
    if (!mandatory) return;
    QVERIFY(h->isOpen());
    QVERIFY(exit->isVisible());
    // A second failed try adds no second button.
    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("updateOpen")), Qt::LeftButton);
    // Only one exit button may exist however many attempts fail.
    QCOMPARE(panel->findChildren<QPushButton *>(QStringLiteral("updateExit")).size(), 1);
    QTest::mouseClick(exit, Qt::LeftButton);
    QTRY_COMPARE(router.currentPath(), QStringLiteral("/exit"));
  }

  void onlyHttpsDownloadPagesOpen_data() {
    QTest::addColumn<QString>("link");
    QTest::newRow("plain http") << QStringLiteral("http://example.org/app.exe");
    QTest::newRow("file") << QStringLiteral("file:///tmp/app.sh");
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)");
    // The scheme alone is not enough: https with an empty host is refused too.
    QTest::newRow("no host") << QStringLiteral("https:///x");
    QTest::newRow("not an address") << QStringLiteral("download now");
    QTest::newRow("empty") << QString();
  }
  void onlyHttpsDownloadPagesOpen() {
    QFETCH(QString, link);
    QVERIFY(!UpdateCheck::openDownloadPage(link));
  }

  void startCheckShowsNothingForOlderOrFailed_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("dialog");
    // Against 7.0.1, only 7.2 is newer. A 500 makes the fetch fail, so nothing shows. QTRY allows
    // the dialog to appear after checkUpdate returns.
    QTest::newRow("newer offered") << 200 << QStringLiteral("7.2") << true;
    QTest::newRow("older offered") << 200 << QStringLiteral("7.0.0") << false;
    QTest::newRow("service fails") << 500 << QStringLiteral("7.2") << false;
  }
  void startCheckShowsNothingForOlderOrFailed() {
    QFETCH(int, status);
    QFETCH(QString, version);
    QFETCH(bool, dialog);
    reply(status, versionBody(version, QStringLiteral("https://example.org/d"), 0));
    MainViewScreen shell;
    shell.resize(1280, 800);
    shell.show();
    QCoro::waitFor(shell.checkUpdate());
    QTRY_COMPARE(openDialog(&shell) != nullptr, dialog);
  }

  // The prompt: one at a time; "yes" with no usable answer says the version
  // is the latest; a closed prompt can show again.
  void updatePrompt() {
    // A failing service means "yes" gets no usable answer, which is what makes the bar say the
    // version is the latest.
    reply(500, "{}");
    MainViewScreen shell;
    shell.resize(1280, 800);
    shell.show();
    QCoro::waitFor(shell.checkUpdate());
    Overlay *overlay = Overlay::of(&shell);
    shell.updateModal();
    QVERIFY(shell.updatePromptShown());
    QTRY_VERIFY(overlay->currentNoticeBar());
    const int first = overlay->currentNoticeId();
    // A second request while the bar is up neither queues another notice nor replaces the current
    // one, so the id stays the same.
    shell.updateModal();
    QCOMPARE(overlay->queuedNoticeCount(), 0);
    QCOMPARE(overlay->currentNoticeId(), first);

    auto *yes = overlay->currentNoticeBar()->findChild<QPushButton *>(QStringLiteral("updatePromptYes"));
    QVERIFY(yes);
    QTest::mouseClick(yes, Qt::LeftButton);
    QTRY_VERIFY(overlay->currentNoticeBar() &&
                overlay->currentNoticeBar()->findChild<QLabel *>(QStringLiteral("updatePromptText")) &&
                overlay->currentNoticeBar()->findChild<QLabel *>(QStringLiteral("updatePromptText"))->text() ==
                    loc::t("you_are_using_the_latest_version"));
    // After "yes" the prompt no longer counts as shown; removing the bar lets the next updateModal
    // start fresh.
    QVERIFY(!shell.updatePromptShown());
    overlay->removeCurrentNotice();

    shell.updateModal();
    QTRY_VERIFY(overlay->currentNoticeBar());
    auto *no = overlay->currentNoticeBar()->findChild<QPushButton *>(QStringLiteral("updatePromptNo"));
    QVERIFY(no);
    QTest::mouseClick(no, Qt::LeftButton);
    QTRY_VERIFY(!shell.updatePromptShown());
    // Dismissing with "no" also clears the shown state, so the prompt can appear again.
    shell.updateModal();
    QVERIFY(shell.updatePromptShown());
  }

  // The prompt asks for the shell it came from: when that shell goes (a
  // sign-out), the prompt goes with it from the window that stays.
  void promptGoesWithItsShell() {
    reply(500, "{}");
    QWidget window;
    window.resize(1280, 800);
    auto *shell = new MainViewScreen(&window);
    shell->resize(window.size());
    window.show();
    QCoro::waitFor(shell->checkUpdate());
    Overlay *overlay = Overlay::of(&window);
    QVERIFY(overlay);
    shell->updateModal();
    QTRY_VERIFY(overlay->currentNoticeBar());
    // The overlay belongs to the window, which stays, so the bar must be removed because its shell
    // is gone and not because the overlay went away.
    delete shell;
    // Well before the bar's own time runs out.
    QTRY_VERIFY_WITH_TIMEOUT(!overlay->currentNoticeBar(), UpdatePromptBar::durationMs / 5);
    QCOMPARE(overlay->queuedNoticeCount(), 0);
  }

  // With the mark already set, "yes" shows nothing even for a newer version.
  void promptYesRespectsTheMark() {
    reply(200, versionBody(QStringLiteral("9.0"), QStringLiteral("https://example.org/d"), 0));
    // The mark is set before the check. checkUpdate2's result must be true, yet no dialog opens
    // even though 9.0 is newer than 7.0.1. The short wait gives any late dialog time to appear.
    prefs().setBool(QString::fromLatin1(UpdateCheck::shownKey), true);
    MainViewScreen shell;
    shell.resize(1280, 800);
    shell.show();
    QVERIFY(QCoro::waitFor(shell.checkUpdate2()));
    QTest::qWait(50);
    QVERIFY(!openDialog(&shell));
  }
};

LORVENDA_TEST(TestUpdateCheck)
#include "test_update_check.moc"
