// The profile page at the desktop, tablet and mobile widths with the demo
// account signed in, its list dialogs, the edit form and the language
// sheet, in Persian and English.
#include "screens/screen_registry.h"

#include "core/app_scope.h"
#include "core/connectivity.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "local_store.h"
#include "my_app.h"
#include "screens/main_view/cubit/language_cubit.h"
#include "screens/profile/profile_layout.h"
#include "screens/profile/profile_screen.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QTest>

namespace {
// Starts a local test store, forces connectivity on, and signs in the demo account with the
// store's user fixture. The earlier token, user and locale are kept so they can be restored. For
// each locale and width it builds the app, routes to the dashboard and then the profile, and grabs
// the page and its sessions dialog. At widths of 1100 or more it also grabs the transactions and
// credit dialogs; below that, the edit form and, when languages are loaded, the language sheet.
// Dialogs are closed after each grab, and the number of saved pictures is logged at the end.
struct Form {
  const char *name;
  int width;
};
constexpr Form kForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};

// Adds the file to the list only when the picture was saved.
void save(QWidget *w, const QString &outDir, const QString &name, QStringList &written) {
  const QString file = QDir(outDir).filePath(name + QStringLiteral(".png"));
  if (w->grab().save(file)) written << file;
}

// Closes the top dialog, waiting 50 ms each time, until none is left. With no overlay it only
// waits.
void closeDialogs(QWidget *w) {
  Overlay *overlay = Overlay::of(w);
  while (overlay && overlay->topDialog()) {
    overlay->topDialog()->close();
    QTest::qWait(50);
  }
  QTest::qWait(300);
}

void grabProfile(const QString &outDir) {
  QDir().mkpath(outDir);
  QStringList written;
  LocalStore store;
  if (!store.listen()) {
    qWarning() << "profile screens: the local test store cannot listen:" << store.error();
    return;
  }
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  Connectivity::instance().setOverride(true);
  auto &prefs = SharedPreferencesManager::instance();
  const AppLocale before = Localization::instance().locale();
  const auto token = prefs.getString(QStringLiteral("token"));
  const auto user = prefs.getString(QStringLiteral("user"));
  prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  prefs.setString(QStringLiteral("user"),
                  QString::fromUtf8(QJsonDocument(store.fixture(QStringLiteral("user")).toObject()).toJson(QJsonDocument::Compact)));

  const AppLocale locales[] = {{QStringLiteral("fa"), QStringLiteral("IR")}, {QStringLiteral("en"), QStringLiteral("US")}};
  for (const AppLocale &loc : locales) {
    Localization::instance().setLocale(loc);
    for (const Form &form : kForms) {
      const QString suffix = QStringLiteral("-%1-%2").arg(QString::fromLatin1(form.name), loc.name());
      MyApp app;
      app.resize(form.width, 800);
      app.show();
      // The shell's first frame settles on the home page; the profile follows.
      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/dashboard")));
      QTest::qWait(300);
      QCoro::waitFor(app.router()->push(QStringLiteral("/profile")));
      QTest::qWait(1200);  // the load, the avatar, the languages and flags
      auto *screen = app.findChild<ProfileScreen *>();
      // A width with no profile screen is skipped with nothing saved.
      if (!screen) continue;
      save(&app, outDir, QStringLiteral("profile") + suffix, written);
      screen->sessionsModal_();
      QTest::qWait(300);
      save(&app, outDir, QStringLiteral("profile-sessions") + suffix, written);
      closeDialogs(&app);
      // Of the three widths only desktop at 1280 passes; tablet at 900 and mobile at 420 take the
      // other branch.
      if (form.width >= 1100) {
        screen->transactionsModal_();
        QTest::qWait(300);
        save(&app, outDir, QStringLiteral("profile-transactions") + suffix, written);
        closeDialogs(&app);
        screen->creditDetailModal_();
        QTest::qWait(300);
        save(&app, outDir, QStringLiteral("profile-credits") + suffix, written);
        closeDialogs(&app);
      } else {
        screen->editModal_();
        QTest::qWait(300);
        save(&app, outDir, QStringLiteral("profile-edit") + suffix, written);
        closeDialogs(&app);
        // The sheet needs the loaded language list, so it is skipped while the cubit is missing or
        // not in its loaded state.
        if (auto *languages = AppScope::instance().get<LanguageCubit>();
            languages && std::holds_alternative<LanguageLoadedState>(languages->state())) {
          screen->languageBottomSheetModal_(std::get<LanguageLoadedState>(languages->state()).data);
          QTest::qWait(1200);  // the flags
          save(&app, outDir, QStringLiteral("profile-language") + suffix, written);
          closeDialogs(&app);
        }
      }
    }
  }

  Localization::instance().setLocale(before);
  Connectivity::instance().setOverride(std::nullopt);
  // A token or user that was absent before is removed instead of left set to the demo values.
  if (token) prefs.setString(QStringLiteral("token"), *token);
  else prefs.remove(QStringLiteral("token"));
  if (user) prefs.setString(QStringLiteral("user"), *user);
  else prefs.remove(QStringLiteral("user"));
  qInfo().noquote() << written.size() << "profile pictures written to" << outDir;
}
}  // namespace

LORVENDA_NAMED_SCREENS(grabProfile, "profile")
