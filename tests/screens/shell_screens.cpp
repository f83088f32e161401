// The shell (desktop, tablet and mobile widths), its menus and prompts, and
// the start and welcome screens, with the demo account signed in, in every
// interface language.
#include "screens/screen_registry.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "core/router_view.h"
#include "local_store.h"
#include "my_app.h"
#include "screens/auth/initial_screen.h"
#include "screens/auth/welcome_screen.h"
#include "screens/main_view/main_view_screen.h"
#include "screens/main_view/shell_header.h"
#include "screens/main_view/update_check.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// Form: one layout width with a name. The name goes into every file name and picks out the desktop
// pass, which alone grabs menus and prompts.
struct Form {
  const char *name;
  int width;
};
// Three widths. Each language and width gets a fresh app, welcome screen and start screen, all 800
// pixels high.
constexpr Form kForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};

// Grabs the widget as it is drawn now and writes name.png into outDir. The path joins written only
// when the save succeeds, so the count printed at the end is of files really written. The path is
// returned either way.
QString save(QWidget *w, const QString &outDir, const QString &name, QStringList &written) {
  const QString file = QDir(outDir).filePath(name + QStringLiteral(".png"));
  if (w->grab().save(file)) written << file;
  return file;
}
}  // namespace

namespace {
// Starts the local store and points the service base at it. It turns off router animations so no
// grab catches a half-finished transition, and puts the demo token and user into the preferences.
// It then loops over languages and widths, and puts back the earlier locale and preferences at the
// end. If the store cannot listen, it warns and writes nothing.
void grabScreens(const QString &outDir) {
  QDir().mkpath(outDir);
  QStringList written;
  fonts::registerAll();
  LocalStore store;
  if (!store.listen()) {
    qWarning() << "grabScreens: the local test store cannot listen:" << store.error();
    return;
  }
  // Set before the first MyApp is built in the loop below.
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  RouterView::setAnimationsEnabled(false);

  QTemporaryDir data;
  auto &prefs = SharedPreferencesManager::instance();
  // The store is given the temporary folder only when it was not ready yet. Otherwise the existing
  // store gets the demo values, which is why the old token and user are read first.
  if (!prefs.isReady()) QCoro::waitFor(prefs.init(data.path()));
  const AppLocale before = Localization::instance().locale();
  // An empty optional means the key was absent. The restore at the end then removes the key rather
  // than writing an empty string.
  const auto token = prefs.getString(QStringLiteral("token"));
  const auto user = prefs.getString(QStringLiteral("user"));
  prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  prefs.setString(QStringLiteral("user"),
                  QString::fromUtf8(QJsonDocument(store.fixture(QStringLiteral("user")).toObject()).toJson(QJsonDocument::Compact)));

  // Every interface language: each draws its own script, and nothing may be
  // clipped in any of them.
  for (const AppLocale &loc : Localization::supportedLocales()) {
    Localization::instance().setLocale(loc);
    for (const Form &form : kForms) {
      // For the tablet width the suffix is "-tablet-" followed by the locale's name.
      const QString suffix = QStringLiteral("-%1-%2").arg(QString::fromLatin1(form.name), loc.name());
      {
        // A fresh app for each width and language, sized before show() so the first layout already
        // uses the width. It is destroyed at the closing brace, before the welcome screen is
        // built.
        MyApp app;
        app.resize(form.width, 800);
        app.show();
        // waitFor runs the event loop until the navigation to the dashboard has ended.
        QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/dashboard")));
        QTest::qWait(900);  // languages, the avatar and the flags arrive
        save(&app, outDir, QStringLiteral("shell") + suffix, written);
        // Menus, prompts and the language list are grabbed only at the desktop width, so their
        // file names carry just the locale.
        if (qstrcmp(form.name, "desktop") == 0) {
          // The two drop-downs, open.
          if (auto *menu = app.findChild<UserMenu *>()) {
            QTest::mouseClick(menu, Qt::LeftButton);
            QTest::qWait(300);
            // The popup is saved as its own widget, then closed so it does not cover the grabs
            // that follow.
            if (menu->menu()) save(menu->menu(), outDir, QStringLiteral("usermenu-") + loc.name(), written);
            if (menu->menu()) menu->menu()->close();
          }
          // When the static pointer is null, the prompt, dialog and gift grabs are skipped.
          if (MainViewScreen *shell = MainViewScreen::globalKey) {
            // The update prompt, then the dialog over it.
            shell->updateModal();
            QTest::qWait(200);
            save(&app, outDir, QStringLiteral("prompt-") + loc.name(), written);
            QPointer<OverlayHandle> dialog =
                UpdateCheck::showUpdateDialog(shell, QStringLiteral("https://example.org/download"), false);
            QTest::qWait(300);
            save(&app, outDir, QStringLiteral("update-dialog-") + loc.name(), written);
            // The QPointer is null if the dialog has already gone, so close() is called only on a
            // live one.
            if (dialog) dialog->close();
            // The update prompt is removed so it does not show in the gift grab.
            if (auto *overlay = Overlay::of(shell)) overlay->removeCurrentNotice();
            shell->giftModal_();
            QTest::qWait(300);
            save(&app, outDir, QStringLiteral("gift-") + loc.name(), written);
            // Closes whatever dialog is on top after the gift modal, if there is one.
            if (auto *overlay = Overlay::of(shell); overlay && overlay->topDialog()) overlay->topDialog()->close();
            QTest::qWait(100);
          }
          // Looked up by object name. Without it, the language menu grab is skipped without a
          // warning.
          if (auto *face = app.findChild<QWidget *>(QStringLiteral("languageFace"))) {
            QTest::mouseClick(face, Qt::LeftButton);
            QTest::qWait(500);
            if (auto *dd = app.findChild<LanguageDropDown *>(); dd && dd->menu()) {
              save(dd->menu(), outDir, QStringLiteral("languagemenu-") + loc.name(), written);
              dd->menu()->close();
            }
          }
        }
      }
      {
        WelcomeScreen welcome;
        welcome.resize(form.width, 800);
        welcome.show();
        QTest::qWait(300);
        save(&welcome, outDir, QStringLiteral("welcome") + suffix, written);
      }
      {
        InitialScreen initial;
        initial.resize(form.width, 800);
        // Shown without a router: it decides nothing.
        initial.show();
        QTest::qWait(200);
        save(&initial, outDir, QStringLiteral("initial") + suffix, written);
      }
    }
  }

  // Restored after every language has been grabbed, so the locale the process had before is kept.
  Localization::instance().setLocale(before);
  if (token) prefs.setString(QStringLiteral("token"), *token);
  else prefs.remove(QStringLiteral("token"));
  if (user) prefs.setString(QStringLiteral("user"), *user);
  else prefs.remove(QStringLiteral("user"));
  // Counts only the saves that succeeded.
  qInfo().noquote() << written.size() << "pictures written to" << outDir;
}
}  // namespace

LORVENDA_SCREENS(grabScreens)
