// The profile page inside the real shell and route table, against the local
// test store: the save (body, replies, one at a time, typing meanwhile), the
// form's fills, the menu and the narrow rows, the dialogs, the language
// chip and sheet, service texts shown as typed, and a change of layout.
#include "auth_fixture.h"
#include "common/test_registry.h"
#include "common/typing.h"
#include "core/app_scope.h"
#include "core/connectivity.h"
#include "core/injector.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "core/router_view.h"
#include "routing/app_module.h"
#include "routing/screen_factories.h"
#include "screens/main_view/cubit/language_cubit.h"
#include "screens/main_view/main_view_screen.h"
#include "screens/main_view/shell_widgets.h"
#include "screens/profile/profile_layout.h"
#include "screens/profile/profile_screen.h"
#include "screens/profile/profile_widgets.h"
#include "services/account_watch.h"
#include "services/auth_session.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/fitted_label.h"
#include "widgets/responsive.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextLayout>
#include <QTest>
#include <memory>

namespace {
// Shorthand for the app's preference singleton, which the screen reads and writes.
SharedPreferencesManager &prefs() { return SharedPreferencesManager::instance(); }

// The route table with the real shell and profile; other pages are plain.
struct App {
  // Builds the app's real module and routes with the default screen factories. The dashboard alone
  // is replaced by a label named "page:/dashboard", so navigating home loads nothing. The width
  // picks the layout: the tests use 1280 for desktop, 900 for tablet and 420 for mobile.
  explicit App(int width = 1280) : injector(std::make_unique<Injector>()), router(std::make_unique<Router>()) {
    ScreenFactories f = ScreenFactories::defaults();
    f.dashboard = [](DashboardCubit *) {
      auto *page = new QLabel(QStringLiteral("home"));
      page->setObjectName(QStringLiteral("page:/dashboard"));
      return static_cast<QWidget *>(page);
    };
    const AppModule module(std::move(f));
    module.binds(*injector);
    router->setRoutes(module.routes());
    view = std::make_unique<RouterView>(router.get());
    view->resize(width, 800);
    view->show();
  }
  // Tears down view, router and injector in that order, so the view never outlives the router it
  // was given.
  ~App() {
    view.reset();
    router.reset();
    injector.reset();
  }
  // Waits for the router's coroutine. pushAndRemoveAll leaves only the new route in history, which
  // lets tests compare the whole history.
  bool go(const QString &path) { return QCoro::waitFor(router->pushAndRemoveAll(path)); }
  [[nodiscard]] ProfileScreen *screen() const { return view->findChild<ProfileScreen *>(); }
  // The body's object name serves as the page's state, such as "success" or "offline". It is empty
  // while there is no screen, layout or body.
  [[nodiscard]] QString bodyName() const {
    ProfileScreen *s = screen();
    ProfileLayout *l = s ? s->layout() : nullptr;
    return l && l->body() ? l->body()->objectName() : QString();
  }
  // Searches only the current body, so widgets of a replaced body are never returned. It returns
  // null while there is none.
  template <typename T>
  [[nodiscard]] T *find(const char *name) const {
    ProfileScreen *s = screen();
    ProfileLayout *l = s ? s->layout() : nullptr;
    return l && l->body() ? l->body()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
  }
  // The text of a label of the current body; empty while there is none.
  [[nodiscard]] QString labelText(const char *name) const {
    auto *l = find<QLabel>(name);
    return l ? l->text() : QString();
  }
  [[nodiscard]] QStringList history() const { return router->history(); }
  [[nodiscard]] Overlay *overlay() const { return Overlay::of(view.get()); }
  // The panel of the topmost dialog, or null when no dialog is open.
  [[nodiscard]] QWidget *dialog() const {
    OverlayHandle *h = overlay()->topDialog();
    return h ? h->panel() : nullptr;
  }
  std::unique_ptr<Injector> injector;
  std::unique_ptr<Router> router;
  std::unique_ptr<RouterView> view;
};

// Collects the texts of the labels with the given object name, in findChildren order. A null
// widget gives an empty list.
QStringList labelsOf(QWidget *w, const char *name = "rowText") {
  QStringList out;
  if (!w) return out;
  for (QLabel *l : w->findChildren<QLabel *>(QString::fromLatin1(name))) out << l->text();
  return out;
}

// Taps a row of the current body by object name. If the row is missing, it fails the test with
// that name.
void tapRow(App &app, const char *name) {
  auto *row = app.find<TapRow>(name);
  QVERIFY2(row, name);
  row->tap();
}

using typing::typeText;

// The service's current record, the one a PUT to /v1/user changes.
QJsonObject demoUser(LocalStore &store) { return store.state(QStringLiteral("user")).toObject(); }
}  // namespace

class TestProfileScreen final : public QObject {
  Q_OBJECT
  std::unique_ptr<authtest::Environment> env_;

  // Navigates to the profile, then waits up to 10 s for the body named after the expected state.
  void open(App &app, const char *body = "success") {
    QVERIFY(app.go(QStringLiteral("/profile")));
    QTRY_VERIFY(app.screen());
    QTRY_COMPARE_WITH_TIMEOUT(app.bodyName(), QString::fromLatin1(body), 10000);
  }

private Q_SLOTS:
  // One environment for the class. The app version is set once before any test runs.
  void initTestCase() {
    env_ = std::make_unique<authtest::Environment>();
    QVERIFY(env_->ok());
    env_->store().setAppVersion(QStringLiteral("1.0"));
  }
  // Same order as in the cubit tests: reset, seed, sign in, force online. The locale is reset to
  // fa_IR so every test starts right to left.
  void init() {
    env_->reset();
    env_->store().setState(QStringLiteral("user"), env_->store().fixture(QStringLiteral("user")));
    env_->signIn();
    Connectivity::instance().setOverride(true);
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
  }
  // Settles outstanding replies first, then clears scripts and the request log for the next test.
  void cleanup() {
    Connectivity::instance().setOverride(std::nullopt);
    testenv::settleNetwork();
    env_->store().clearScripts();
    env_->store().clearRequests();
  }
  // Leaves the locale as init sets it, in case a test switched languages.
  void cleanupTestCase() {
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
    env_.reset();
  }

  // ------------------------------------------------------------ save

  void saveBody_data() {
    // Rows differ in whether the three choices are cleared and in the keyboard form of the
    // national code. "expected" is the exact PUT body.
    QTest::addColumn<bool>("clearChoices");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QJsonObject>("expected");
    // Fields every body carries: the fixture's name and three fields sent as empty text.
    const QJsonObject base{{"name", "کاربر آزمایشی"}, {"code_sazman", ""}, {"field", ""}, {"sazman", ""}};
    // With nothing chosen, city, degree and job go out as empty strings.
    QJsonObject none = base;
    none.insert("city", "");
    none.insert("degree", "");
    none.insert("job", "");
    none.insert("code_meli", "0012345678");
    QTest::newRow("nothing chosen") << true << QStringLiteral("0012345678") << none;
    // Chosen ids go out as integers even where the record holds text. Job has no id here, so it
    // stays empty.
    QJsonObject ids = base;
    ids.insert("city", 3);  // the record holds "3" as text
    ids.insert("degree", 2);
    ids.insert("job", "");
    ids.insert("code_meli", "0012345678");
    QTest::newRow("integer ids") << false << QStringLiteral("0012345678") << ids;
    // The number as a Persian or Arabic keyboard types it goes out in ASCII digits.
    const QStringList forms = typing::keyboardForms(QStringLiteral("0012345678"));
    // One row per keyboard form, all expecting the same ASCII body.
    for (int i = 0; i < forms.size(); ++i) QTest::newRow(typing::kFormNames[i]) << false << forms[i] << ids;
  }
  void saveBody() {
    QFETCH(bool, clearChoices);
    QFETCH(QString, code);
    QFETCH(QJsonObject, expected);
    App app;
    open(app);
    ProfileScreen *s = app.screen();
    // Clearing the three ids directly stands in for a form with nothing chosen.
    if (clearChoices) s->form.cityId = s->form.degreeId = s->form.jobId = std::nullopt;
    auto *codeField = app.find<QLineEdit>("nationalCodeField");
    QVERIFY(codeField);
    // The field is cleared first so the typed code replaces the filled one rather than adding to
    // it.
    codeField->clear();
    typeText(codeField, code);
    // The form holds the code exactly as typed. The conversion to ASCII digits therefore happens
    // when the body is built.
    QCOMPARE(s->form.nationalCode, code);
    // Clears the request log so the PUT count below covers only this click.
    env_->store().clearRequests();
    QTest::mouseClick(app.find<QPushButton>("submitButton"), Qt::LeftButton);
    QTRY_COMPARE(env_->store().count("PUT", QStringLiteral("/v1/user")), 1);
    const StoreRequest put = env_->store().requestsTo("PUT", QStringLiteral("/v1/user")).first();
    // Whole-object equality, so any extra or missing key fails the row.
    QCOMPARE(put.json()->toObject(), expected);
    QCOMPARE(put.header("authorization"), "Bearer " + LocalStore::demoToken().toUtf8());
    // No e-mail and no phone go out.
    QVERIFY(!put.json()->toObject().contains(QStringLiteral("email")));
  }

  // Rows script the PUT reply and say whether the screen reports success.
  void saveReply_data() {
    QTest::addColumn<int>("status");      // 0: dropped
    QTest::addColumn<QByteArray>("body");  // empty: the store's own reply
    QTest::addColumn<bool>("ok");
    QTest::newRow("200") << 200 << QByteArray() << true;
    // 201 with a data object counts as success, and its data refills the form.
    QTest::newRow("201") << 201 << QByteArray(R"({"data":{"name":"saved by 201","city":{"id":4}}})") << true;
    // 204, with no body, counts as a failure, unlike 200 and 201.
    QTest::newRow("204") << 204 << QByteArray() << false;
    QTest::newRow("500") << 500 << QByteArray(R"({"message":"x"})") << false;
    QTest::newRow("dropped") << 0 << QByteArray() << false;
    // A 200 reply whose data is not an object is still a failure.
    QTest::newRow("data not an object") << 200 << QByteArray(R"({"data":"ok"})") << false;
    // A 200 reply missing most fields still succeeds. The fields it lacks are covered below.
    QTest::newRow("without job") << 200 << QByteArray(R"({"data":{"name":"no job","phone":"1"}})") << true;
  }
  void saveReply() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    App app;
    open(app);
    ProfileScreen *s = app.screen();
    // A job id set before saving. Every later check expects it to survive.
    s->form.jobId = 2;
    auto *name = app.find<QLineEdit>("nameField");
    name->clear();
    typeText(name, QStringLiteral("نام تازه"));
    // Status 0 drops the reply. Any body, or a status other than 200, is scripted. A plain 200
    // lets the store answer itself.
    if (status == 0) env_->store().drop("PUT", QStringLiteral("/v1/user"));
    else if (!body.isEmpty() || status != 200) env_->store().failWith("PUT", QStringLiteral("/v1/user"), status, body);
    // saveFinished carries one bool, the save's success, which is checked against the row.
    QSignalSpy finished(s, &ProfileScreen::saveFinished);
    QTest::mouseClick(app.find<QPushButton>("submitButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(finished.first().first().toBool(), ok);
    QTRY_VERIFY(app.overlay()->hasNotice());
    QCOMPARE(app.overlay()->currentNoticeText(),
             ok ? loc::t("profile_updated_successfully") : loc::t("an_error_occurred"));
    QVERIFY(!s->isSubmitting);
    QPushButton *submit = app.find<QPushButton>("submitButton");  // none while the holder reloads
    QVERIFY(!submit || submit->isEnabled());
    // On failure nothing the user typed or chose is lost.
    if (!ok) {
      // What the user typed and chose stays.
      QCOMPARE(s->form.name, QStringLiteral("نام تازه"));
      QCOMPARE(s->form.jobId, std::optional<int>(2));
      return;
    }
    // The store's own 200 reply: the form keeps what was typed, and the holder reloads. The card,
    // the label and the preference then show the new name.
    if (QTest::currentDataTag() == QByteArray("200")) {
      QCOMPARE(s->form.name, QStringLiteral("نام تازه"));
      QCOMPARE(s->form.jobId, std::optional<int>(2));
      // The holder reloads: the card and the shell's header show the saved name.
      QTRY_COMPARE(app.bodyName(), QStringLiteral("success"));
      QTRY_COMPARE(app.labelText("profileName"), QStringLiteral("نام تازه"));
      QTRY_VERIFY(prefs().getString(QStringLiteral("user"))->contains(QStringLiteral("نام تازه")));
    } else if (QTest::currentDataTag() == QByteArray("201")) {
      QCOMPARE(s->form.name, QStringLiteral("saved by 201"));
      QCOMPARE(s->form.cityId, std::optional<int>(4));
      QCOMPARE(s->form.jobId, std::optional<int>(2));
      QCOMPARE(s->form.email, QString());  // absent in the reply
    } else {
      QCOMPARE(s->form.name, QStringLiteral("no job"));
      QCOMPARE(s->form.phone, QStringLiteral("1"));
      QCOMPARE(s->form.jobId, std::optional<int>(2));  // the reply has no job: the choice stays
    }
  }

  // A save whose answer is lost or unreadable: the service's record tells
  // whether it went through, and the notice says what really happened.
  void saveOutcomeUnclear_data() {
    // Each row breaks the PUT's answer in one way. It names whether the store saved the change and
    // which notice key the screen must show.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("saved");   // what the store holds afterwards
    QTest::addColumn<QString>("notice");
    QTest::newRow("answer lost after saving") << "after" << true << "profile_updated_successfully";
    QTest::newRow("answer lost before saving") << "before" << false << "an_error_occurred";
    QTest::newRow("answer unreadable") << "malformed" << false << "an_error_occurred";
    // The answer is lost, and the follow-up account check fails too. The save did happen, but the
    // screen can only report an unknown outcome.
    QTest::newRow("answer lost, the account unreadable") << "after, check fails" << true << "profile_outcome_unknown";
  }
  void saveOutcomeUnclear() {
    QFETCH(QString, fault);
    QFETCH(bool, saved);
    QFETCH(QString, notice);
    App app;
    open(app);
    ProfileScreen *s = app.screen();
    auto *name = app.find<QLineEdit>("nameField");
    name->clear();
    typeText(name, QStringLiteral("نام تازه"));
    LocalStore &store = env_->store();
    // "before" drops the request unacted, and "malformed" returns an unreadable answer. Every
    // other row lets the store save and then drops the answer.
    if (fault == QLatin1String("before")) store.drop("PUT", QStringLiteral("/v1/user"));
    else if (fault == QLatin1String("malformed")) store.sendMalformed("PUT", QStringLiteral("/v1/user"));
    else store.dropAfterActing("PUT", QStringLiteral("/v1/user"));
    // The connection lives in a local QObject, so it ends with this test and cannot reach later
    // ones.
    QObject scope;
    if (fault.endsWith(QLatin1String("check fails"))) {
      // As soon as the PUT arrives, the account check is scripted to answer 500. The GET that
      // would confirm the save then cannot read the record.
      connect(&store, &LocalStore::requestReceived, &scope, [&store](const StoreRequest &r) {
        if (r.method == "PUT") store.failWith("GET", QStringLiteral("/v1/auth/check"), 500);
      });
    }
    QSignalSpy finished(s, &ProfileScreen::saveFinished);
    QTest::mouseClick(app.find<QPushButton>("submitButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    // saveFinished reports true only when the notice is the success one.
    QCOMPARE(finished.first().first().toBool(), notice == QLatin1String("profile_updated_successfully"));
    QTRY_VERIFY(app.overlay()->hasNotice());
    QCOMPARE(app.overlay()->currentNoticeText(), loc::t(notice.toLatin1().constData()));
    // A lost or unreadable answer is never followed by a second PUT.
    QCOMPARE(store.count("PUT", QStringLiteral("/v1/user")), 1);  // never sent again
    // Whether the store's record now has the typed name must match the row's "saved".
    QCOMPARE(demoUser(store).value(QStringLiteral("name")).toString() == QStringLiteral("نام تازه"), saved);
    // What the user typed stays in the form either way.
    QCOMPARE(s->form.name, QStringLiteral("نام تازه"));
    QVERIFY(!s->isSubmitting);
  }

  // A second click while a save runs sends nothing; what the user types
  // meanwhile survives the reply, the rest is refilled from it.
  void oneSaveAtATime() {
    // Holds the first PUT so the save stays in flight while a second click is tried and typing
    // goes on.
    App app;
    open(app);
    ProfileScreen *s = app.screen();
    env_->store().hold("PUT", QStringLiteral("/v1/user"), 1);
    env_->store().clearRequests();
    auto *submit = app.find<QPushButton>("submitButton");
    QTest::mouseClick(submit, Qt::LeftButton);
    QTRY_COMPARE(env_->store().heldCount(), 1);
    // The button is disabled while the save runs.
    QVERIFY(!submit->isEnabled());
    // A direct call and a click on the disabled button. Neither may send another PUT, as the count
    // of 1 shows below.
    s->updateProfile(submit);  // a tap that slips past the disabled button
    QTest::mouseClick(submit, Qt::LeftButton);
    // Typing during the save must survive the reply.
    auto *code = app.find<QLineEdit>("nationalCodeField");
    code->clear();
    typeText(code, QStringLiteral("999"));
    // The service's email changes while the PUT is held, so the refill from the reply becomes
    // visible.
    QJsonObject saved = demoUser(env_->store());
    saved.insert(QStringLiteral("email"), QStringLiteral("changed@example.com"));
    env_->store().setState(QStringLiteral("user"), saved);
    QSignalSpy finished(s, &ProfileScreen::saveFinished);
    env_->store().releaseHeld();
    QTRY_COMPARE(finished.size(), 1);
    // Exactly one PUT despite the three attempts.
    QCOMPARE(env_->store().count("PUT", QStringLiteral("/v1/user")), 1);
    // The typed code stays, while the untouched email is refilled from the reply.
    QCOMPARE(s->form.nationalCode, QStringLiteral("999"));
    QCOMPARE(s->form.email, QStringLiteral("changed@example.com"));
    QTRY_COMPARE(app.bodyName(), QStringLiteral("success"));
    // The rebuilt body still shows the typed code.
    QCOMPARE(app.find<QLineEdit>("nationalCodeField")->text(), QStringLiteral("999"));
  }

  // A save whose reply comes after the screen closed touches nothing.
  void replyAfterClose() {
    App app;
    open(app);
    // Holds the PUT so its reply can be released after the screen is gone.
    env_->store().hold("PUT", QStringLiteral("/v1/user"), 1);
    QTest::mouseClick(app.find<QPushButton>("submitButton"), Qt::LeftButton);
    QTRY_COMPARE(env_->store().heldCount(), 1);
    // Navigating away with pushAndRemoveAll destroys the profile screen.
    QVERIFY(app.go(QStringLiteral("/news")));
    QTRY_VERIFY(!app.screen());
    // Snapshot of the preference before the late reply, to prove it is not rewritten.
    const std::optional<QString> before = prefs().getString(QStringLiteral("user"));
    env_->store().releaseHeld();
    testenv::settleNetwork();
    QTest::qWait(50);
    // The late reply shows no notice and leaves "user" as it was.
    QVERIFY(!app.overlay()->hasNotice());
    QCOMPARE(prefs().getString(QStringLiteral("user")), before);
  }

  // Opened offline: the form shows the stored record without choices; the
  // first load from the service refills what the user has not touched.
  void firstFillOfflineThenOnline() {
    QJsonObject stored = demoUser(env_->store());
    stored.insert(QStringLiteral("name"), QStringLiteral("stored name"));
    stored.insert(QStringLiteral("code_meli"), QStringLiteral("111"));
    // Stored as compact JSON, with a name and a code different from the service's.
    prefs().setString(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    // Set offline before App is built, so the very first load sees no connection.
    Connectivity::instance().setOverride(false);
    App app;
    open(app, "offline");
    QCOMPARE(app.find<QLineEdit>("nameField")->text(), QStringLiteral("stored name"));
    // The choice boxes are absent offline, even though the stored record has ids.
    QVERIFY(!app.find<QComboBox>("cityBox"));
    auto *code = app.find<QLineEdit>("nationalCodeField");
    code->clear();
    typeText(code, QStringLiteral("222"));
    // Back online, a reload through the screen's own cubit performs the first fill from the
    // service.
    Connectivity::instance().setOverride(true);
    app.screen()->cubit()->getData();
    QTRY_COMPARE(app.bodyName(), QStringLiteral("success"));
    // Untouched fields take the service's values, and the typed code stays. The city box now
    // exists and holds 3.
    QCOMPARE(app.find<QLineEdit>("nameField")->text(), QStringLiteral("کاربر آزمایشی"));
    QCOMPARE(app.find<QLineEdit>("nationalCodeField")->text(), QStringLiteral("222"));
    QCOMPARE(app.find<QComboBox>("cityBox")->currentData().toInt(), 3);
    // Later loads leave the form alone.
    auto *name = app.find<QLineEdit>("nameField");
    name->clear();
    typeText(name, QStringLiteral("typed"));
    // A second online load after the first fill. This time the typed name must not be overwritten.
    app.screen()->cubit()->getData();
    QTRY_COMPARE(app.bodyName(), QStringLiteral("success"));
    QCOMPARE(app.find<QLineEdit>("nameField")->text(), QStringLiteral("typed"));
  }

  // ------------------------------------------------------------ menu and rows

  void menuEntry_data() {
    // Menu rows are named menuItem plus the id. Each row either routes or opens a dialog with the
    // given object name; 11, sign-out, is covered in signOut.
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("route");   // empty: a dialog
    QTest::addColumn<QString>("dialog");
    QTest::newRow("cart") << 1 << "/cart" << QString();
    QTest::newRow("library") << 2 << "/library" << QString();
    QTest::newRow("sessions") << 3 << QString() << "sessionsDialog";
    QTest::newRow("transactions") << 4 << QString() << "transactionsDialog";
    QTest::newRow("credits") << 5 << QString() << "creditsDialog";
    QTest::newRow("home") << 6 << "/dashboard" << QString();
    QTest::newRow("branded section") << 7 << "/lorvendane" << QString();
    QTest::newRow("categories") << 8 << "/categories" << QString();
    QTest::newRow("faq") << 9 << "/faq" << QString();
    QTest::newRow("about us") << 10 << "/aboutus" << QString();
  }
  void menuEntry() {
    QFETCH(int, id);
    QFETCH(QString, route);
    QFETCH(QString, dialog);
    App app;
    open(app);
    // Builds the object name, for example "menuItem3" for the sessions dialog.
    tapRow(app, QStringLiteral("menuItem%1").arg(id).toLatin1().constData());
    if (route.isEmpty()) {
      QTRY_VERIFY(app.dialog());
      QCOMPARE(app.dialog()->objectName(), dialog);
    } else {
      // Only the last history entry is compared, because routing may keep the profile below it.
      QTRY_COMPARE(app.history().last(), route);
    }
  }

  // Widths below desktop: 900 for tablet and 420 for mobile. A row with neither route nor dialog
  // opens the shell's update prompt.
  void narrowRow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("route");   // empty: a dialog or the shell's prompt
    QTest::addColumn<QString>("dialog");
    QTest::newRow("cart") << 900 << "myCartRow" << "/cart" << QString();
    QTest::newRow("gift card") << 420 << "giftCardRow" << QString() << "GiftCardScreen";
    QTest::newRow("faq") << 420 << "faqRow" << "/faq" << QString();
    QTest::newRow("newsletter") << 900 << "newsletterRow" << "/news" << QString();
    QTest::newRow("about us") << 420 << "aboutUsRow" << "/aboutus" << QString();
    QTest::newRow("add credit") << 420 << "addCreditRow" << QString() << "CreditIncreaseModal";
    QTest::newRow("edit") << 420 << "editButton" << QString() << "editDialog";
    QTest::newRow("update") << 900 << "updateRow" << QString() << QString();
  }
  void narrowRow() {
    QFETCH(int, width);
    QFETCH(QString, row);
    QFETCH(QString, route);
    QFETCH(QString, dialog);
    App app(width);
    open(app);
    // Guards that the width really gave a narrow layout, where these rows exist.
    QVERIFY(app.screen()->responsive()->form() != Responsive::Form::Desktop);
    tapRow(app, row.toLatin1().constData());
    if (!route.isEmpty()) {
      QTRY_COMPARE(app.history().last(), route);
    } else if (!dialog.isEmpty()) {
      QTRY_VERIFY(app.dialog());
      QWidget *panel = app.dialog();
      // A dialog matches by object name, by class through inherits, or by a child with that name.
      // The failure message shows the panel's class name.
      const bool named = panel->objectName() == dialog || panel->inherits(dialog.toLatin1().constData()) ||
                         !panel->findChildren<QWidget *>(dialog).isEmpty();
      QVERIFY2(named || QString::fromLatin1(panel->metaObject()->className()) == dialog,
               panel->metaObject()->className());
    } else {
      // The update row has no dialog of its own: the shell, reached through its global key, shows
      // the prompt.
      QTRY_VERIFY(MainViewScreen::globalKey && MainViewScreen::globalKey->updatePromptShown());
    }
  }

  // In a window too short for the whole form the edit dialog scrolls, and
  // its button can be brought into view and pressed.
  void editDialogScrollsInAShortWindow() {
    // 900 wide for the tablet layout, then only 560 high, so the edit form cannot fit.
    App app(900);
    app.view->resize(900, 560);
    open(app);
    tapRow(app, "editButton");
    QTRY_VERIFY(app.dialog());
    QWidget *panel = app.dialog();
    QTRY_VERIFY(panel->isVisible());
    auto *submit = panel->findChild<QPushButton *>(QStringLiteral("submitButton"));
    QVERIFY(submit);
    auto *area = panel->findChild<QScrollArea *>();
    QVERIFY(area);
    // A scroll maximum above zero proves the form is taller than the visible area.
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    area->ensureWidgetVisible(submit);
    // The button's rectangle in viewport coordinates after scrolling must lie wholly inside the
    // viewport.
    const QRect shown(submit->mapTo(area->viewport(), QPoint(0, 0)), submit->size());
    QVERIFY2(QRect(QPoint(0, 0), area->viewport()->size()).contains(shown),
             qPrintable(QStringLiteral("button at %1..%2 of %3").arg(shown.top()).arg(shown.bottom()).arg(area->viewport()->height())));
    // The panel itself must end within the window's height.
    const QRect panelAt(panel->mapTo(app.view.get(), QPoint(0, 0)), panel->size());
    QVERIFY(panelAt.bottom() <= app.view->height());
  }

  // Sign-out from the menu and from the account card: the account's
  // preferences go, the reader lands on "/login", once however often tapped.
  void signOut_data() {
    // 1280 signs out from menu row 11, and 420 from the account card's row.
    QTest::addColumn<int>("width");
    QTest::newRow("menu") << 1280;
    QTest::newRow("account card") << 420;
  }
  void signOut() {
    QFETCH(int, width);
    App app(width);
    open(app);
    const quint64 before = AuthSession::current();
    // The 1100 threshold matches the desktop layout, where the menu exists.
    const char *row = width >= 1100 ? "menuItem11" : "exitAccountRow";
    // Tapping twice must still sign out once and leave a single "/login" entry.
    tapRow(app, row);
    tapRow(app, row);
    QTRY_COMPARE(app.history(), QStringList{QStringLiteral("/login")});
    QVERIFY(!prefs().getString(QStringLiteral("token")));
    QVERIFY(!prefs().getString(QStringLiteral("user")));
    // One sign-out ends the session twice (its preferences, then its local data).
    QCOMPARE(AuthSession::current() - before, quint64(2));
  }

  // ------------------------------------------------------------ dialogs

  void dialogs() {
    App app;
    open(app);
    ProfileScreen *s = app.screen();

    // The dialogs are built from the lists the screen already loaded, so no wait for the service
    // is needed.
    s->sessionsModal_();
    QTRY_VERIFY(app.dialog());
    const QStringList sessions = labelsOf(app.dialog());
    // The fixture has three sessions, each shown as "n. ip agent date".
    QCOMPARE(sessions.size(), 3);
    QCOMPARE(sessions[0], QStringLiteral("1. 185.12.40.7 Lorvenda Desktop 7.0 (Linux) 1403/07/09 14:05"));
    // Markup in "agent" shows as typed and loads nothing.
    QVERIFY(sessions[1].startsWith(QStringLiteral("2. 5.160.22.91 <b>Mozilla/5.0</b> <img")));
    // Every row label is plain text, so markup shows as typed and loads no image.
    for (QLabel *l : app.dialog()->findChildren<QLabel *>(QStringLiteral("rowText")))
      QCOMPARE(l->textFormat(), Qt::PlainText);
    app.dialog()->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    QTRY_VERIFY(!app.dialog());

    s->transactionsModal_();
    QTRY_VERIFY(app.dialog());
    // Transaction prices show as raw digits, without the grouping that credit amounts get.
    QCOMPARE(labelsOf(app.dialog(), "payedPrice"), (QStringList{"45000", "38000", "100000"}));
    QCOMPARE(labelsOf(app.dialog(), "payedType").first(), QStringLiteral("درگاه بانکی"));
    app.overlay()->topDialog()->close();

    s->creditDetailModal_();
    QTRY_VERIFY(app.dialog());
    // The total comes with its grouping and unit. For example, 125000 shows as "125,000" followed
    // by the unit.
    QCOMPARE(app.dialog()->findChild<QLabel *>(QStringLiteral("allCredit"))->text(),
             loc::t("all_credit") + QStringLiteral(" 125,000 تومان"));
    QStringList credits = labelsOf(app.dialog());
    // Direction marks are stripped before comparing. The rows read "n. title amount" with grouped
    // amounts.
    for (QString &row : credits) row.remove(QChar(0x200F)).remove(QChar(0x200E));
    QCOMPARE(credits, (QStringList{"1. نشر چراغ سبز 25,000", "2. انتشارات آفتاب 40,000"}));
    app.overlay()->topDialog()->close();

    // Empty lists and no credit details: title, gap and close button only.
    s->sessionList = {};
    s->transactionList = {};
    // Undefined credit info is what removes the total label below.
    s->creditInfo = QJsonValue(QJsonValue::Undefined);
    // The three openers are called through member pointers in turn, so each is checked on the
    // emptied data.
    for (auto open : {&ProfileScreen::sessionsModal_, &ProfileScreen::transactionsModal_,
                      &ProfileScreen::creditDetailModal_}) {
      (s->*open)();
      QTRY_VERIFY(app.dialog());
      QVERIFY(labelsOf(app.dialog()).isEmpty());
      QVERIFY(!app.dialog()->findChild<QLabel *>(QStringLiteral("allCredit")));
      QVERIFY(app.dialog()->findChild<QPushButton *>(QStringLiteral("closeButton")));
      app.overlay()->topDialog()->close();
      QTRY_VERIFY(!app.dialog());
    }
  }

  // A credit row starts with its number on the interface's side, whatever
  // the script of the publisher's name.
  void creditRowsReadInTheInterfaceDirection_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("left to right") << "en_US";
    QTest::newRow("right to left") << "fa_IR";
  }
  void creditRowsReadInTheInterfaceDirection() {
    QFETCH(QString, locale);
    // Switches the interface locale for the rest of this test.
    const testenv::InLocale inLocale(locale);
    App app;
    open(app);
    // One Persian title and one Latin title, so the title's script differs between rows.
    app.screen()->creditInfo = QJsonObject{
        {QStringLiteral("publisher_credits"),
         QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("نشر چراغ سبز")}, {QStringLiteral("credit"), 25000}},
                    QJsonObject{{QStringLiteral("title"), QStringLiteral("Green Lamp")}, {QStringLiteral("credit"), 40000}}}}};
    app.screen()->creditDetailModal_();
    QTRY_VERIFY(app.dialog());
    const QList<QLabel *> rows = app.dialog()->findChildren<QLabel *>(QStringLiteral("rowText"));
    QCOMPARE(rows.size(), 2);
    // isRightToLeft follows the first strong character. In fa_IR the row "1. Green Lamp 40,000"
    // must still come out right to left, so the row has to start with a mark in the interface's
    // direction; the dialogs test strips such marks.
    for (QLabel *row : rows) QVERIFY2(row->text().isRightToLeft() == (locale == QLatin1String("fa_IR")), qPrintable(row->text()));
    app.overlay()->topDialog()->close();
  }

  // A name holding markup shows as typed; an avatar address that is not
  // http(s) shows the sample picture without any request; a record without
  // a credit shows nothing after its label.
  // A long name is cut in its card: the columns keep their shares and the
  // form's fields stay readable.
  void longNameKeepsTheLayout_data() {
    // One row per layout. Only desktop has the two columns checked at the end.
    QTest::addColumn<int>("width");
    QTest::newRow("desktop") << 1280;
    QTest::newRow("tablet") << 900;
    QTest::newRow("mobile") << 420;
  }
  void longNameKeepsTheLayout() {
    QFETCH(int, width);
    const QString longName = QStringLiteral(
        "سید محمدحسین میرزاآقایی طباطبایی اصفهانی‌نژاد فرزند حاج غلامرضا از شهرستان خمینی‌شهر استان اصفهان");
    QJsonObject user = demoUser(env_->store());
    user.insert(QStringLiteral("name"), longName);
    env_->store().setState(QStringLiteral("user"), user);
    App app(width);
    open(app);
    auto *name = app.find<FittedLabel>("profileName");
    QVERIFY(name);
    QCOMPARE(name->fullText(), longName);
    // A name this long does not fit, so the label elides it while fullText keeps it whole.
    QTRY_VERIFY(name->isVisible() && name->isElided());
    QWidget *card = name->parentWidget();
    QVERIFY(card);
    // The label's geometry must lie inside its card, never spilling out.
    QVERIFY(QRect(QPoint(0, 0), card->size()).contains(name->geometry()));
    // Narrow layouts have no two columns, so the column checks stop here.
    if (width < 1100) return;
    QWidget *right = app.find<QWidget>("rightWidget");
    QWidget *left = app.find<QWidget>("leftWidget");
    QVERIFY(right && left);
    // The left column gets at least twice the right's width, and the failure message prints both
    // widths.
    QVERIFY2(left->width() >= 2 * right->width(), qPrintable(QStringLiteral("%1 : %2").arg(left->width()).arg(right->width())));
    // Each visible field of the form keeps at least 150 px.
    for (QLineEdit *field : left->findChildren<QLineEdit *>())
      if (field->isVisible()) QVERIFY2(field->width() >= 150, qPrintable(field->objectName()));
  }

  void serviceTextsAndPictures() {
    QJsonObject user = demoUser(env_->store());
    // A name with markup and an image tag, a file address as the avatar, and no credit at all.
    user.insert(QStringLiteral("name"), QStringLiteral("<i>x</i><img src=\"file:///etc/hostname\">"));
    user.insert(QStringLiteral("image"), QStringLiteral("file:///etc/hostname"));
    user.remove(QStringLiteral("credit"));
    env_->store().setState(QStringLiteral("user"), user);
    App app;
    open(app);
    auto *name = app.find<FittedLabel>("profileName");
    // The name keeps its markup as text and is shown as plain text.
    QCOMPARE(name->fullText(), user.value(QStringLiteral("name")).toString());
    QCOMPARE(name->textFormat(), Qt::PlainText);
    // With no credit, the label after "credit" stays empty.
    QCOMPARE(app.find<QLabel>("creditText")->text(), QString());
    // Waits briefly so any avatar request would have reached the store before the log is checked.
    QTest::qWait(100);
    for (const StoreRequest &r : env_->store().requests()) QVERIFY2(!r.path.startsWith(QStringLiteral("/images/avatars")), qPrintable(r.path));
    auto *avatar = app.find<AvatarWidget>("avatar");
    QVERIFY(avatar);
    // The non-http address falls back to the bundled sample picture.
    QCOMPARE(avatar->image(), QImage(profile::sampleAvatar));
  }

  // A fresh record of the service (after a payment, a top-up or a gift
  // card) shows its credit at once, in both layouts; the form keeps what
  // was typed.
  // In the reading order of the interface, whatever the unit's script:
  // the amount first, then the unit, laid out as the label lays out its line.
  static bool amountBeforeUnit(const QLabel *label, const QString &unit) {
    const QString text = label->text();
    QTextLayout layout(text, label->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    const qreal amount = line.cursorToX(text.indexOf(QRegularExpression(QStringLiteral("[0-9]"))));
    const qreal unitAt = line.cursorToX(text.indexOf(unit));
    return Localization::instance().isRtl() ? amount > unitAt : amount < unitAt;
  }
  // Removes left-to-right and right-to-left marks, which change layout but not the visible
  // characters.
  static QString visible(QString text) {
    text.remove(QChar(0x200E));
    text.remove(QChar(0x200F));
    return text;
  }

  // Only the mobile layout prefixes the credit with its caption. Each width is tried in a
  // right-to-left and a left-to-right locale.
  void creditFollowsTheAccount_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("prefixed");
    QTest::addColumn<QString>("locale");
    QTest::newRow("desktop") << 1280 << false << "fa_IR";
    QTest::newRow("mobile") << 420 << true << "fa_IR";
    QTest::newRow("desktop, left to right") << 1280 << false << "pa_PA";
    QTest::newRow("mobile, left to right") << 420 << true << "en_US";
  }
  void creditFollowsTheAccount() {
    QFETCH(int, width);
    QFETCH(bool, prefixed);
    QFETCH(QString, locale);
    testenv::InLocale language(locale);
    App app(width);
    open(app);
    const QString prefix = prefixed ? loc::t("your_current_credit") + QStringLiteral(": ") : QString();
    // The unit comes from the service's credit details, not from a fixed string.
    const QString unit = demoUser(env_->store()).value(QStringLiteral("credit_details")).toObject().value(QStringLiteral("unit")).toString();
    QCOMPARE(visible(app.labelText("creditText")), prefix + QStringLiteral("125,000 ") + unit);
    QVERIFY(amountBeforeUnit(app.find<QLabel>("creditText"), unit));
    QJsonObject fresh = demoUser(env_->store());
    fresh.insert(QStringLiteral("credit"), 275000);
    fresh.insert(QStringLiteral("name"), QStringLiteral("not taken"));
    // Pushes a fresh record as if it had just been stored. The label is compared without waiting,
    // so the update must be synchronous. The name "not taken" must not reach the form.
    AccountWatch::instance().userStored(fresh);
    QCOMPARE(visible(app.labelText("creditText")), prefix + QStringLiteral("275,000 ") + unit);
    QVERIFY(amountBeforeUnit(app.find<QLabel>("creditText"), unit));
    // The screen's current record takes the new credit.
    QCOMPARE(app.screen()->currentUser->value(QStringLiteral("credit")).toInteger(), qint64(275000));
    QVERIFY(app.screen()->form.name != QLatin1String("not taken"));
  }

  // ------------------------------------------------------------ language

  void getUserLang_data() {
    // Builds a list with ids "1" to count. A stored id that matches is chosen, otherwise the first
    // entry. An empty list gives no language.
    QTest::addColumn<QString>("langId");  // "-": none stored
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");  // empty: no language
    QTest::newRow("no lang_id") << "-" << 3 << "1";
    QTest::newRow("a match") << "3" << 3 << "3";
    QTest::newRow("no match") << "9" << 3 << "1";
    QTest::newRow("empty list") << "2" << 0 << QString();
  }
  void getUserLang() {
    QFETCH(QString, langId);
    QFETCH(int, count);
    QFETCH(QString, expected);
    if (langId != QLatin1String("-")) prefs().setString(QStringLiteral("lang_id"), langId);
    QList<LanguageModel> list;
    for (int i = 1; i <= count; ++i) {
      LanguageModel l;
      l.id = QString::number(i);
      list << l;
    }
    // Static, so it runs without a screen, reading only the stored "lang_id".
    const std::optional<LanguageModel> got = ProfileScreen::getUserLang(list);
    QCOMPARE(got.has_value(), !expected.isEmpty());
    if (got) QCOMPARE(*got->id, expected);
  }

  // The chip opens the sheet with one row marked, the stored language's or,
  // with none stored, the interface's own; a choice closes it and the shell
  // switches: the three preferences, the locale and direction, and the home
  // page alone.
  void chooseLanguage_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("Persian stored") << true;
    QTest::newRow("nothing stored, Persian interface") << false;
  }
  void chooseLanguage() {
    QFETCH(bool, stored);
    // With "2" stored, the mark follows the preference. Without it, the mark follows the fa_IR
    // interface.
    if (stored) prefs().setString(QStringLiteral("lang_id"), QStringLiteral("2"));
    App app(420);
    open(app);
    LanguageCubit *languages = AppScope::instance().get<LanguageCubit>();
    // Waits up to 10 s for the shared language list, which the chip and sheet are built from.
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<LanguageLoadedState>(languages->state()), 10000);
    QTRY_VERIFY(app.find<QWidget>("languageChipFace"));
    QCOMPARE(app.find<FittedLabel>("chipTitle")->fullText(), QStringLiteral("فارسی"));
    QWidget *face = app.find<QWidget>("languageChipFace");
    QTest::mouseClick(face, Qt::LeftButton);
    QTRY_VERIFY(app.dialog());
    QWidget *sheet = app.dialog();
    QCOMPARE(sheet->objectName(), QStringLiteral("languageSheet"));
    // Exactly one check mark, and it sits on the second row in both rows of this test.
    QCOMPARE(sheet->findChildren<QLabel *>(QStringLiteral("checkMark")).size(), 1);
    QVERIFY(sheet->findChild<TapRow *>(QStringLiteral("languageRow1"))->findChild<QLabel *>(QStringLiteral("checkMark")));
    sheet->findChild<TapRow *>(QStringLiteral("languageRow0"))->tap();  // English
    QTRY_VERIFY(!app.overlay()->topDialog());
    // The shell replaces its history with the home page alone.
    QTRY_COMPARE(app.history(), QStringList{QStringLiteral("/dashboard")});
    // The choice writes three preferences: the id, the short code and the direction.
    QCOMPARE(prefs().getString(QStringLiteral("lang_id")), std::optional<QString>(QStringLiteral("1")));
    QCOMPARE(prefs().getString(QStringLiteral("lang")), std::optional<QString>(QStringLiteral("en")));
    QCOMPARE(prefs().getString(QStringLiteral("dir")), std::optional<QString>(QStringLiteral("ltr")));
    QCOMPARE(Localization::instance().locale().name(), QStringLiteral("en_US"));
    QTRY_COMPARE(MainViewScreen::globalKey->layoutDirection(), Qt::LeftToRight);
  }

  // The chip names the interface's language whole, in every interface
  // language and at both widths.
  void chipNamesTheLanguageWhole_data() {
    // Eight interface languages, each at two narrow widths, give sixteen rows.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    const std::pair<const char *, const char *> languages[] = {{"1", "en_US"}, {"2", "fa_IR"}, {"3", "tr_TR"}, {"4", "ar_SA"},
                                                              {"5", "ru_RU"}, {"6", "pa_IN"}, {"7", "fr_FR"}, {"8", "ur_PK"}};
    for (const auto &[id, name] : languages)
      for (const int width : {420, 900})
        QTest::addRow("%s at %d", name, width) << QString::fromLatin1(id) << QString::fromLatin1(name) << width;
  }
  void chipNamesTheLanguageWhole() {
    QFETCH(QString, id);
    QFETCH(QString, language);
    QFETCH(int, width);
    prefs().setString(QStringLiteral("lang_id"), id);
    const AppLocale before = Localization::instance().locale();
    // The scope guard restores the previous locale even when a check fails early.
    const auto restore = qScopeGuard([&] { Localization::instance().setLocale(before); });
    // Splits "en_US" into language "en" and territory "US".
    Localization::instance().setLocale({language.left(2), language.mid(3)});
    App app(width);
    open(app);
    LanguageCubit *languages = AppScope::instance().get<LanguageCubit>();
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<LanguageLoadedState>(languages->state()), 10000);
    QTRY_VERIFY(app.find<FittedLabel>("chipTitle"));
    auto *title = app.find<FittedLabel>("chipTitle");
    QTRY_VERIFY(title->isVisible());
    QVERIFY(!title->fullText().isEmpty());
    // The chip shows the whole name, and the message prints the shortened text if it does not.
    QVERIFY2(!title->isElided(), qPrintable(title->fullText() + QStringLiteral(" shows as ") + title->text()));
    // The title must not shrink below 9 px to make the name fit.
    QVERIFY(title->font().pixelSize() >= 9);
  }

  // Without a shell the choice is only marked: nothing is stored.
  void chooseLanguageWithoutShell() {
    // A bare screen without App, so no shell and no global key exist.
    auto screen = std::make_unique<ProfileScreen>();
    LanguageModel english;
    english.id = QStringLiteral("1");
    english.short_ = QStringLiteral("en");
    english.direction = QStringLiteral("ltr");
    QVERIFY(!MainViewScreen::globalKey);
    screen->setLanguage(english);
    QTest::qWait(50);
    // The choice is only marked. No preference is written, and the locale set in init stays.
    QVERIFY(screen->chosenLanguage && screen->chosenLanguage->id == english.id);
    for (const char *key : {"lang_id", "lang", "dir"}) QVERIFY(!prefs().getString(QString::fromLatin1(key)));
    QCOMPARE(Localization::instance().locale().name(), QStringLiteral("fa_IR"));
  }

  // ------------------------------------------------------------ layouts

  // Across 1100 and 650 each layout loads with a holder of its own, and
  // what the user typed and chose stays.
  void resizeKeepsTheForm() {
    App app;
    open(app);
    auto *name = app.find<QLineEdit>("nameField");
    name->clear();
    typeText(name, QStringLiteral("typed"));
    QComboBox *city = app.find<QComboBox>("cityBox");
    // Picks city 5 and emits activated as a user's choice would. setCurrentIndex alone does not
    // emit that signal.
    city->setCurrentIndex(city->findData(5));
    Q_EMIT city->activated(city->currentIndex());
    // Remembers the holder so the test can prove the tablet layout made a new one.
    ProfileCubit *first = app.screen()->cubit();
    app.view->resize(900, 800);
    QTRY_COMPARE(app.screen()->responsive()->form(), Responsive::Form::Tablet);
    QTRY_COMPARE(app.bodyName(), QStringLiteral("success"));
    // Each layout gets its own cubit.
    QVERIFY(app.screen()->cubit() != first);
    app.view->resize(420, 800);
    QTRY_COMPARE(app.screen()->responsive()->form(), Responsive::Form::Mobile);
    QTRY_COMPARE(app.bodyName(), QStringLiteral("success"));
    app.view->resize(1280, 800);
    QTRY_COMPARE(app.screen()->responsive()->form(), Responsive::Form::Desktop);
    QTRY_COMPARE(app.bodyName(), QStringLiteral("success"));
    // After the round trip back to desktop, the typed name and the chosen city are still shown.
    QCOMPARE(app.find<QLineEdit>("nameField")->text(), QStringLiteral("typed"));
    QCOMPARE(app.find<QComboBox>("cityBox")->currentData().toInt(), 5);
  }

  // Narrow layouts wait for the login check; a signed-out reader gets the
  // invitation to sign in.
  void narrowLoginGate() {
    // No token, so the reader counts as signed out.
    prefs().remove(QStringLiteral("token"));
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
    auto screen = std::make_unique<ProfileScreen>();
    // A lone screen at mobile width, with no shell or router around it.
    screen->resize(420, 800);
    screen->show();
    // The narrow layout shows nothing until the login check completes.
    QTRY_VERIFY(screen->loginChecked());
    QTRY_VERIFY(screen->layout() && screen->layout()->body());
    QCOMPARE(screen->layout()->body()->objectName(), QStringLiteral("loginNeeded"));
    // No cubit is created when the reader is signed out.
    QVERIFY(!screen->cubit());
  }
};

LORVENDA_TEST(TestProfileScreen)
#include "test_profile_screen.moc"
