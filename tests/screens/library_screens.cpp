// The book downloader and the cover view: a tile downloading with its
// progress circle and notice, the import's notice and its failure notice,
// and the three cover states.
#include "screens/screen_registry.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "local_store.h"
#include "services/book_archive.h"
#include "services/book_database.h"
#include "services/book_image_service.h"
#include "services/book_import.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/file_downloader.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Sets up a local test store and a temporary data directory, and signs in with a demo token. For
// each locale and width it builds a row of three cover tiles, with the first tile wrapped in a
// downloader. It captures four states: a held download, a refused download, a text import in
// progress, and that import once interrupted. The download and import states each clear the
// overlay's notices before the next state, so grabs don't carry earlier notices. Afterwards it
// restores the locale, the earlier token (or its absence) and the earlier data-directory variable.
struct Form {
  const char *name;
  int width;
};
constexpr Form kForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};

// A white 150×260 card. The 8 px margins leave 134 px of width, which is exactly the cover's
// width, and 260 − 16 − 200 = 44 px below the cover for the wrapped title.
QWidget *tile(QWidget *cover, const QString &title) {
  auto *t = new QWidget;
  t->setFixedSize(150, 260);
  QPalette palette = t->palette();
  palette.setColor(QPalette::Window, Qt::white);
  t->setPalette(palette);
  t->setAutoFillBackground(true);
  auto *box = new QVBoxLayout(t);
  box->setContentsMargins(8, 8, 8, 8);
  cover->setFixedSize(134, 200);
  box->addWidget(cover);
  auto *label = new QLabel(title);
  label->setFont(fonts::font(QStringLiteral("sans"), 10));
  label->setWordWrap(true);
  box->addWidget(label);
  return t;
}

void save(QWidget *w, const QString &outDir, const QString &name) {
  w->grab().save(QDir(outDir).filePath(name + QStringLiteral(".png")));
}

void grabLibraryScreens(const QString &outDir) {
  QDir().mkpath(outDir);
  fonts::registerAll();
  LocalStore store;
  // Without a listening store no request could be answered, so nothing is grabbed.
  if (!store.listen()) {
    qWarning() << "grabLibraryScreens: the local test store cannot listen:" << store.error();
    return;
  }
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  QTemporaryDir data;
  // The previous value is kept so it can be put back once all passes are done.
  const QByteArray dataBefore = qgetenv("LORVENDA_DATA_DIR");
  qputenv("LORVENDA_DATA_DIR", data.path().toUtf8());
  auto &prefs = SharedPreferencesManager::instance();
  if (!prefs.isReady()) QCoro::waitFor(prefs.init(data.path()));
  // The earlier token is kept, if there was one, so it can be restored or removed at the end.
  const auto token = prefs.getString(QStringLiteral("token"));
  prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  const AppLocale before = Localization::instance().locale();

  // Covers: one stored, one missing, one that is no image.
  QCoro::waitFor(BookImageService::downloadImage(QStringLiteral("2001"), store.url(QStringLiteral("/images/covers/2001.png"))));
  // Plain text bytes are written where the image service looks for this cover, giving it a file
  // that does not decode as a picture.
  QFile bad(BookImageService::getSavePath_(QStringLiteral("2003.jpg")));
  if (bad.open(QIODevice::WriteOnly)) bad.write("not an image");
  bad.close();
  BookDatabase db(data.filePath(QStringLiteral("screens.db")));
  QCoro::waitFor(db.database());

  for (const AppLocale &loc : {AppLocale{QStringLiteral("fa"), QStringLiteral("IR")},
                               AppLocale{QStringLiteral("en"), QStringLiteral("US")}}) {
    Localization::instance().setLocale(loc);
    for (const Form &form : kForms) {
      const QString suffix = QStringLiteral("-%1-%2").arg(QString::fromLatin1(form.name), loc.name());
      QWidget window;
      // Mirrors the row for right-to-left locales so tiles run in reading order.
      window.setLayoutDirection(Localization::instance().isRtl() ? Qt::RightToLeft : Qt::LeftToRight);
      QPalette palette = window.palette();
      palette.setColor(QPalette::Window, QColor(0xF9, 0xF9, 0xF9));
      window.setPalette(palette);
      window.setAutoFillBackground(true);
      window.resize(form.width, 420);
      auto *row = new QHBoxLayout(&window);
      row->setAlignment(Qt::AlignTop | Qt::AlignLeading);
      const QVariantMap doc = store.document(QStringLiteral("2001")).toVariantMap();
      // The downloader wraps the first tile, whose cover was stored above, with the store's own
      // title for that document.
      auto *downloader = DynamicFileDownloader::forDocument(
          doc, false, tile(BookImageService::getImageWidget(QStringLiteral("2001")), doc.value("title").toString()),
          false);
      row->addWidget(downloader);
      row->addWidget(tile(BookImageService::getImageWidget(QStringLiteral("2002")), QStringLiteral("2002")));
      row->addWidget(tile(BookImageService::getImageWidget(QStringLiteral("2003")), QStringLiteral("2003")));
      window.show();
      QTest::qWait(50);

      // A download under way: the circle on the tile, the notice below.
      QFile::remove(QDir(data.path()).filePath(QStringLiteral("2001.zip")));
      // Holding the download response keeps the downloader busy through the 300 ms wait, so the
      // grab shows it mid-way.
      store.hold("GET", QStringLiteral("/v2/documents/:id/download"));
      downloader->downloadOrOpenFile();
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("downloader") + suffix);
      // Scripts are cleared before the held request is released, so it is answered normally and
      // the book can import.
      store.clearScripts();
      store.releaseHeld();
      // Polls for at most 500 × 10 ms, that is 5 s, for the download to end.
      for (int i = 0; i < 500 && downloader->isDownloading(); ++i) QTest::qWait(10);
      QTest::qWait(1500);  // the book is imported; its notices come and go
      // Notices left by the download and import are removed one by one so the next state starts
      // with an empty overlay.
      Overlay *overlay = Overlay::of(&window);
      while (overlay->hasNotice()) overlay->removeCurrentNotice();

      // A download the service refuses.
      QFile::remove(QDir(data.path()).filePath(QStringLiteral("2001.zip")));
      // Every download request now gets a 500 answer, until scripts are cleared after the grab.
      store.failWith("GET", QStringLiteral("/v2/documents/:id/download"), 500);
      downloader->downloadOrOpenFile();
      for (int i = 0; i < 500 && downloader->isDownloading(); ++i) QTest::qWait(10);
      QTest::qWait(50);
      save(&window, outDir, QStringLiteral("downloader-failed") + suffix);
      store.clearScripts();
      while (overlay->hasNotice()) overlay->removeCurrentNotice();

      // A text book's import under way, then its failure.
      QTemporaryDir scriptDir;
      // The first statement cross-joins a 90-row list five times, 90^5 = 5,904,900,000
      // combinations. Its filter can never hold, since all values are 1 to 90, so it runs long and
      // inserts nothing. That keeps the import busy until it is interrupted.
      QFile script(scriptDir.filePath(QStringLiteral("temp_file.txt")));
      if (script.open(QIODevice::WriteOnly)) {
        QStringList values;
        // Builds "(1)" to "(90)" as the rows of a VALUES list.
        for (int i = 1; i <= 90; ++i) values << QStringLiteral("(%1)").arg(i);
        const QString list = QStringLiteral("(VALUES ") + values.join(QLatin1Char(',')) + QLatin1Char(')');
        script.write(QStringLiteral("INSERT INTO contents SELECT 1, 1, 1, 'x', '9' FROM %1 a, %1 b, %1 c, %1 d, %1 e "
                                    "WHERE a.column1 + b.column1 + c.column1 + d.column1 + e.column1 < 0;\n"
                                    "INSERT INTO contents VALUES (1, 1, 1, 'x', '9');\n")
                         .arg(list)
                         .toUtf8());
      }
      script.close();
      bool done = false;
      auto importing = [&]() -> QCoro::Task<> {
        bookarchive::ImportOptions options;
        // A 60 s statement limit lets the long statement stay running until it is interrupted
        // below.
        options.limits.statementMs = 60000;
        QCoro::Task<bool> task = bookarchive::importText(db, &window, script.fileName(), QStringLiteral("9"),
                                                         {{"id", "9"}, {"web_id", "9-x"}, {"title", "x"}}, options);
        co_await task;
        done = true;
      };
      // Started without awaiting; the flag set after the task finishes is polled below.
      importing();
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("import") + suffix);
      // Interrupting stops the long statement, so the import ends in its failure state. The wait
      // is at most 1000 × 10 ms, that is 10 s.
      bookimport::interruptAll();
      for (int i = 0; i < 1000 && !done; ++i) QTest::qWait(10);
      // Cleared before the next pass, which runs its own import.
      bookimport::resetInterrupt();
      QTest::qWait(100);
      save(&window, outDir, QStringLiteral("import-failed") + suffix);
      while (overlay->hasNotice()) overlay->removeCurrentNotice();
    }
  }
  Localization::instance().setLocale(before);
  if (token) prefs.setString(QStringLiteral("token"), *token);
  else prefs.remove(QStringLiteral("token"));
  qputenv("LORVENDA_DATA_DIR", dataBefore);
}
}  // namespace

LORVENDA_SCREENS(grabLibraryScreens)
