#include "common/test_registry.h"
#include "common/typing.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "my_app.h"
#include "core/app_scope.h"
#include "screens/main_view/cubit/language_cubit.h"
#include "screens/auth/auth_widgets.h"
#include "screens/auth/cubit/auth_cubit.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/login_view.h"
#include "screens/cart/cart_screen.h"
#include "screens/main_view/cart_badge.h"
#include "screens/main_view/main_view_screen.h"
#include "screens/profile/cubit/profile_cubit.h"
#include "screens/main_view/mobile_bars.h"
#include "screens/main_view/navigation_rail.h"
#include "screens/main_view/shell_header.h"
#include "screens/main_view/update_check.h"
#include "services/cart_service.h"
#include "shell_fixture.h"
#include "store_routes.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/fitted_label.h"
#include "widgets/responsive.h"
#include "widgets/rounded_popup.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWidgetAction>

using shelltest::Frame;

namespace {
SharedPreferencesManager &prefs() { return SharedPreferencesManager::instance(); }

// The real shell around recorded child pages.
ScreenFactories withRealShell() {
  ScreenFactories f = shelltest::recordingFactories();
  f.mainView = [] { return static_cast<QWidget *>(new MainViewScreen); };
  return f;
}

// The shell at the desktop width, its window active, on the home page.
bool showHomeActive(Frame &frame) {
  frame.view->resize(1280, 800);
  frame.view->show();
  frame.view->activateWindow();
  return QTest::qWaitForWindowActive(frame.view.get()) && frame.go(QStringLiteral("/dashboard"));
}

// The header's search field, once the header is built.
QLineEdit *headerField(Frame &frame) {
  QWidget *box = frame.view->findChild<QWidget *>(QStringLiteral("headerSearch"));
  return box ? box->findChild<QLineEdit *>() : nullptr;
}

LanguageModel language(const char *id, std::optional<QString> shortCode, const char *direction = "rtl") {
  LanguageModel l;
  l.id = QString::fromLatin1(id);
  l.title = QStringLiteral("title ") + QString::fromLatin1(id);
  l.langTitle = QStringLiteral("own ") + QString::fromLatin1(id);
  l.short_ = std::move(shortCode);
  if (direction) l.direction = QString::fromLatin1(direction);
  l.image = QStringLiteral("http://127.0.0.1:9/flag.png");
  return l;
}

// Where a real key goes: into the open popup (to its widget that has the
// keyboard, else to the popup itself), else to the focus widget.
void pressKey(Qt::Key key) {
  QWidget *popup = QApplication::activePopupWidget();
  QWidget *to = popup ? (popup->focusWidget() ? popup->focusWidget() : popup) : QApplication::focusWidget();
  QVERIFY(to);
  QTest::keyClick(to, key);
}

// The keys a table names: "Down", "Up", "Tab", "Return", "Space", "Escape".
Qt::Key namedKey(const QString &name) {
  static const QHash<QString, Qt::Key> keys{{QStringLiteral("Down"), Qt::Key_Down},     {QStringLiteral("Up"), Qt::Key_Up},
                                            {QStringLiteral("Tab"), Qt::Key_Tab},       {QStringLiteral("Return"), Qt::Key_Return},
                                            {QStringLiteral("Space"), Qt::Key_Space},   {QStringLiteral("Escape"), Qt::Key_Escape}};
  return keys.value(name, Qt::Key_unknown);
}

// Whether the focus ring of `w` shows.
bool ringShows(const QWidget *w) {
  const auto *ring = w ? w->findChild<QWidget *>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly) : nullptr;
  return ring && ring->isVisible();
}

// An entry of a header menu by what it says: the user menu's by their
// object names, the language list's by their titles.
QString entryName(const QWidget *row) {
  if (!row) return {};
  if (row->objectName().startsWith(QLatin1String("userMenuEntry"))) return row->objectName();
  const auto *title = row->findChild<FittedLabel *>();
  return title ? title->fullText() : row->objectName();
}
}  // namespace

class TestMainView : public QObject {
  Q_OBJECT
  std::unique_ptr<shelltest::Environment> env_;

  // Until the store has seen no new request for a while.
  void settle() {
    for (qsizetype seen = -1; seen != env_->store().requests().size();) {
      seen = env_->store().requests().size();
      QTest::qWait(300);
    }
  }

  // The shell on its home page at `width`, every part of the header loaded
  // (it is built again as the user and the languages arrive), the keyboard
  // in the header's search field.
  bool homeSettledWithKeyboard(Frame &frame, int width = 1280) {
    frame.view->resize(width, 800);
    frame.view->show();
    frame.view->activateWindow();
    if (!QTest::qWaitForWindowActive(frame.view.get()) || !frame.go(QStringLiteral("/dashboard"))) return false;
    const bool loaded = QTest::qWaitFor(
        [&] {
          auto *name = frame.view->findChild<QLabel *>(QStringLiteral("userName"));
          auto *face = frame.view->findChild<QWidget *>(QStringLiteral("languageFace"));
          return name && name->isVisible() && !name->text().isEmpty() && face && face->isVisible() && headerField(frame);
        },
        10000);
    if (!loaded) return false;
    settle();
    QLineEdit *search = headerField(frame);
    search->setFocus();
    return QTest::qWaitFor([&] { return search->hasFocus(); });
  }

  // Tab from the search field to a header menu's button, its key opens the
  // menu; the open menu.
  QMenu *openByKeyboard(Frame &frame, const QString &which) {
    const bool user = which == QLatin1String("user");
    QWidget *button = user ? static_cast<QWidget *>(frame.view->findChild<UserMenu *>())
                           : frame.view->findChild<QWidget *>(QStringLiteral("languageFace"));
    if (!button || !typing::tabUntil([&] { return button->hasFocus(); }, headerField(frame))) return nullptr;
    if (!ringShows(button)) return nullptr;
    // Enter on one, Space on the other: either opens either.
    QTest::keyClick(button, user ? Qt::Key_Return : Qt::Key_Space);
    QMenu *menu = user ? frame.view->findChild<UserMenu *>()->menu() : frame.view->findChild<LanguageDropDown *>()->menu();
    if (!QTest::qWaitFor([&] { return menu && QApplication::activePopupWidget() == menu; })) return nullptr;
    // What the window system says of the popup's showing is handled while it
    // shows, as it is on a desktop (on the offscreen platform, a popup's
    // activation handled after it closed would take the keyboard with it).
    QCoreApplication::processEvents();
    return menu;
  }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<shelltest::Environment>();
    QVERIFY(env_->ok());
    MyApp::provideStateHolders(AppScope::instance());
    // The installed version is newer than anything offered: no dialogs.
    env_->store().setAppVersion(QStringLiteral("1.0"));
  }
  void init() {
    env_->reset();
    env_->signIn();
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
  }
  // A popup a failed case left open would hold the keyboard of the next.
  void cleanup() {
    while (QWidget *popup = QApplication::activePopupWidget()) popup->close();
  }
  void cleanupTestCase() { Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")}); }

  void mobileIndexForPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected");
    QTest::newRow("home") << QStringLiteral("/dashboard") << 3 << 0;
    QTest::newRow("one category") << QStringLiteral("/categories/1-x") << 0 << 1;
    QTest::newRow("branded section") << QStringLiteral("/lorvendane") << 0 << 2;
    QTest::newRow("library") << QStringLiteral("/library") << 0 << 3;
    QTest::newRow("profile") << QStringLiteral("/profile") << 0 << 4;
    QTest::newRow("document keeps the index") << QStringLiteral("/document/12-x") << 3 << 3;
    QTest::newRow("bare path keeps the index") << QStringLiteral("/") << 2 << 2;
    QTest::newRow("profile inside the path") << QStringLiteral("/show-more/x/profile") << 1 << 4;
    QTest::newRow("dashboard before library") << QStringLiteral("/library/dashboard") << 2 << 0;
    QTest::newRow("substring, not segment") << QStringLiteral("/categoriesx") << 0 << 1;
  }
  void mobileIndexForPath() {
    QFETCH(QString, path);
    QFETCH(int, current);
    QFETCH(int, expected);
    QCOMPARE(MainViewScreen::mapPathToIndex_(path, current), expected);
  }

  // Two changes within 200 ms both apply, in order; none lands on a shell
  // that has gone.
  void bottomBarFollowsRouteChanges() {
    Frame f(withRealShell());
    f.view->resize(420, 800);
    QVERIFY(f.go(QStringLiteral("/dashboard")));
    QPointer<MainViewScreen> shell = MainViewScreen::globalKey;
    QVERIFY(shell);
    QList<int> seen;
    connect(shell, &MainViewScreen::rebuilt, this, [&] { seen << shell->currentMobileIndex(); });
    QVERIFY(f.pushPath(QStringLiteral("/categories")));
    QVERIFY(f.pushPath(QStringLiteral("/library")));
    QCOMPARE(shell->currentMobileIndex(), 0);
    QTRY_COMPARE(shell->currentMobileIndex(), 3);
    QVERIFY(seen.contains(1));
    QCOMPARE(seen.indexOf(1) < seen.lastIndexOf(3), true);
    auto *bar = shell->findChild<CurvedNavigationBar *>();
    QVERIFY(bar);
    QCOMPARE(bar->index(), 3);

    QVERIFY(f.pushPath(QStringLiteral("/profile")));
    f.view.reset();  // the shell goes before its delayed update
    QTest::qWait(300);
    QVERIFY(!shell);
  }

  void bottomBarTapPushes_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("path");
    QTest::newRow("home") << 0 << QStringLiteral("/dashboard");
    QTest::newRow("categories") << 1 << QStringLiteral("/categories");
    QTest::newRow("branded section") << 2 << QStringLiteral("/lorvendane");
    QTest::newRow("library") << 3 << QStringLiteral("/library");
    QTest::newRow("profile") << 4 << QStringLiteral("/profile");
  }
  void bottomBarTapPushes() {
    QFETCH(int, index);
    QFETCH(QString, path);
    Frame f(withRealShell());
    f.view->resize(420, 800);
    QVERIFY(f.go(QStringLiteral("/news")));
    auto *bar = MainViewScreen::globalKey->findChild<CurvedNavigationBar *>();
    QVERIFY(bar);
    QTRY_VERIFY(bar->width() > 0);
    // The entry's centre, mirrored in right-to-left layouts.
    const QPoint at(int(bar->entryCentre(index)), bar->height() - 20);
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
    QTRY_COMPARE(f.router->currentPath(), path);
    QCOMPARE(MainViewScreen::globalKey->currentMobileIndex(), index);
  }

  void formFollowsWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("desktop");
    QTest::newRow("1280") << 1280 << true;
    QTest::newRow("exactly 1100") << 1100 << true;
    QTest::newRow("1099") << 1099 << false;
    QTest::newRow("tablet 900") << 900 << false;
    QTest::newRow("exactly 650") << 650 << false;
    QTest::newRow("mobile 420") << 420 << false;
  }
  void formFollowsWidth() {
    QFETCH(int, width);
    QFETCH(bool, desktop);
    Frame f(withRealShell());
    f.view->resize(width, 800);
    QVERIFY(f.go(QStringLiteral("/news")));
    MainViewScreen *shell = MainViewScreen::globalKey;
    QVERIFY(shell);
    QTRY_VERIFY(shell->outlet() != nullptr);
    QTRY_COMPARE(shell->findChild<ShellHeader *>() != nullptr, desktop);
    QCOMPARE(shell->findChild<NavigationRail *>() != nullptr, desktop);
    QCOMPARE(shell->findChild<CurvedNavigationBar *>() != nullptr, !desktop);
    QCOMPARE(shell->findChild<MobileTopBlock *>() != nullptr, !desktop);
    // The child page sits in the outlet of the form on screen.
    QCOMPARE(f.view->currentChild()->parentWidget(), shell->outlet());
  }

  void firstFrameAtBarePathGoesHomeOnce() {
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/")));
    QTRY_COMPARE(f.router->currentPath(), QStringLiteral("/dashboard"));
    QCOMPARE(f.history(), (QStringList{QStringLiteral("/"), QStringLiteral("/dashboard")}));
    QVERIFY(f.pushPath(QStringLiteral("/")));
    QTest::qWait(100);
    QCOMPARE(f.router->currentPath(), QStringLiteral("/"));
  }

  void shellFirstAtHomeRedirectsLaterAtBarePath() {
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/dashboard")));
    QTest::qWait(50);
    QCOMPARE(f.history(), QStringList{QStringLiteral("/dashboard")});
    QVERIFY(f.pushPath(QStringLiteral("/")));
    QTRY_COMPARE(f.router->currentPath(), QStringLiteral("/dashboard"));
    QVERIFY(f.pushPath(QStringLiteral("/")));
    QTest::qWait(100);
    QCOMPARE(f.router->currentPath(), QStringLiteral("/"));
  }

  void backButton_data() {
    QTest::addColumn<QStringList>("pushed");
    QTest::addColumn<QStringList>("after");
    const QString home = QStringLiteral("/dashboard");
    const QString news = QStringLiteral("/news");
    const QString doc = QStringLiteral("/document/12-x");
    QTest::newRow("empty history") << QStringList{} << QStringList{home};
    QTest::newRow("on the home page") << QStringList{home} << QStringList{home};
    QTest::newRow("home last of several") << QStringList{news, home} << QStringList{news, home};
    QTest::newRow("document from home") << QStringList{home, doc} << QStringList{home};
    QTest::newRow("three deep") << QStringList{home, news, doc} << QStringList{home, news};
    QTest::newRow("lone page") << QStringList{doc} << QStringList{home};
    // A reader is not built again from its path: it comes back as it was.
    QTest::newRow("page over a reader") << QStringList{home, QStringLiteral("/txtViewer"), doc}
                                        << QStringList{home, QStringLiteral("/txtViewer")};
  }
  void backButton() {
    QFETCH(QStringList, pushed);
    QFETCH(QStringList, after);
    Frame f;
    for (const QString &p : pushed) QVERIFY(f.pushPath(p));
    const quint64 lastSerial = f.router->stack().isEmpty() ? 0 : f.router->stack().last().serial;
    const bool stays = !pushed.isEmpty() && pushed.last() == QLatin1String("/dashboard");
    const quint64 previousSerial = f.router->stack().size() > 1 ? f.router->stack().at(f.router->stack().size() - 2).serial : 0;
    const bool overReader = pushed.size() > 1 && pushed.at(pushed.size() - 2) == QLatin1String("/txtViewer");
    MainViewScreen::goBack(*f.router);
    QTRY_COMPARE(f.history(), after);
    // The page shown again is a fresh entry, unless nothing moved or it is
    // a reader, which keeps its entry.
    QCOMPARE(f.router->stack().last().serial == lastSerial, stays);
    if (overReader) QCOMPARE(f.router->stack().last().serial, previousSerial);
  }

  void authCheck_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("stored");
    const QByteArray user = QJsonDocument(QJsonObject{{QStringLiteral("data"),
                                                       QJsonObject{{QStringLiteral("id"), QStringLiteral("501")},
                                                                   {QStringLiteral("name"), QStringLiteral("تازه")}}}})
                                .toJson();
    QTest::newRow("200 with a user") << 200 << user << true;
    QTest::newRow("201 with a user") << 201 << user << true;
    QTest::newRow("204") << 204 << QByteArray() << false;
    QTest::newRow("401") << 401 << QByteArray(R"({"message":"Unauthenticated."})") << false;
    QTest::newRow("200 with null data") << 200 << QByteArray(R"({"data":null})") << false;
    QTest::newRow("200 with a list") << 200 << QByteArray(R"({"data":[1,2]})") << false;
    QTest::newRow("200 malformed") << 200 << QByteArray(R"({"data":{)") << false;
    QTest::newRow("500") << 500 << QByteArray("{}") << false;
  }
  void authCheck() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, stored);
    const QString before = QStringLiteral(R"({"id":"old"})");
    prefs().setString(QStringLiteral("user"), before);
    env_->store().route("GET", QStringLiteral("/v1/auth/check"),
                        [=](const StoreRequest &) { return StoreReply::bytes(body, "application/json", status); });
    env_->store().clearRequests();
    MainViewScreen shell;
    const QJsonValue result = QCoro::waitFor(shell.checkAuth());
    const auto requests = env_->store().requestsTo("GET", QStringLiteral("/v1/auth/check"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().bearerToken(), LocalStore::demoToken());
    const QString now = prefs().getString(QStringLiteral("user")).value_or(QString());
    if (stored) {
      QVERIFY(result.isObject());
      QCOMPARE(QJsonDocument::fromJson(now.toUtf8()).object().value(QStringLiteral("name")).toString(), QStringLiteral("تازه"));
    } else {
      QCOMPARE(result, QJsonValue(QJsonArray()));
      QCOMPARE(now, before);
    }
    // Never a sign-out.
    QCOMPARE(prefs().getString(QStringLiteral("token")).value_or(QString()), LocalStore::demoToken());
  }

  void setLanguage_data() {
    QTest::addColumn<QString>("shortCode");  // "-": absent
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("rtl");
    QTest::newRow("persian") << QStringLiteral("fa") << QStringLiteral("fa_IR") << true;
    QTest::newRow("arabic") << QStringLiteral("ar") << QStringLiteral("ar_AR") << true;
    QTest::newRow("urdu") << QStringLiteral("ur") << QStringLiteral("ur_UR") << true;
    QTest::newRow("punjabi") << QStringLiteral("pa") << QStringLiteral("pa_PA") << false;
    QTest::newRow("unknown code keeps the locale") << QStringLiteral("de") << QStringLiteral("en_US") << false;
    QTest::newRow("no code keeps the locale") << QStringLiteral("-") << QStringLiteral("en_US") << false;
  }
  void setLanguage() {
    QFETCH(QString, shortCode);
    QFETCH(QString, locale);
    QFETCH(bool, rtl);
    QVERIFY(Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")}));
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/news")));
    QPointer<MainViewScreen> shell = MainViewScreen::globalKey;
    QVERIFY(shell);
    QCOMPARE(shell->layoutDirection(), Qt::LeftToRight);
    const std::optional<QString> code = shortCode == QLatin1String("-") ? std::nullopt : std::optional<QString>(shortCode);
    shell->setLanguage(language("4", code, nullptr));

    QCOMPARE(prefs().getString(QStringLiteral("lang_id")), std::optional<QString>(QStringLiteral("4")));
    QCOMPARE(prefs().getString(QStringLiteral("lang")), std::optional<QString>(code.value_or(QString())));
    QCOMPARE(prefs().getString(QStringLiteral("dir")), std::optional<QString>(QString()));
    QCOMPARE(Localization::instance().locale().name(), locale);
    QCOMPARE(prefs().getString(QStringLiteral("locale")), std::optional<QString>(locale));
    QCOMPARE(QGuiApplication::layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QTRY_COMPARE(shell->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QVERIFY(shell->chosenLanguage() && shell->chosenLanguage()->id == QStringLiteral("4"));
    // Through "/handler" to the home page alone, in the same shell.
    QTRY_COMPARE(f.history(), QStringList{QStringLiteral("/dashboard")});
    QCOMPARE(MainViewScreen::globalKey.data(), shell.data());
  }

  // A translation file that cannot be loaded: the language shown stays, so do
  // the stored choice and the page, and an error notice says so.
  void languageWhoseTranslationsFailKeepsTheLanguage_data() {
    QTest::addColumn<QByteArray>("contents");  // empty: no file at all
    QTest::newRow("damaged file") << QByteArray("{\"home\": ");
    QTest::newRow("missing file") << QByteArray();
  }
  void languageWhoseTranslationsFailKeepsTheLanguage() {
    QFETCH(QByteArray, contents);
    QVERIFY(Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")}));
    prefs().setString(QStringLiteral("lang_id"), QStringLiteral("2"));
    QTemporaryDir translations;
    for (const char *name : {"en-US.json", "fa-IR.json"})
      QVERIFY(QFile::copy(QStringLiteral(":/assets/translations/") + QLatin1String(name), translations.filePath(QLatin1String(name))));
    if (!contents.isEmpty()) {
      QFile broken(translations.filePath(QStringLiteral("pa-PA.json")));
      QVERIFY(broken.open(QIODevice::WriteOnly));
      broken.write(contents);
    }
    Localization::setTranslationsDir(translations.path());
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/news")));
    QPointer<MainViewScreen> shell = MainViewScreen::globalKey;
    QVERIFY(shell);
    shell->setLanguage(language("4", QStringLiteral("pa"), "ltr"));
    Localization::setTranslationsDir(QString());

    QCOMPARE(Localization::instance().locale().name(), QStringLiteral("en_US"));
    QCOMPARE(loc::t("home"), QStringLiteral("Home"));
    QCOMPARE(prefs().getString(QStringLiteral("locale")), std::optional<QString>(QStringLiteral("en_US")));
    QCOMPARE(prefs().getString(QStringLiteral("lang_id")), std::optional<QString>(QStringLiteral("2")));
    Overlay *overlay = Overlay::of(shell);
    QTRY_COMPARE(overlay->currentNoticeText(), loc::t("an_error_occurred"));
    QCOMPARE(overlay->currentNoticeColor(), QColor(0xFFF44336));
    QTest::qWait(50);
    QCOMPARE(f.history(), QStringList{QStringLiteral("/news")});
  }

  // The rounded menus: translucent where a compositor blends them, cut to a
  // rounded mask where not (no black corners on a plain X server).
  void popupsAreRoundWithOrWithoutACompositor_data() {
    QTest::addColumn<bool>("translucency");
    QTest::newRow("compositor") << true;
    QTest::newRow("plain X server") << false;
  }
  void popupsAreRoundWithOrWithoutACompositor() {
    QFETCH(bool, translucency);
    rounded_popup::overrideTranslucency(translucency);
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/news")));
    // The header is rebuilt as the user and the languages arrive; then it stays.
    QTRY_VERIFY([&] {
      auto *name = f.view->findChild<QLabel *>(QStringLiteral("userName"));
      return name && name->isVisible() && !name->text().isEmpty();
    }());
    QTest::qWait(200);
    QPointer<UserMenu> userMenu = f.view->findChild<UserMenu *>();
    QVERIFY(userMenu);
    QTest::mouseClick(userMenu, Qt::LeftButton);
    QTRY_VERIFY(userMenu && userMenu->menu() && userMenu->menu()->isVisible());
    QPointer<QMenu> menu = userMenu->menu();
    QCOMPARE(menu->testAttribute(Qt::WA_TranslucentBackground), translucency);
    const QRegion mask = menu->mask();
    if (translucency) {
      QVERIFY(mask.isEmpty());
    } else {
      QVERIFY(!mask.isEmpty());
      const QRect r = menu->rect();
      for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        QVERIFY2(!mask.contains(corner), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
      QVERIFY(mask.contains(r.center()));
      QVERIFY(mask.contains(QPoint(r.center().x(), r.top())));
      // On a real X server, what shows at a corner is what lies under it.
      if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QTest::qWait(300);
        QVERIFY(menu && menu->isVisible());
        const QImage screen = menu->screen()->grabWindow(0).toImage();
        const QPoint corner = menu->mapToGlobal(QPoint(1, 1));
        QVERIFY(QColor(screen.pixel(corner)).lightness() > 100);
      }
    }
    if (menu) menu->close();
    rounded_popup::overrideTranslucency(std::nullopt);
  }

  // The language shown as chosen: the stored id's; without one, or with
  // one the list lacks, the interface's own language; else the first.
  void languageShownAsChosen_data() {
    QTest::addColumn<QString>("stored");  // "-": absent
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("chosen");  // empty: none
    QTest::newRow("nothing stored, Persian interface") << QStringLiteral("-") << QStringLiteral("fa_IR") << 3 << QStringLiteral("2");
    QTest::newRow("nothing stored, English interface") << QStringLiteral("-") << QStringLiteral("en_US") << 3 << QStringLiteral("1");
    QTest::newRow("stored id") << QStringLiteral("3") << QStringLiteral("fa_IR") << 3 << QStringLiteral("3");
    QTest::newRow("unknown id") << QStringLiteral("9") << QStringLiteral("fa_IR") << 3 << QStringLiteral("2");
    QTest::newRow("interface language not offered") << QStringLiteral("-") << QStringLiteral("ru_RU") << 3 << QStringLiteral("1");
    QTest::newRow("empty list") << QStringLiteral("2") << QStringLiteral("fa_IR") << 0 << QString();
  }
  void languageShownAsChosen() {
    QFETCH(QString, stored);
    QFETCH(QString, locale);
    QFETCH(int, count);
    QFETCH(QString, chosen);
    if (stored != QLatin1String("-")) prefs().setString(QStringLiteral("lang_id"), stored);
    QVERIFY(Localization::instance().setLocale(Localization::chooseStartLocale(locale)));
    const QList<LanguageModel> all{language("1", QStringLiteral("en")), language("2", QStringLiteral("fa")),
                                   language("3", QStringLiteral("tr"))};
    const auto pick = MainViewScreen::getUserLang(all.mid(0, count));
    QCOMPARE(pick.has_value(), !chosen.isEmpty());
    if (pick) QCOMPARE(*pick->id, chosen);
  }

  // The header's drop-down, with no language stored, shows the interface's
  // language, and names every language in the interface's own language.
  void dropDownNamesLanguagesInTheInterfaceLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("Persian") << QStringLiteral("fa_IR") << QStringLiteral("فارسی")
                             << QStringList{"انگلیسی", "فارسی", "ترکی", "عربی", "روسی", "پنجابی", "فرانسوی", "اردو"};
    QTest::newRow("English") << QStringLiteral("en_US") << QStringLiteral("English")
                             << QStringList{"English", "Persian", "Turkish", "Arabic", "Russian", "Punjabi", "French", "Urdu"};
  }
  void dropDownNamesLanguagesInTheInterfaceLanguage() {
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    QFETCH(QStringList, offered);
    QVERIFY(Localization::instance().setLocale(Localization::chooseStartLocale(locale)));
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/news")));
    QTRY_VERIFY_WITH_TIMEOUT(f.view->findChild<FittedLabel *>(QStringLiteral("languageTitle")), 10000);
    QCOMPARE(f.view->findChild<FittedLabel *>(QStringLiteral("languageTitle"))->fullText(), shown);
    auto *dropDown = f.view->findChild<LanguageDropDown *>();
    QVERIFY(dropDown);
    QTest::mouseClick(f.view->findChild<QWidget *>(QStringLiteral("languageFace")), Qt::LeftButton);
    QTRY_VERIFY(dropDown->menu() && dropDown->menu()->isVisible());
    QMenu *menu = dropDown->menu();
    QStringList names;
    for (QWidget *row : menu->findChildren<QWidget *>(QStringLiteral("languageEntry")))
      names << row->findChild<FittedLabel *>()->fullText();
    QCOMPARE(names, offered);
    menu->close();
  }

  void onlyLanguagesWithOwnTitleAndImageAreOffered() {
    QList<LanguageModel> list{language("1", QStringLiteral("en")), language("2", QStringLiteral("fa")),
                              language("3", QStringLiteral("tr"))};
    list[1].langTitle.reset();
    list[2].image.reset();
    const auto offered = LanguageDropDown::offered(list);
    QCOMPARE(offered.size(), 1);
    QCOMPARE(*offered.first().id, QStringLiteral("1"));
  }

  // The badge shows what it was started with (the count of the badge it
  // replaces) until its own fetch of the server cart answers; the local copy
  // is not what it counts.
  void cartBadgeFollowsServerCart_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("serverFails");
    QTest::addColumn<int>("expected");
    QTest::newRow("fresh badge") << 0 << false << 2;
    QTest::newRow("rebuilt badge") << 5 << false << 2;
    QTest::newRow("fresh badge, fetch fails") << 0 << true << 0;
    QTest::newRow("rebuilt badge, fetch fails") << 3 << true << 3;
  }
  void cartBadgeFollowsServerCart() {
    QFETCH(int, start);
    QFETCH(bool, serverFails);
    QFETCH(int, expected);
    env_->store().setState(QStringLiteral("cart"), QJsonArray{QStringLiteral("4002"), QStringLiteral("4004")});
    prefs().setString(QStringLiteral("cart"), QStringLiteral(R"([{"id":"9","title":"stale"}])"));
    if (serverFails) env_->store().failWith("GET", QStringLiteral("/v1/cart"), 500);
    CartBadge badge(new QLabel, start);
    QSignalSpy changes(&badge, &CartBadge::countChanged);
    QCOMPARE(badge.count(), start);
    QTRY_VERIFY(badge.service()->synced());
    QCOMPARE(badge.count(), expected);
    QCOMPARE(badge.findChild<QLabel *>(QStringLiteral("cartBadgeCount"))->text(), QString::number(expected));
    QCOMPARE(changes.size(), expected == start ? 0 : 1);
    env_->store().clearScripts();
  }

  void cartHandlerRebuildsBadge() {
    env_->store().setState(QStringLiteral("cart"), QJsonArray());
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/news")));
    QPointer<MainViewScreen> shell = MainViewScreen::globalKey;
    QTRY_VERIFY(shell->findChild<CartBadge *>());
    QCOMPARE(shell->findChild<CartBadge *>()->count(), 0);
    env_->store().setState(QStringLiteral("cart"), QJsonArray{QStringLiteral("4002")});
    QCoro::waitFor(shell->cartHandler());
    QTRY_VERIFY(shell->findChild<CartBadge *>() && shell->findChild<CartBadge *>()->count() == 1);
    // A handler that finishes after the shell has gone does nothing.
    auto late = shell->cartHandler();
    f.view.reset();
    QCoro::waitFor(late);
    QVERIFY(!shell);
  }

  void globalKeyFollowsTheShell() {
    QTRY_VERIFY(!MainViewScreen::globalKey);
    {
      Frame f(withRealShell());
      QVERIFY(f.go(QStringLiteral("/dashboard")));
      QVERIFY(MainViewScreen::globalKey);
      QCOMPARE(f.view->currentPage(), MainViewScreen::globalKey.data());
      QVERIFY(f.go(QStringLiteral("/login")));
      QTRY_VERIFY(!MainViewScreen::globalKey);
    }
    QVERIFY(!MainViewScreen::globalKey);
  }

  void railSelection() {
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/dashboard")));
    QPointer<MainViewScreen> shell = MainViewScreen::globalKey;
    const auto indexOf = [&](const char *route) {
      const auto items = shell->currentRailItems();
      for (int i = 0; i < items.size(); ++i)
        if (!items[i].isEmpty && items[i].route == QLatin1String(route)) return i;
      return -1;
    };
    // The update item highlights without navigating and shows the prompt.
    shell->selectItems_(indexOf("update"));
    QVERIFY(shell->currentRailItems()[indexOf("update")].isSelected);
    QVERIFY(!shell->currentRailItems()[0].isSelected);
    QVERIFY(shell->updatePromptShown());
    QCOMPARE(f.router->currentPath(), QStringLiteral("/dashboard"));
    // Once the prompt goes, the rail shows the page on screen again.
    auto *prompt = shell->window()->findChild<UpdatePromptBar *>();
    QVERIFY(prompt);
    Q_EMIT prompt->dismissed();
    QTRY_VERIFY(!shell->updatePromptShown());
    QTRY_VERIFY(shell->currentRailItems()[0].isSelected);
    QVERIFY(!shell->currentRailItems()[indexOf("update")].isSelected);
    // A library tap navigates.
    shell->selectItems_(indexOf("library"));
    QTRY_COMPARE(f.router->currentPath(), QStringLiteral("/library"));
    // The blank spacer is not an item.
    shell->selectItems_(4);
    QVERIFY(shell->currentRailItems()[indexOf("library")].isSelected);
    // A locale change gives a fresh list, which still shows the page on screen.
    Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")});
    QVERIFY(!shell->currentRailItems()[0].isSelected);
    QVERIFY(shell->currentRailItems()[indexOf("library")].isSelected);
  }

  // The rail shows the page on screen however it was reached: a link, the
  // menu, a purchase that leads to the library. A page without a rail item
  // selects none.
  void railFollowsThePageShown_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("selected");  // the route of the selected item; empty: none
    QTest::newRow("library") << "/library" << "library";
    QTest::newRow("home") << "/dashboard" << "dashboard";
    QTest::newRow("a category") << "/categories/12-x" << "categories";
    QTest::newRow("branded list") << "/lorvendane" << "lorvendane";
    QTest::newRow("a competition") << "/competitions/12-x" << "competitions";
    QTest::newRow("news") << "/news" << "";
    QTest::newRow("questions") << "/faq" << "";
    QTest::newRow("profile") << "/profile" << "";
    QTest::newRow("a document") << "/document/4001-x" << "";
  }
  void railFollowsThePageShown() {
    QFETCH(QString, path);
    QFETCH(QString, selected);
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/competitions")));
    QPointer<MainViewScreen> shell = MainViewScreen::globalKey;
    QVERIFY(f.pushPath(path));
    QStringList on;
    for (const RailItem &item : shell->currentRailItems())
      if (item.isSelected) on << item.route;
    QCOMPARE(on, selected.isEmpty() ? QStringList() : QStringList{selected});
    // The rail on screen shows it too.
    const auto shown = [&] {
      for (NavigationRail *rail : shell->findChildren<NavigationRail *>())
        if (rail->isVisible()) return rail->selectedRoute();
      return QStringLiteral("<no rail>");
    };
    QTRY_COMPARE(shown(), selected);
  }

  // A route change asks for the cart once: a rail tap rebuilds the chrome,
  // whose badge fetches it; a link leaves the chrome as it is.
  void routeChangeAsksForTheCartOnce_data() {
    QTest::addColumn<bool>("railTap");
    QTest::addColumn<int>("fetches");
    QTest::newRow("rail tap") << true << 1;
    QTest::newRow("link") << false << 0;
  }
  void routeChangeAsksForTheCartOnce() {
    QFETCH(bool, railTap);
    QFETCH(int, fetches);
    settle();
    env_->store().clearRequests();
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/news")));
    QPointer<MainViewScreen> shell = MainViewScreen::globalKey;
    settle();
    QCOMPARE(env_->store().requestsTo("GET", QStringLiteral("/v1/cart")).size(), 1);  // the shell's first build
    env_->store().clearRequests();
    if (railTap) shell->selectItems_(1);  // the library
    else QVERIFY(f.pushPath(QStringLiteral("/library")));
    QTRY_COMPARE(f.router->currentPath(), QStringLiteral("/library"));
    settle();
    QCOMPARE(env_->store().requestsTo("GET", QStringLiteral("/v1/cart")).size(), fetches);
  }

  // After a payment from credit the user menu shows the credit the service
  // now holds, not the one stored before.
  void headerCreditFollowsACreditPayment() {
    settle();
    env_->store().clearScripts();
    // The account as the store keeps it (a case above answers it otherwise).
    env_->store().route("GET", QStringLiteral("/v1/auth/check"), [store = &env_->store()](const StoreRequest &r) {
      return storeroutes::isDemo(r) ? StoreReply::data(storeroutes::demoUser(*store)) : storeroutes::unauthenticated();
    });
    env_->store().setState(QStringLiteral("cart"), QJsonArray{QStringLiteral("4002")});
    ScreenFactories factories = withRealShell();
    factories.cart = [] { return static_cast<QWidget *>(new CartScreen); };
    Frame f(factories);
    QVERIFY(f.go(QStringLiteral("/cart")));
    QPointer<MainViewScreen> shell = MainViewScreen::globalKey;
    const auto credit = [&] {
      for (UserMenu *menu : shell->findChildren<UserMenu *>())
        if (menu->isVisible()) return menu->creditShown();
      return QString();
    };
    const QString unit = env_->store().state(QStringLiteral("user")).toObject().value(QStringLiteral("credit_details"))
                             .toObject().value(QStringLiteral("unit")).toString();
    QTRY_COMPARE(credit(), QStringLiteral("125,000 ") + unit);
    auto *cart = qobject_cast<CartScreen *>(f.page());
    QVERIFY(cart);
    QTRY_COMPARE_WITH_TIMEOUT(cart->items.size(), 1, 15000);
    QCoro::waitFor(cart->shoppingByCredit(nullptr));
    QTRY_COMPARE(credit(), QStringLiteral("80,000 ") + unit);
    const QJsonObject stored = QJsonDocument::fromJson(prefs().getString(QStringLiteral("user")).value_or(QString()).toUtf8()).object();
    QCOMPARE(stored.value(QStringLiteral("credit")).toInteger(), qint64(80000));
    settle();
  }

  // The profile's load stores the user the service holds now; the user menu
  // shows the same credit and name.
  void headerFollowsTheProfilesLoad() {
    settle();
    env_->store().clearScripts();
    env_->store().route("GET", QStringLiteral("/v1/auth/check"), [store = &env_->store()](const StoreRequest &r) {
      return storeroutes::isDemo(r) ? StoreReply::data(storeroutes::demoUser(*store)) : storeroutes::unauthenticated();
    });
    env_->store().setState(QStringLiteral("user"), env_->store().fixture(QStringLiteral("user")));
    env_->signIn();  // the stored user as the store has it
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/news")));
    QPointer<MainViewScreen> shell = MainViewScreen::globalKey;
    const auto shown = [&] {
      for (UserMenu *menu : shell->findChildren<UserMenu *>())
        if (menu->isVisible()) return menu->creditShown();
      return QString();
    };
    QJsonObject user = env_->store().state(QStringLiteral("user")).toObject();
    const QString unit = user.value(QStringLiteral("credit_details")).toObject().value(QStringLiteral("unit")).toString();
    QTRY_COMPARE(shown(), QStringLiteral("125,000 ") + unit);
    // Spent elsewhere (another device, the site).
    user.insert(QStringLiteral("credit"), 104000);
    env_->store().setState(QStringLiteral("user"), user);
    auto *profile = AppScope::instance().get<ProfileCubit>();
    QVERIFY(profile);
    QCoro::waitFor(profile->getData());
    QVERIFY(std::holds_alternative<ProfileSuccessState>(profile->state()));
    QTRY_COMPARE(shown(), QStringLiteral("104,000 ") + unit);
    settle();
  }

  void userTexts_data() {
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("credit");
    QTest::newRow("name and credit") << QByteArray(R"({"name":"سارا","credit":1250000,"credit_details":{"unit":"تومان"}})")
                                     << QStringLiteral("سارا") << QStringLiteral("1,250,000 تومان");
    QTest::newRow("no name: national number") << QByteArray(R"({"username":"989121234567","credit":"500"})")
                                              << QStringLiteral("09121234567") << QStringLiteral("500");
    QTest::newRow("empty name") << QByteArray(R"({"name":"","username":"989351112233","credit":0,"credit_details":{}})")
                                << QStringLiteral("09351112233") << QStringLiteral("0");
  }
  void userTexts() {
    QFETCH(QByteArray, user);
    QFETCH(QString, name);
    QFETCH(QString, credit);
    const QJsonObject o = QJsonDocument::fromJson(user).object();
    QCOMPARE(UserMenu::displayName(o), name);
    QCOMPARE(UserMenu::creditText(o), credit);
  }

  void damagedStoredUserShowsError() {
    prefs().setString(QStringLiteral("user"), QStringLiteral("not json"));
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/news")));
    QTRY_VERIFY(MainViewScreen::globalKey->findChild<QLabel *>(QStringLiteral("userName")));
    auto *name = MainViewScreen::globalKey->findChild<QLabel *>(QStringLiteral("userName"));
    QTRY_COMPARE(name->text(), QStringLiteral("Error"));
    const auto r = QCoro::waitFor(MainViewScreen::globalKey->getUserData());
    QVERIFY(!r.ok());
  }

  // A language list that could not be loaded (the service was away) leaves
  // the header without its language control; the sync button loads it again.
  void syncLoadsALanguageListThatFailed() {
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/news")));
    auto *languages = AppScope::instance().get<LanguageCubit>();
    QVERIFY(languages);
    QTRY_VERIFY_WITH_TIMEOUT(f.view->findChild<FittedLabel *>(QStringLiteral("languageTitle")), 10000);
    env_->store().failWith("GET", QStringLiteral("/v1/languages"), 500, "{}", 1);
    QCoro::waitFor(languages->getLanguages());
    QVERIFY(std::holds_alternative<LanguageErrorState>(languages->state()));
    QTRY_VERIFY(!f.view->findChild<FittedLabel *>(QStringLiteral("languageTitle")));
    QCoro::waitFor(MainViewScreen::globalKey->syncData());
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<LanguageLoadedState>(languages->state()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(f.view->findChild<FittedLabel *>(QStringLiteral("languageTitle")), 10000);
  }

  // The sync button says the account is in sync only when the service
  // answered for it; a failed or refused check is told as such.
  void syncNotice_data() {
    QTest::addColumn<int>("status");  // of the account check; 0: the connection drops
    QTest::addColumn<bool>("done");
    QTest::newRow("answered") << 200 << true;
    QTest::newRow("service error") << 500 << false;
    QTest::newRow("sign-in refused") << 401 << false;
    QTest::newRow("no reply") << 0 << false;
  }
  void syncNotice() {
    QFETCH(int, status);
    QFETCH(bool, done);
    Frame f(withRealShell());
    QVERIFY(f.go(QStringLiteral("/news")));
    testenv::settleNetwork();
    const QString check = QStringLiteral("/v1/auth/check");
    if (status == 0) env_->store().drop("GET", check);
    else if (status != 200) env_->store().failWith("GET", check, status, "{}");
    QCoro::waitFor(MainViewScreen::globalKey->syncData());
    Overlay *overlay = Overlay::of(MainViewScreen::globalKey);
    QTRY_COMPARE(overlay->currentNoticeText(), done ? loc::t("sync_done") : loc::t("something_wrong"));
    QCOMPARE(overlay->currentNoticeColor() == QColor(0xFF009883), done);
    env_->store().clearScripts();
  }

  // A page shown over the shell (a book whose download ended) closes the
  // header's open menus: none stays over the new page.
  void headerMenusCloseWhenAnotherPageShows_data() {
    QTest::addColumn<QString>("menu");
    QTest::newRow("user menu") << "user";
    QTest::newRow("language menu") << "language";
  }
  void headerMenusCloseWhenAnotherPageShows() {
    QFETCH(QString, menu);
    shelltest::Frame frame(withRealShell());
    QVERIFY(showHomeActive(frame));
    QPointer<QMenu> open;
    if (menu == QLatin1String("user")) {
      UserMenu *user = nullptr;
      QTRY_VERIFY((user = frame.view->findChild<UserMenu *>()) && user->isVisible());
      QTest::mouseClick(user, Qt::LeftButton);
      QTRY_VERIFY((open = user->menu()) && open->isVisible());
    } else {
      LanguageDropDown *languages = nullptr;
      QWidget *face = nullptr;
      QTRY_VERIFY((languages = frame.view->findChild<LanguageDropDown *>()) &&
                  (face = languages->findChild<QWidget *>(QStringLiteral("languageFace"))) && face->isVisible());
      QTest::mouseClick(face, Qt::LeftButton);
      QTRY_VERIFY((open = languages->menu()) && open->isVisible());
    }
    QWidget *shell = frame.view->currentPage();
    frame.pushPath(QStringLiteral("/txtViewer"),
                   {{QStringLiteral("bookId"), QStringLiteral("2001")}, {QStringLiteral("textFilePath"), QString()}});
    QTRY_VERIFY(frame.view->currentPage() != shell);
    QTRY_VERIFY(!open || !open->isVisible());
    QVERIFY(!QApplication::activePopupWidget());
  }

  // After a sign-out the sign-in form takes the keyboard, as it does when
  // reached from the welcome screen, though a field of the shell had it.
  void signOutLeavesTheKeyboardToTheSignInForm() {
    ScreenFactories f = withRealShell();
    f.login = [] { return static_cast<QWidget *>(new LoginScreen); };
    shelltest::Frame frame(f);
    QVERIFY(showHomeActive(frame));
    QLineEdit *search = nullptr;
    QTRY_VERIFY((search = headerField(frame)));
    search->setFocus();
    QTRY_VERIFY(search->hasFocus());

    AuthCubit::logOutWithNewInstance();
    LoginScreen *login = nullptr;
    QTRY_VERIFY((login = frame.view->findChild<LoginScreen *>()) && login->view() && login->isVisible());
    QTRY_VERIFY(login->view()->phoneField->lineEdit()->hasFocus());
    // What is typed lands in the field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0912"));
    QCOMPARE(login->view()->phoneField->text(), QStringLiteral("0912"));
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
  }

  // Esc closes the quick search and gives the keyboard back to the header's
  // search field: what is typed next lands there.
  void quickSearchGivesTheKeyboardBack() {
    shelltest::Frame frame(withRealShell());
    QVERIFY(showHomeActive(frame));
    const auto headerField = [&] { return ::headerField(frame); };
    QTRY_VERIFY(headerField());
    headerField()->setFocus();
    QTRY_VERIFY(headerField()->hasFocus());
    QTest::keyClicks(headerField(), QStringLiteral("ab"));
    QTest::keyClick(headerField(), Qt::Key_Return);
    Overlay *overlay = Overlay::of(frame.view.get());
    QTRY_VERIFY(overlay->topDialog());
    QTRY_VERIFY(QApplication::focusWidget() && overlay->topDialog()->panel()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!overlay->topDialog());
    QTRY_VERIFY(headerField() && headerField()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cd"));
    QCOMPARE(headerField()->text(), QStringLiteral("abcd"));
  }

  // Without a mouse: Tab from the header's search field reaches the
  // header's buttons and the rail, and Enter on them does what a click does.
  void headerAndRailByKeyboard_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("route");
    QTest::newRow("cart button") << "cartButton" << "/cart";
    QTest::newRow("rail: library") << "railItem_library" << "/library";
  }
  void headerAndRailByKeyboard() {
    QFETCH(QString, target);
    QFETCH(QString, route);
    shelltest::Frame frame(withRealShell());
    QVERIFY(showHomeActive(frame));
    QLineEdit *search = nullptr;
    QTRY_VERIFY((search = headerField(frame)));
    QTRY_VERIFY(frame.view->findChild<QWidget *>(target));
    QWidget *wanted = frame.view->findChild<QWidget *>(target);
    search->setFocus();
    QTRY_VERIFY(QApplication::focusWidget());
    // The button itself or the cell that holds it takes the keyboard.
    const auto reached = [&] {
      QWidget *f = QApplication::focusWidget();
      return f && (f == wanted || wanted->isAncestorOf(f) || f->isAncestorOf(wanted));
    };
    QVERIFY2(typing::tabUntil(reached, search), qPrintable(QApplication::focusWidget()->objectName()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(frame.history().last(), route);
  }

  // Without a mouse: a header menu opened from the keyboard, its entries
  // reached by the arrows or Tab (the rules between them passed over), the
  // one that has the keyboard ringed, and Enter or Space on it doing what a
  // click does.
  void headerMenuEntriesByKeyboard_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("moves");   // pressed in the open menu
    QTest::addColumn<QString>("entry");       // the entry that has the keyboard then
    QTest::addColumn<QString>("choose");      // the key that presses it
    QTest::addColumn<QString>("outcome");     // a route, "signed out" or "locale <name>"
    const QStringList down2{"Down", "Down"};
    QTest::newRow("user menu: down past the rule to the profile, Enter")
        << "fa_IR" << "user" << down2 << "userMenuEntry2" << "Return" << "/profile";
    QTest::newRow("user menu: Tab to the profile, Space")
        << "fa_IR" << "user" << QStringList{"Tab", "Tab"} << "userMenuEntry2" << "Space" << "/profile";
    QTest::newRow("user menu: down to the news and back up to the profile")
        << "fa_IR" << "user" << QStringList{"Down", "Down", "Down", "Up"} << "userMenuEntry2" << "Return" << "/profile";
    QTest::newRow("user menu: up to sign out, Enter")
        << "fa_IR" << "user" << QStringList{"Up"} << "userMenuEntry6" << "Return" << "signed out";
    QTest::newRow("user menu, English: down to the news, Enter")
        << "en_US" << "user" << QStringList{"Down", "Down", "Down"} << "userMenuEntry3" << "Return" << "/news";
    QTest::newRow("language list: down to English, Enter")
        << "fa_IR" << "language" << QStringList{"Down"} << "انگلیسی" << "Return" << "locale en_US";
    QTest::newRow("language list: Enter with nothing marked marks the first")
        << "fa_IR" << "language" << QStringList{"Return"} << "انگلیسی" << "Return" << "locale en_US";
    QTest::newRow("language list, English: down to Persian, Space")
        << "en_US" << "language" << down2 << "Persian" << "Space" << "locale fa_IR";
  }
  void headerMenuEntriesByKeyboard() {
    QFETCH(QString, locale);
    QFETCH(QString, menu);
    QFETCH(QStringList, moves);
    QFETCH(QString, entry);
    QFETCH(QString, choose);
    QFETCH(QString, outcome);
    QVERIFY(Localization::instance().setLocale(Localization::chooseStartLocale(locale)));
    shelltest::Frame frame(withRealShell());
    QVERIFY(homeSettledWithKeyboard(frame));
    QPointer<QMenu> open = openByKeyboard(frame, menu);
    QVERIFY(open);
    for (const QString &move : moves) {
      pressKey(namedKey(move));
      // The entry that has the keyboard, and it alone, wears the ring.
      QWidget *has = QApplication::focusWidget();
      QVERIFY2(has && open->isAncestorOf(has), qPrintable(move));
      QVERIFY(ringShows(has));
      int rings = 0;
      for (QWidget *ring : open->findChildren<QWidget *>(QStringLiteral("focusRing"))) rings += ring->isVisible();
      QCOMPARE(rings, 1);
    }
    QCOMPARE(entryName(QApplication::focusWidget()), entry);
    pressKey(namedKey(choose));
    QTRY_VERIFY(!open || !open->isVisible());
    if (outcome == QLatin1String("signed out")) {
      QTRY_COMPARE(frame.history(), QStringList{QStringLiteral("/login")});
      QVERIFY(!prefs().getString(QStringLiteral("token")));
    } else if (outcome.startsWith(QLatin1String("locale "))) {
      QTRY_COMPARE(Localization::instance().locale().name(), outcome.mid(7));
      QTRY_COMPARE(frame.history(), QStringList{QStringLiteral("/dashboard")});
    } else {
      QTRY_COMPARE(frame.history().last(), outcome);
    }
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
  }

  // Esc closes a header menu opened from the keyboard and gives the keyboard
  // back to its button, ringed: the same key opens the menu again.
  void headerMenuEscapeGivesTheKeyboardBack_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("moves");
    QTest::newRow("user menu, nothing marked") << "user" << QStringList{};
    QTest::newRow("user menu, an entry marked") << "user" << QStringList{"Down"};
    QTest::newRow("language list, an entry marked") << "language" << QStringList{"Down", "Down"};
  }
  void headerMenuEscapeGivesTheKeyboardBack() {
    QFETCH(QString, menu);
    QFETCH(QStringList, moves);
    shelltest::Frame frame(withRealShell());
    QVERIFY(homeSettledWithKeyboard(frame));
    QPointer<QMenu> open = openByKeyboard(frame, menu);
    QVERIFY(open);
    QWidget *button = QApplication::focusWidget();
    for (const QString &move : moves) pressKey(namedKey(move));
    const QStringList before = frame.history();
    const QString localeBefore = Localization::instance().locale().name();
    pressKey(Qt::Key_Escape);
    QTRY_VERIFY(!open || !open->isVisible());
    QVERIFY(!QApplication::activePopupWidget());
    QTRY_VERIFY(button->hasFocus() && ringShows(button));
    // Nothing chosen.
    QTest::qWait(50);
    QCOMPARE(frame.history(), before);
    QCOMPARE(Localization::instance().locale().name(), localeBefore);
    pressKey(Qt::Key_Space);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QApplication::activePopupWidget()->close();
  }

  // The menu's current entry, while its row lacks the keyboard (made
  // current by the menu itself, not by the arrows), is what Enter presses:
  // as a click, not just closing the menu.
  void headerMenuEnterPressesTheCurrentEntry() {
    shelltest::Frame frame(withRealShell());
    QVERIFY(homeSettledWithKeyboard(frame));
    QPointer<QMenu> open = openByKeyboard(frame, QStringLiteral("user"));
    QVERIFY(open);
    QWidget *profile = open->findChild<QWidget *>(QStringLiteral("userMenuEntry2"));
    QVERIFY(profile);
    QAction *action = nullptr;
    for (QAction *a : open->actions())
      if (auto *wa = qobject_cast<QWidgetAction *>(a); wa && wa->defaultWidget() == profile) action = a;
    QVERIFY(action);
    open->setActiveAction(action);
    QVERIFY(!profile->hasFocus());
    pressKey(Qt::Key_Return);
    QTRY_VERIFY(!open || !open->isVisible());
    QTRY_COMPARE(frame.history().last(), QStringLiteral("/profile"));
  }

  // A rail title that has the keyboard reads whole inside the focus ring:
  // the room between the ring's lines holds the whole title, in either
  // direction, at the default width and at the narrowest with the rail.
  void railTitlesClearOfTheFocusRing_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("width");
    for (const char *locale : {"fa_IR", "en_US"})
      for (const int width : {1280, Responsive::desktopFrom})
        QTest::addRow("%s at %d", locale, width) << QString::fromLatin1(locale) << width;
  }
  void railTitlesClearOfTheFocusRing() {
    QFETCH(QString, locale);
    QFETCH(int, width);
    // What the ring covers from each side of its cell: its inset and its line.
    constexpr int ringReach = 3;
    QVERIFY(Localization::instance().setLocale(Localization::chooseStartLocale(locale)));
    shelltest::Frame frame(withRealShell());
    QVERIFY(homeSettledWithKeyboard(frame, width));
    QStringList cells;
    for (QWidget *cell : frame.view->findChildren<QWidget *>())
      if (cell->objectName().startsWith(QLatin1String("railItem_"))) cells << cell->objectName();
    QCOMPARE(cells.size(), 7);
    for (const QString &name : cells) {
      QWidget *cell = frame.view->findChild<QWidget *>(name);
      QVERIFY2(typing::tabUntil([&] { return cell->hasFocus(); }, headerField(frame)), qPrintable(name));
      QVERIFY(ringShows(cell));
      auto *title = cell->findChild<FittedLabel *>(QStringLiteral("railTitle"));
      QVERIFY(title);
      QVERIFY2(!title->isElided(), qPrintable(title->fullText()));
      const int needed = QFontMetrics(title->font()).horizontalAdvance(title->fullText());
      // Where the centred title is drawn, in the cell.
      const QRect given = title->contentsRect().translated(title->mapTo(cell, QPoint(0, 0)));
      const int left = given.left() + (given.width() - needed) / 2;
      const QString shown = QStringLiteral("%1: drawn over %2..%3 of a %4 wide cell")
                                .arg(title->fullText())
                                .arg(left)
                                .arg(left + needed)
                                .arg(cell->width());
      QVERIFY2(needed <= given.width(), qPrintable(shown));
      QVERIFY2(left >= ringReach && left + needed <= cell->width() - ringReach, qPrintable(shown));
    }
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
  }
};

LORVENDA_TEST(TestMainView)
#include "test_main_view.moc"
