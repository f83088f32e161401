// The catalogue's list pages in the shell (desktop, tablet and mobile
// widths) with the demo account signed in: the categories browser, the
// branded list, a document list, a contributor directory, a section, a
// contributor page and its show-more list.
#include "screens/screen_registry.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/router.h"
#include "core/router_view.h"
#include "local_store.h"
#include "my_app.h"
#include "screens/catalogue/painted_grid.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {
// One window width to grab at. The name becomes the middle part of each file name, and the window
// height is always 800.
struct Form {
  const char *name;
  int width;
};
// Each width gets its own MyApp in grabCatalogueLists, so a page's layout is built at that width
// from the start and never re-laid-out from a wider one.
constexpr Form kForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};

// One list page to grab: the name starts the file name and the path is pushed onto the router over
// the dashboard.
struct Page {
  const char *name;
  const char *path;
};
// Pages are pushed in this order, and each one is popped after its grab, so every page opens from
// the same dashboard base.
const Page kPages[] = {
    {"categories", "/categories"},
    {"lorvendane", "/lorvendane"},
    {"documents-list", "/document/all/sort:sales"},
    {"authors-list", "/authors/all/title:"},
    {"publishers-list", "/publishers/all/title:"},
    {"section", "/category/1-%D9%82%D8%B1%D8%A2%D9%86"},
    {"contributor", "/authors/5004-x"},
    {"contributor-no-header", "/authors/5003-x"},
    {"show-more", "/show-more/authors/5004-x"},
};

// Until every card in view shows its cover, then a moment for logos.
void settle(QWidget *root) {
  // A fixed wait first, because on an empty widget tree findChildren returns nothing and the check
  // below would pass at once, before any grid exists.
  QTest::qWait(700);
  // Polls for up to 8000 ms. Only visible grids can hold it up, so grids on hidden pages don't
  // block the grab.
  const bool ready = QTest::qWaitFor(
      [root] {
        for (PaintedGrid *grid : root->findChildren<PaintedGrid *>())
          if (grid->isVisible() && !grid->imagesSettled()) return false;
        return true;
      },
      8000);
  // On timeout the picture is still taken, so a slow cover shows as a gap rather than a missing
  // file.
  if (!ready) qWarning() << "grabCatalogueLists: covers still missing; grabbing what is there";
  QTest::qWait(500);
}

void grabCatalogueLists(const QString &outDir) {
  QDir().mkpath(outDir);
  int written = 0;
  fonts::registerAll();
  LocalStore store;
  // If listening fails, it returns before any preference is changed, so there is nothing to
  // restore.
  if (!store.listen()) {
    qWarning() << "grabCatalogueLists: the local test store cannot listen:" << store.error();
    return;
  }
  // Set before any MyApp is built in the loops below, so every app made here sees the local
  // store's address.
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  RouterView::setAnimationsEnabled(false);

  QTemporaryDir data;
  auto &prefs = SharedPreferencesManager::instance();
  // Preferences are set up in the temporary directory only if nothing set them up earlier. That
  // directory lives until the function returns.
  if (!prefs.isReady()) QCoro::waitFor(prefs.init(data.path()));
  const AppLocale before = Localization::instance().locale();
  // The signed-in values from before are kept so they can be put back, or removed if they were
  // absent, at the end.
  const auto token = prefs.getString(QStringLiteral("token"));
  const auto user = prefs.getString(QStringLiteral("user"));
  prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  prefs.setString(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(store.fixture(QStringLiteral("user")).toObject())
                                                                .toJson(QJsonDocument::Compact)));
  store.setState(QStringLiteral("favorites"), QJsonArray{QStringLiteral("10002"), QStringLiteral("10004")});

  for (const AppLocale &loc : {AppLocale{QStringLiteral("fa"), QStringLiteral("IR")},
                               AppLocale{QStringLiteral("en"), QStringLiteral("US")}}) {
    Localization::instance().setLocale(loc);
    for (const Form &form : kForms) {
      // A fresh app for each locale and width: 2 × 3 = 6 apps, each destroyed at the end of its
      // iteration.
      MyApp app;
      app.resize(form.width, 800);
      app.show();
      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/dashboard")));
      // The home page's own first steps (its language check) settle first.
      QTest::qWait(1500);
      for (const Page &page : kPages) {
        QCoro::waitFor(app.router()->push(QString::fromLatin1(page.path)));
        settle(&app);
        // For example, page "section" at form "mobile" gives "section-mobile-" plus the locale's
        // name plus ".png".
        const QString file = QStringLiteral("%1-%2-%3.png").arg(QString::fromLatin1(page.name), QString::fromLatin1(form.name), loc.name());
        // Only saves that succeed are counted, so at most 2 × 3 × 9 = 54.
        if (app.grab().save(QDir(outDir).filePath(file))) ++written;
        // Returns to the dashboard before the next page is pushed.
        app.router()->pop();
        QTest::qWait(50);
      }
    }
  }

  // The locale and the signed-in values are put back as they were before the grab.
  Localization::instance().setLocale(before);
  if (token) prefs.setString(QStringLiteral("token"), *token);
  else prefs.remove(QStringLiteral("token"));
  if (user) prefs.setString(QStringLiteral("user"), *user);
  else prefs.remove(QStringLiteral("user"));
  qInfo().noquote() << written << "pictures of the catalogue's lists written to" << outDir;
}
}  // namespace

// Registers grabCatalogueLists under the name "catalogue-lists".
LORVENDA_NAMED_SCREENS(grabCatalogueLists, "catalogue-lists")
