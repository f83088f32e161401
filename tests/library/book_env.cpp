/*
 * Sets up, once per Environment, everything the library tests share, with every private folder
 * derived from one temporary root that lives for the whole process. The constructor exports
 * TMPDIR, LORVENDA_DATA_DIR and LORVENDA_API_BASE, starts the local store listening, shows a
 * window, and starts a 2 ms timer that records each new overlay notice text. It then calls reset.
 * reset brings the book store, both folders, the recorded requests, the router, the notices and
 * the preferences back to a start state and signs in again, so each test begins alike.
 */
#include "library/book_env.h"

#include "core/overlay.h"
#include "core/settings.h"
#include "services/book_import.h"
#include "utils/shared_preferences_manager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QTimer>

namespace booktest {

namespace {
// One root for the whole run: the process-wide store keeps its file there.
QTemporaryDir &root() {
  // Function-local static: it is made on the first call and removed at process exit, so every
  // Environment in the run gets the same paths.
  static QTemporaryDir dir;
  return dir;
}

// Every route builds this page, tagged with its path; tests read the router's stack, not the page.
QWidget *recordedPage(const RouteContext &ctx) {
  auto *w = new QWidget;
  w->setProperty("route", ctx.path);
  return w;
}
}  // namespace

// done is checked before the deadline, so a condition that already holds returns true even when ms
// is 0. Between checks the loop handles events for up to 10 ms.
bool waitUntil(const std::function<bool()> &done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The folder is made first so that TMPDIR never names a missing folder.
void usePrivateTemp() {
  QDir().mkpath(Environment::tempDir());
  qputenv("TMPDIR", Environment::tempDir().toUtf8());
}

QString Environment::dataDir() { return root().filePath(QStringLiteral("data")); }
QString Environment::tempDir() { return root().filePath(QStringLiteral("tmp")); }
QString Environment::dataFile(const QString &name) { return QDir(dataDir()).filePath(name); }

Environment::Environment() {
  // Extracted books and staging files go below TMPDIR: private to this run,
  // so tests running beside it never share "temp_file.*".
  usePrivateTemp();
  QDir().mkpath(dataDir());
  qputenv("LORVENDA_DATA_DIR", dataDir().toUtf8());
  store_ = std::make_unique<LocalStore>();
  // Short-circuit: listen is not tried when the root folder could not be made.
  ok_ = root().isValid() && store_->listen();
  qputenv("LORVENDA_API_BASE", store_->baseUrl().toUtf8());
  window_ = std::make_unique<QWidget>();
  window_->resize(900, 640);
  window_->show();
  // Notices last 800 ms or more: looking every few milliseconds sees each.
  auto *watch = new QTimer(window_.get());
  watch->setInterval(2);
  // A text is appended only when it differs from the last one recorded, so a notice seen on many
  // ticks is kept once.
  QObject::connect(watch, &QTimer::timeout, window_.get(), [this] {
    Overlay *overlay = Overlay::of(window_.get());
    const QString text = overlay && overlay->hasNotice() ? overlay->currentNoticeText() : QString();
    if (!text.isEmpty() && (notices_.isEmpty() || notices_.constLast() != text)) notices_.append(text);
  });
  watch->start();
  reset();
}

Environment::~Environment() = default;

BookDatabase &Environment::db() { return *await(BookDatabase::getInstance()); }

void Environment::reset() {
  bookimport::resetInterrupt();
  const DbResult<void> flushed = await(db().flushDatabase());
  if (!flushed.ok()) qWarning("flush failed: %s", qPrintable(flushed.error()));
  // In both folders, lorvenda.db, files starting with lorvenda.db- and preferences.json survive;
  // every other plain file and the images subfolder are removed.
  for (const QString &dir : {dataDir(), settings::tempDir()}) {
    QDir d(dir);
    for (const QString &name : d.entryList(QDir::Files | QDir::NoDotAndDotDot))
      if (name != QLatin1String("lorvenda.db") && !name.startsWith(QLatin1String("lorvenda.db-")) &&
          name != QLatin1String("preferences.json"))
        d.remove(name);
    QDir(d.filePath(QStringLiteral("images"))).removeRecursively();
  }
  store_->clearRequests();
  store_->clearScripts();
  router_.reset();
  router_ = std::make_unique<Router>();
  QList<Route> routes;
  for (const char *path : {"/", "/txtViewer", "/pdfViewer", "/epubViewer", "/txtViewer/sample", "/pdfViewer/sample",
                           "/epubViewer/sample"})
    routes.append(Route{QString::fromLatin1(path), recordedPage, {}, std::nullopt, {}});
  router_->setRoutes(routes);
  router_->setInitialRoute(QStringLiteral("/"));
  await(router_->start());
  // The notices are removed before notices_ is cleared, so the timer cannot record a leftover
  // after the clear.
  if (Overlay *overlay = Overlay::of(window_.get())) {
    while (overlay->hasNotice()) overlay->removeCurrentNotice();
  }
  notices_.clear();
  auto &prefs = SharedPreferencesManager::instance();
  prefs.resetForTests();
  await(prefs.init(dataDir()));
  // This must follow init, since it writes into the freshly reset preferences.
  signIn();
}

// withToken false drops the token but still stores the user fixture.
void Environment::signIn(bool withToken) {
  auto &prefs = SharedPreferencesManager::instance();
  if (withToken) prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  else prefs.remove(QStringLiteral("token"));
  prefs.setString(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(store_->fixture(QStringLiteral("user"))
                                                                              .toObject())
                                                                .toJson(QJsonDocument::Compact)));
}

// Index 0 is the initial route "/". A stack of "/" then "/pdfViewer" therefore gives one Push.
QList<Environment::Push> Environment::pushes() const {
  QList<Push> out;
  const QList<RouteMatch> &stack = router_->stack();
  for (qsizetype i = 1; i < stack.size(); ++i) out.append(Push{stack.at(i).path, stack.at(i).args});
  return out;
}

bool Environment::sawNotice(const QString &text) const {
  for (const QString &n : notices_)
    if (n.contains(text)) return true;
  return false;
}

}  // namespace booktest
