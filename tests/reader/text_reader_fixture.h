#pragma once
// A text reader in a window over a book store in a temporary folder: books
// written straight into the store's tables (pages numbered as a test needs),
// the screen opened on one, and the waits and looks the tests repeat.
#include "common/test_env.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "library/book_db_fixture.h"
#include "reader/reader_test_helpers.h"
#include "screens/book_viewers/custom_text_selection_controls.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/reader_chrome/reader_bars.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_panels.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/text_screen.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <memory>
#include <optional>

namespace textreader {

inline const QString kBook = QStringLiteral("12");
inline const QString kDocument = QStringLiteral("3012");

// A page's HTML: a heading and two paragraphs naming the page.
inline QString pageHtml(int page) {
  return QStringLiteral("<p><b>Chapter of page %1</b></p><p>Reading page %1 (of the book), a quiet line.<br>"
                        "The river runs on page %1.</p>")
      .arg(page);
}

inline bool waitUntil(const std::function<bool()> &done, int ms = 5000) { return readertest::waitUntil(done, ms); }

class Fixture {
public:
  explicit Fixture(QSize size = QSize(1280, 800)) {
    Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")});
    window_ = std::make_unique<QWidget>();
    window_->resize(size);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  ~Fixture() {
    delete screen;
    // A synchronisation the screen started writes its replies into the
    // store: let it end (between two of its requests no reply is pending),
    // let its replies arrive, then its writes finish before it closes.
    waitUntil([] { return reader_sync::running() == 0; }, 15000);
    testenv::settleNetwork();
    db->drain();
  }

  // Pages with these numbers, in reading order; `lastPage`: no value, no
  // `books` row; a null inner value, a row without a position.
  void addBook(const QList<int> &pages, std::optional<std::optional<int>> lastPage = std::nullopt,
               const QString &key = kBook) {
    int order = 1;
    for (int p : pages)
      db.sql(QStringLiteral("INSERT INTO contents (t1, t2, t3, t4, t5) VALUES (?, 0, ?, ?, ?)"),
             {order++, p, pageHtml(p), key.toLongLong()});
    if (lastPage)
      db.sql(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, 'A Book', ?)"),
             {key.toLongLong(), kDocument, *lastPage ? QVariant(**lastPage) : QVariant()});
  }

  QVariantMap document() const {
    return {{QStringLiteral("id"), kDocument},
            {QStringLiteral("web_id"), kBook + QStringLiteral("-a-book")},
            {QStringLiteral("title"), QStringLiteral("A Book")}};
  }

  // Opens the reader and waits until the first page is drawn (or the screen
  // gave up).
  TextViewerScreen *open(const QString &key = kBook) {
    delete screen;
    screen = new TextViewerScreen(key, document(), &db.db(), window_.get());
    screen->setGeometry(window_->rect());
    screen->show();
    closed = false;
    QObject::connect(screen->chrome(), &ReaderChrome::closeRequested, screen, [this] { closed = true; });
    waitUntil([this] { return closed || screen->isPageShown(); });
    waitForIdle();
    return screen;
  }

  // Lets started database work and its rebuilds finish.
  void waitForIdle() {
    db->drain();
    QTest::qWait(20);
    db->drain();
    QCoreApplication::processEvents();
  }

  // Keeps the store's worker busy for a while, so that reads asked for now
  // are still pending when their callers look at them.
  void holdWorker() {
    (void)db->rawQuery(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400000) "
                                      "SELECT COUNT(*) FROM c"));
  }

  // Waits until the shown page is `page`.
  bool waitForPage(int page) {
    const bool ok = waitUntil([&] { return screen->currentPageNumber() == page && screen->isPageShown(); });
    waitForIdle();
    return ok;
  }

  QWidget *window() const { return window_.get(); }
  Overlay *overlay() const { return Overlay::of(window_.get()); }
  ReaderChrome *chrome() const { return screen->chrome(); }
  QWidget *topSheet() const {
    OverlayHandle *h = overlay()->topDialog();
    return h ? h->panel() : nullptr;
  }
  void closeSheets() {
    while (OverlayHandle *h = overlay()->topDialog()) h->close();
  }

  testenv::Environment env;
  BookDbFixture db;
  QPointer<TextViewerScreen> screen;
  bool closed = false;

private:
  std::unique_ptr<QWidget> window_;
};

}  // namespace textreader
