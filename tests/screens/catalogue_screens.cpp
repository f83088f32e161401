// The home page in the shell (desktop, tablet and mobile widths), at its top
// and scrolled down, with the demo account signed in.
#include "screens/screen_registry.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/router.h"
#include "core/router_view.h"
#include "local_store.h"
#include "my_app.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/dashboard/widgets/document_card.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {
// One window width to grab at. The name goes into the file suffix, and the height is always 800.
struct Form {
  const char *name;
  int width;
};
// Three widths, each grabbed in both locales, so six apps in all.
constexpr Form kForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};

// Until the page shows its data and every card in view its cover.
void settle(QWidget *root) {
  // Waits up to 15 s. The home screen must exist, its body must report state "success", and every
  // visible DocumentCard must show its cover.
  const bool ready = QTest::qWaitFor(
      [root] {
        auto *home = root->findChild<DashboardScreen *>();
        // Missing screen, missing body or any other state all keep waiting.
        if (!home || !home->body() || home->body()->property("state") != QStringLiteral("success")) return false;
        for (DocumentCard *card : root->findChildren<DocumentCard *>())
          if (card->isVisible() && !card->coverShown()) return false;
        return true;
      },
      15000);
  // On timeout it still grabs whatever is shown.
  if (!ready) qWarning() << "grabHome: the home page did not settle; grabbing what is there";
  QTest::qWait(600);  // slides and logos
}

void grabHome(const QString &outDir) {
  QDir().mkpath(outDir);
  int written = 0;
  fonts::registerAll();
  LocalStore store;
  if (!store.listen()) {
    qWarning() << "grabHome: the local test store cannot listen:" << store.error();
    return;
  }
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  RouterView::setAnimationsEnabled(false);

  QTemporaryDir data;
  auto &prefs = SharedPreferencesManager::instance();
  // Preferences are set up in the temporary directory only when nothing set them up earlier.
  if (!prefs.isReady()) QCoro::waitFor(prefs.init(data.path()));
  const AppLocale before = Localization::instance().locale();
  const auto token = prefs.getString(QStringLiteral("token"));
  const auto user = prefs.getString(QStringLiteral("user"));
  prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  prefs.setString(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(store.fixture(QStringLiteral("user")).toObject())
                                                                .toJson(QJsonDocument::Compact)));
  // Marks two documents as favourites in the store before any app loads the home page.
  store.setState(QStringLiteral("favorites"), QJsonArray{QStringLiteral("3002"), QStringLiteral("3022")});

  for (const AppLocale &loc : {AppLocale{QStringLiteral("fa"), QStringLiteral("IR")},
                               AppLocale{QStringLiteral("en"), QStringLiteral("US")}}) {
    Localization::instance().setLocale(loc);
    for (const Form &form : kForms) {
      // For example, "-tablet-" plus the locale's name; both pictures of this app share it.
      const QString suffix = QStringLiteral("-%1-%2").arg(QString::fromLatin1(form.name), loc.name());
      MyApp app;
      app.resize(form.width, 800);
      app.show();
      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/dashboard")));
      settle(&app);
      if (app.grab().save(QDir(outDir).filePath(QStringLiteral("home") + suffix + QStringLiteral(".png")))) ++written;
      // The scrolled picture is taken only when a PullToRefresh exists, so each app writes at most
      // two files and the run at most 12.
      if (auto *pull = app.findChild<PullToRefresh *>()) {
        // A width of 1100 or more (desktop, 1280) scrolls to 760. Tablet (900) and mobile (420)
        // scroll to 900.
        pull->content()->verticalScrollBar()->setValue(form.width >= 1100 ? 760 : 900);
        // Settles again, because cards brought into view by the scroll may still be loading their
        // covers.
        settle(&app);
        if (app.grab().save(QDir(outDir).filePath(QStringLiteral("home-scrolled") + suffix + QStringLiteral(".png"))))
          ++written;
      }
    }
  }

  // The locale and the earlier token and user are restored, or removed if they were not set
  // before.
  Localization::instance().setLocale(before);
  if (token) prefs.setString(QStringLiteral("token"), *token);
  else prefs.remove(QStringLiteral("token"));
  if (user) prefs.setString(QStringLiteral("user"), *user);
  else prefs.remove(QStringLiteral("user"));
  qInfo().noquote() << written << "pictures of the home page written to" << outDir;
}
}  // namespace

// Registers grabHome under the name "home".
LORVENDA_NAMED_SCREENS(grabHome, "home")
