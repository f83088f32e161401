// The text reader's highlights list over a book with 2,000 highlights at
// 1280 x 800: from the highlights action to the painted list, and from the
// edit sheet's save to the list painted again (the write, the read of every
// row, the new sheet).
#include "bench_common.h"
#include "core/overlay.h"
#include "screens/book_viewers/reader_chrome/highlights_list.h"
#include "screens/book_viewers/reader_chrome/highlights_sheets.h"
#include "screens/book_viewers/reader_chrome/reader_bars.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/text_screen.h"

#ifdef LORVENDA_HAS_STORE
#include "highlight_generator.h"
#endif

#include <QJsonObject>
#include <QPushButton>
#include <QToolButton>
#include <cstdio>

namespace {
// kKey is the row id in `books` and the t5 key of the pages; kDocument is that row's real_id and
// the document the highlights belong to.
const QString kKey = QStringLiteral("2002");
const QString kDocument = QStringLiteral("72002");
constexpr int kPages = 300;
constexpr int kHighlights = 2000;

using bench::median;
using bench::ms;
using bench::waitUntil;
}  // namespace

int main(int argc, char **argv) {
  bench::prepareProcess();
  // Turns animations off.
  qputenv("LORVENDA_NO_ANIMATIONS", "1");
  QApplication app(argc, argv);
#ifndef LORVENDA_HAS_STORE
  std::printf("bench_highlights: built without the store's generators; nothing measured\n");
  return 0;
#else
  QTemporaryDir dir;
  bench::useFolder(app, dir);
  // A runner that returns at once, so opening the book does no synchronisation.
  reader_sync::setRunner([](BookDatabase *) -> QCoro::Task<void> { co_return; });

  BookDatabase db(dir.filePath(QStringLiteral("reader.db")));
  QCoro::waitFor(db.database());
  // Stores pages 1 to 300, each with the same order and page number and one short paragraph.
  for (int p = 1; p <= kPages; ++p)
    (void)db.rawUpdate(QStringLiteral("INSERT INTO contents (t1, t2, t3, t4, t5) VALUES (?, 0, ?, ?, ?)"),
                       {p, p, QStringLiteral("<p>صفحه %1 از کتاب، با چند سطر متن آرام.</p>").arg(p), kKey.toLongLong()});
  (void)db.rawUpdate(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, 'bench', 1)"),
                     {kKey.toLongLong(), kDocument});
  QList<HighlightItem> items;
  for (const QJsonValue &v : highlightgen::notes(kDocument, kHighlights, kPages)) {
    // Notes that `fromJson` rejects are left out, and the row count check after the first opening
    // then stops the run.
    if (auto item = HighlightItem::fromJson(v.toObject(), true))
      items << item->copyWith(v.toObject().value(QStringLiteral("id")).toString(), QStringLiteral("updated"), 1);
  }
  if (!QCoro::waitFor(db.replaceUploadedHighlights(items)).ok()) {
    std::fprintf(stderr, "bench_highlights: the highlights were not stored\n");
    return 1;
  }

  QWidget window;
  window.resize(1280, 800);
  window.show();
  auto *screen = new TextViewerScreen(kKey, {{QStringLiteral("id"), kDocument}, {QStringLiteral("title"), QStringLiteral("bench")}},
                                      &db, &window);
  screen->setGeometry(window.rect());
  screen->show();
  if (!waitUntil([&] { return screen->isPageShown(); })) {
    std::fprintf(stderr, "bench_highlights: the book did not open\n");
    return 1;
  }
  HighlightsList *list = screen->highlightsList();
  QToolButton *action = screen->chrome()->appBar()->actionButton(ReaderAction::Highlights);
  Overlay *overlay = Overlay::of(&window);
  // Repaints the window at once, then reports whether the sheet's view has painted at least one
  // row.
  auto painted = [&](HighlightsListSheet *sheet) {
    window.repaint();
    return sheet->view()->paintedRows().first >= 0;
  };

  std::vector<double> open;
  for (int i = 0; i < 15; ++i) {
    while (OverlayHandle *h = overlay->topDialog()) h->close();
    QCoreApplication::processEvents();
    // The openings counter must rise past this value, so a sheet left over from an earlier round
    // does not count.
    const int before = list->openings();
    QElapsedTimer t;
    t.start();
    action->click();
    if (!waitUntil([&] { return list->openings() > before && list->listSheet() && painted(list->listSheet()); })) {
      std::fprintf(stderr, "bench_highlights: the list did not open\n");
      return 1;
    }
    open.push_back(ms(t));
    if (list->listSheet()->view()->rowCount() != kHighlights) {
      std::fprintf(stderr, "bench_highlights: %d rows listed\n", list->listSheet()->view()->rowCount());
      return 1;
    }
  }

  std::vector<double> edit;
  for (int i = 0; i < 15; ++i) {
    const int before = list->openings();
    // Rows 0, 97, …, 1,358 are taken, all within the 2,000 listed.
    const HighlightRow row = list->listSheet()->view()->rows().at(i * 97);
    // The edit sheet is opened and filled, with colours 1 to 4 in turn, before the clock starts;
    // only the save is timed.
    list->editHighlight_(row.id, row.note, row.color);
    list->editSheet()->setFieldText(QStringLiteral("ویرایش %1").arg(i));
    list->editSheet()->chooseColor(QString::number(1 + i % 4));
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    list->editSheet()->saveButton()->click();
    if (!waitUntil([&] { return list->openings() > before && list->listSheet() && painted(list->listSheet()); })) {
      std::fprintf(stderr, "bench_highlights: the list did not come back after a save\n");
      return 1;
    }
    edit.push_back(ms(t));
  }

  std::printf("BENCH highlights_list_ms %.1f ms\n", median(open));
  std::printf("BENCH highlight_edit_ms %.1f ms\n", median(edit));
  while (OverlayHandle *h = overlay->topDialog()) h->close();
  delete screen;
  db.drain();
  return 0;
#endif
}
