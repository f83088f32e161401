// The library (each tab) and its offline view in the shell, with the demo
// account signed in and two of its books stored on this machine.
#include "screens/screen_registry.h"

#include "core/connectivity.h"
#include "core/localization.h"
#include "core/router.h"
#include "local_store.h"
#include "my_app.h"
#include "screens/library/library_screen.h"
#include "screens/library/library_sections.h"
#include "services/book_database.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {
// Starts a local test store and signs in its demo account and user through preferences. It marks
// three books bought and three as favorites, with one in both lists. It stores two of the books,
// with their covers, plus a sample book in the shared database. Then, for each locale and width,
// it builds the whole app, waits for it to land on the dashboard, routes to the library, and grabs
// each tab, the forced-offline view and the view while the study request is dropped. At the end it
// restores only the locale and logs how many pictures were saved.
struct Form {
  const char *name;
  int width;
};
constexpr Form kForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};

// Uses the shared database instance, so the app built later sees these rows. Covers go under the
// images folder of the data directory named by the environment.
void storeBooks(LocalStore &store) {
  BookDatabase *db = QCoro::waitFor(BookDatabase::getInstance());
  const QDir images(QDir(qEnvironmentVariable("LORVENDA_DATA_DIR")).filePath(QStringLiteral("images")));
  QDir().mkpath(images.path());
  for (const QString &id : {QStringLiteral("101"), QStringLiteral("104")}) {
    const QJsonObject doc = store.document(id);
    QCoro::waitFor(db->insertBook(id, doc.value(QStringLiteral("title")).toString(), id));
    // Copies the publisher's title from the store's document onto the stored book row.
    QCoro::waitFor(db->rawUpdate(QStringLiteral("UPDATE books SET publisher = ? WHERE id = ?"),
                                 {doc.value(QStringLiteral("publisher")).toObject().value(QStringLiteral("title")).toString(), id}));
    // The store draws a cover when it is first asked for it.
    QNetworkAccessManager network;
    // The reply is declared after the manager, so it is destroyed first at the end of each
    // iteration.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(doc.value(QStringLiteral("image")).toString()))));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    QFile cover(images.filePath(id + QStringLiteral(".jpg")));
    // If the file can't be opened, that book simply has no stored cover.
    if (cover.open(QIODevice::WriteOnly)) cover.write(reply->readAll());
  }
  // A sample of a third book, without a stored cover.
  QCoro::waitFor(db->insertBook(QStringLiteral("102000000"), QStringLiteral("نمونه سفر به سرزمین مه"),
                                QStringLiteral("00102")));
}

void grabLibrary(const QString &outDir) {
  QStringList written;
  LocalStore store;
  if (!store.listen()) {
    qWarning() << "grabLibrary: the local test store cannot listen:" << store.error();
    return;
  }
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  auto &prefs = SharedPreferencesManager::instance();
  prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  prefs.setString(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(store.state(QStringLiteral("user")).toObject())
                                                                .toJson(QJsonDocument::Compact)));
  // A book of each kind.
  store.setState(QStringLiteral("bought"), QJsonArray{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("104")});
  store.setState(QStringLiteral("favorites"), QJsonArray{QStringLiteral("102"), QStringLiteral("103"),
                                                          QStringLiteral("105")});
  // Must run after the store is listening, since covers are fetched from it.
  storeBooks(store);
  const AppLocale before = Localization::instance().locale();

  // Only pictures that were actually saved are counted in the final log line.
  auto save = [&](QWidget *w, const QString &name) {
    const QString file = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (w->grab().save(file)) written << file;
  };

  for (const AppLocale &loc : {AppLocale{QStringLiteral("fa"), QStringLiteral("IR")},
                               AppLocale{QStringLiteral("en"), QStringLiteral("US")}}) {
    Localization::instance().setLocale(loc);
    for (const Form &form : kForms) {
      const QString suffix = QStringLiteral("-%1-%2").arg(QString::fromLatin1(form.name), loc.name());
      // A fresh app per locale and width, so no routing or screen state carries over between
      // passes.
      MyApp app;
      app.resize(form.width, 1400);
      app.show();
      // The start screen sends the signed-in reader home first.
      for (int waited = 0; app.router()->currentPath() != QLatin1String("/dashboard") && waited < 3000; waited += 50)
        QTest::qWait(50);
      // Runs after the dashboard is reached, or after 3 s if it never is.
      QCoro::waitFor(app.router()->push(QStringLiteral("/library")));
      // The shell may build its page again while it settles.
      auto settled = [&app] {
        auto *screen = app.findChild<LibraryScreen *>();
        return screen && screen->isSettled();
      };
      // Waits at most 5 s. A library that has not settled is still grabbed, with a warning.
      for (int waited = 0; !settled() && waited < 5000; waited += 50) QTest::qWait(50);
      if (!settled()) qWarning() << "grabLibrary: the library did not settle" << form.name;
      QTest::qWait(800);  // covers
      // Names for tab indexes 0 to 2, used in the file names.
      const char *tabs[] = {"all", "downloaded", "favorites"};
      for (int i = 0; i < 3; ++i) {
        // If no tab bar is found, the current view is saved under each tab's name.
        if (auto *bar = app.findChild<library::LibraryTabBar *>()) bar->setCurrentIndex(i);
        QTest::qWait(400);
        save(&app, QStringLiteral("library-%1").arg(QString::fromLatin1(tabs[i])) + suffix);
      }
      // Forcing offline shows the offline view; nullopt hands connectivity back to its own
      // detection.
      Connectivity::instance().setOverride(false);
      QTest::qWait(300);
      save(&app, QStringLiteral("library-offline") + suffix);
      Connectivity::instance().setOverride(std::nullopt);
      QTest::qWait(100);
      // The service does not answer: the stored books under the retry bar.
      store.drop("GET", QStringLiteral("/v1/user/study"));
      // Reloading after the drop sends the study request again so it meets the drop. This is
      // skipped if there is no screen or cubit.
      if (auto *screen = app.findChild<LibraryScreen *>(); screen && screen->cubit())
        QCoro::waitFor(screen->cubit()->loadInitialData());
      QTest::qWait(300);
      save(&app, QStringLiteral("library-unreachable") + suffix);
      // Clears the drop so the next pass's app gets answers.
      store.clearScripts();
    }
  }
  Localization::instance().setLocale(before);
  qInfo().noquote() << written.size() << "library pictures written to" << outDir;
}
}  // namespace

LORVENDA_NAMED_SCREENS(grabLibrary, "library")
