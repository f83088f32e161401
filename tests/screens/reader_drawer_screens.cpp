// The reader drawer over the text reader and the about-the-book sheet (its
// two tabs, the error view, the sample EPUB viewer's variant) against the
// local test store, at desktop, tablet and mobile widths in Persian and
// English. LORVENDA_SCREENS_ONLY=reader-drawer renders these alone.
#include "screens/screen_registry.h"
#include "screens/reader_grab.h"

#include "local_store.h"
#include "screens/book_viewers/reader_chrome/about_book_sheet.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/text_screen.h"
#include "services/book_database.h"
#include "widgets/picture_box.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The book key is used in four places: the books row's id, the last column of each contents row
// (as a number), the document map's id and the key the screen is built with. The reader finds its
// pages only if all four agree.
const QString kKey = QStringLiteral("7001");

// Every wait in this file gets ten seconds instead of the shared default of eight. When the time
// runs out, the callers here go on anyway and grab whatever is on screen.
bool waitUntil(const std::function<bool()> &done) { return readergrab::waitUntil(done, 10000); }

// Each grab here runs sixty milliseconds of events first, rather than the shared default of forty.
void save(QWidget *w, const QString &outDir, const QString &name) { readergrab::save(w, outDir, name, 60); }

// The sheet is looked up afresh on each call through the window's overlay. It yields null while no
// dialog is open, or when the top dialog's panel is some other widget.
AboutBookSheet *sheetOf(QWidget *window) {
  OverlayHandle *h = Overlay::of(window)->topDialog();
  return h ? qobject_cast<AboutBookSheet *>(h->panel()) : nullptr;
}

void closeSheets(QWidget *window) {
  readergrab::closeSheets(window);
  // Widgets that closing the sheets scheduled with deleteLater are destroyed here, before the next
  // sheet opens, so a later lookup cannot reach one of them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the sheet and waits for the answer and the cover.
AboutBookSheet *openSheet(ReaderDrawer *drawer, QWidget *window) {
  drawer->showAboutDialog();
  // Only the Loading state is waited out. An error view therefore counts as an answer and is
  // grabbed as soon as it shows.
  waitUntil([&] { return sheetOf(window) && sheetOf(window)->shown() != AboutBookSheet::Shown::Loading; });
  AboutBookSheet *sheet = sheetOf(window);
  // The cover wait is skipped if no sheet appeared or it has no child named aboutCover. A cover
  // that fails to load also ends the wait.
  if (auto *cover = sheet ? sheet->findChild<PictureBox *>(QStringLiteral("aboutCover")) : nullptr)
    waitUntil([&] { return cover->state() == PictureBox::State::Shown || cover->state() == PictureBox::State::Failed; });
  QTest::qWait(300);  // the sheet's slide
  return sheet;
}

void grabReaderDrawer(const QString &outDir) {
  LocalStore store;
  // Without the store the sheet has nothing to ask, so the grabber returns before the API base is
  // changed.
  if (!store.listen()) {
    qWarning() << "reader drawer screens: the local test store cannot listen:" << store.error();
    return;
  }
  // The earlier API base is kept so it can be put back at the end. An empty value, whether unset
  // or set to empty, comes back as unset.
  const QByteArray apiBefore = qgetenv("LORVENDA_API_BASE");
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  QTemporaryDir dir;
  BookDatabase db(dir.filePath(QStringLiteral("lorvenda.db")));
  QCoro::waitFor(db.database());
  // This adds three contents rows, for pages 1 to 3, with the same paragraph, each tied to the
  // book through its last column.
  for (int page = 1; page <= 3; ++page)
    QCoro::waitFor(db.rawUpdate(
        QStringLiteral("INSERT INTO contents (t1, t2, t3, t4, t5) VALUES (?, 0, ?, ?, ?)"),
        {page, page,
         QStringLiteral("<p><b>فصل یکم: واژهٔ نخست</b></p><p>دخترک هر شب پیش از خواب واژه‌ای تازه در دفترش می‌نوشت "
                        "و صبح، آن را در کوچه‌های شهر جست‌وجو می‌کرد.</p>"),
         kKey.toLongLong()}));
  QCoro::waitFor(db.rawUpdate(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, ?, 1)"),
                              {kKey.toLongLong(), kKey, QStringLiteral("سفر")}));
  const QVariantMap document{{QStringLiteral("id"), kKey},
                             {QStringLiteral("web_id"), QStringLiteral("7001-سه-نویسنده")},
                             {QStringLiteral("title"), QStringLiteral("سفر به سرزمین واژه‌ها")}};

  // Each form and locale gets a fresh window, screen and drawers. Every picture name ends with
  // that pass's suffix.
  readergrab::forEachForm(readergrab::kSampleForms, [&](const readergrab::Form &form, const QString &suffix) {
    QWidget window;
    readergrab::shapeWindow(window, form);
    auto *screen = new TextViewerScreen(kKey, document, &db, &window);
    screen->setGeometry(window.rect());
    window.show();
    waitUntil([&] { return screen->isPageShown(); });
    db.drain();
    QTest::qWait(100);

    screen->chrome()->openStartDrawer();
    save(&window, outDir, QStringLiteral("reader-drawer") + suffix);
    // The start drawer is closed before the sheet opens, so it does not show in the sheet
    // pictures.
    screen->chrome()->startDrawer()->close();

    AboutBookSheet *sheet = openSheet(screen->readerDrawer(), &window);
    save(&window, outDir, QStringLiteral("about-sheet") + suffix);
    // Index 1 is the second tab, saved as the roster picture. Index 0 is set back so the sheet
    // closes on its first tab.
    if (sheet && sheet->tabs()) {
      sheet->tabs()->setCurrentIndex(1);
      save(&window, outDir, QStringLiteral("about-sheet-roster") + suffix);
      sheet->tabs()->setCurrentIndex(0);
    }
    closeSheets(&window);

    // A record with nothing but a title; then no answer at all.
    {
      // Each extra drawer has the screen as parent, but it is deleted as soon as its sheet is
      // closed, so no drawer is left over for the next block.
      auto *drawer = new ReaderDrawer(screen, QStringLiteral("7004"), ReaderDrawerOptions::textReader());
      openSheet(drawer, &window);
      save(&window, outDir, QStringLiteral("about-sheet-empty") + suffix);
      closeSheets(&window);
      delete drawer;
    }
    {
      auto *drawer = new ReaderDrawer(screen, QStringLiteral("999999"), ReaderDrawerOptions::textReader());
      openSheet(drawer, &window);
      save(&window, outDir, QStringLiteral("about-sheet-error") + suffix);
      closeSheets(&window);
      delete drawer;
    }
    {
      // The sample key is the book key followed by six zeros. Unlike the two drawers above, this
      // one gets the document map before it is shown.
      auto *drawer = new ReaderDrawer(screen, kKey + QStringLiteral("000000"), ReaderDrawerOptions::sampleEpub());
      drawer->setDocument(document);
      // The drawer is put into the chrome's start drawer, so the sample variant is grabbed where
      // the reader's own drawer appeared.
      drawer->openIn(screen->chrome()->startDrawer());
      save(&window, outDir, QStringLiteral("reader-drawer-sample-epub") + suffix);
      screen->chrome()->startDrawer()->close();
      openSheet(drawer, &window);
      save(&window, outDir, QStringLiteral("about-sheet-sample-epub") + suffix);
      closeSheets(&window);
      delete drawer;
    }
    // Deleting the screen takes its remaining children with it. Draining afterwards lets database
    // work the screen started finish before the next pass reuses the same database.
    delete screen;
    db.drain();
  });
  // Puts the API base back as it was before the grabber ran.
  if (apiBefore.isEmpty())
    qunsetenv("LORVENDA_API_BASE");
  else
    qputenv("LORVENDA_API_BASE", apiBefore);
}
}  // namespace

LORVENDA_NAMED_SCREENS(grabReaderDrawer, "reader-drawer")
