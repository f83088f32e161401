// The library of a reader with many books, and the highlight synchronisation
// of a reader with many notes, against the local test store.
//   BENCH library_layout_ms          a success state of 300 bought books, 8 study
//                                    records and 60 favourites to the laid-out and
//                                    painted screen at 1280 x 900 (median after the first)
//   BENCH library_layout_first_ms    the first run (fonts and caches cold)
//   BENCH library_search_ms          one keystroke of the search narrowing 300 books
//   BENCH highlights_down_ms         the service's list of 2,000 highlights fetched,
//                                    decoded and written over 2,000 local copies
//   BENCH highlights_store_ms        the local write alone (delete and 2,000 rows)
//   BENCH highlights_up_ms           50 new highlights posted, one request each
#include "core/connectivity.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "screens/library/cubit/library_cubit.h"
#include "screens/library/library_screen.h"
#include "screens/library/library_sections.h"
#include "screens/main_view/cubit/theme_cubit.h"
#include "services/book_database.h"
#include "services/lib_service.h"
#include "utils/shared_preferences_manager.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef LORVENDA_HAS_STORE
#include "local_store.h"
#include "store_thread.h"
#endif

namespace {
// Nine runs each: the layout median is taken over the eight after the first, the search and
// highlight medians over all nine.
constexpr int kRuns = 9;
constexpr int kBooks = 300;
constexpr int kFavorites = 60;
constexpr int kNotes = 2000;
constexpr int kNewNotes = 50;

// Sorts its own copy and takes the element at size / 2, which for an even count is the upper of
// the two middle values: eight layout runs give index 4, nine runs give index 4 as the true
// middle.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

#ifdef LORVENDA_HAS_STORE

// The store's documents repeated under new ids up to `n` records.
QJsonArray manyDocuments(const QJsonArray &documents, int n, bool asFavorites) {
  // Cycles through the store's documents with i % size, so 300 books from a smaller store repeat
  // its records; an empty store gives an empty array because the loop condition also checks for
  // documents.
  QJsonArray out;
  for (int i = 0; i < n && !documents.isEmpty(); ++i) {
    QJsonObject doc = documents.at(i % documents.size()).toObject();
    // Ids run from 5000 upwards (5000 to 5299 for 300 books), and the id is appended to the title,
    // so searching "5123" matches exactly one book.
    const QString id = QString::number(5000 + i);
    doc.insert(QStringLiteral("id"), id);
    doc.insert(QStringLiteral("web_id"), id + QStringLiteral("-book"));
    doc.insert(QStringLiteral("title"), doc.value(QStringLiteral("title")).toString() + QLatin1Char(' ') + id);
    // Reading positions cycle from 0 to 99, so the cards show varied progress.
    doc.insert(QStringLiteral("page"), i % 100);
    // Favourites are wrapped in an object with their own numeric id, starting at 1, around the
    // document.
    if (asFavorites) out.append(QJsonObject{{QStringLiteral("id"), i + 1}, {QStringLiteral("document"), doc}});
    else out.append(doc);
  }
  return out;
}

// Two thousand highlights with ids from 10000, spread over documents 101 to 105 and 400 pages;
// every third one (i % 3 == 0) has a null note, and colour ids cycle from 1 to 4.
QJsonArray serviceNotes(int n) {
  QJsonArray out;
  for (int i = 0; i < n; ++i)
    out.append(QJsonObject{{QStringLiteral("id"), QString::number(10000 + i)},
                           {QStringLiteral("doc_id"), QString::number(101 + i % 5)},
                           {QStringLiteral("page"), i % 400},
                           {QStringLiteral("text"), QStringLiteral("متنی که خواننده برجسته کرده است %1").arg(i)},
                           {QStringLiteral("note"), i % 3 ? QJsonValue(QStringLiteral("یادداشتی کوتاه")) : QJsonValue()},
                           {QStringLiteral("color"), QJsonObject{{QStringLiteral("id"), 1 + i % 4}}},
                           {QStringLiteral("start"), i % 900},
                           {QStringLiteral("end"), i % 900 + 40}});
  return out;
}

void render(QWidget &window, QImage &frame) {
  // Events first, then the posted layout requests flushed so the layout settles, then events again
  // for whatever that layout posted; only then the paint, so painting is inside the timed span.
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QApplication::processEvents();
  frame.fill(Qt::white);
  QPainter p(&frame);
  window.render(&p);
}

int benchLayout(const QJsonArray &documents) {
  // The study list starts empty here and is filled with eight records below.
  const LibrarySuccessState big{manyDocuments(documents, kBooks, false),
                                QJsonArray{},  // filled below
                                manyDocuments(documents, kFavorites, true), QStringLiteral("501")};
  // A mutable copy, because the constant state cannot take the study records.
  LibrarySuccessState state = big;
  // Eight study records at pages 0, 10, and so on up to 70.
  for (int i = 0; i < 8; ++i)
    state.study.append(QJsonObject{{QStringLiteral("page"), 10 * i}, {QStringLiteral("document"), documents.at(i % documents.size())}});

  std::vector<double> runs;
  std::vector<double> search;
  QImage frame(1280, 900, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < kRuns; ++i) {
    // A fresh cubit, window and screen each run, so every run measures the state arriving at a
    // newly built screen.
    LibraryCubit cubit;
    QWidget window;
    window.resize(1280, 900);
    auto *box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    auto *screen = new LibraryScreen(&cubit, &window);
    box->addWidget(screen);
    window.show();
    QElapsedTimer wait;
    wait.start();
    while (!screen->isSettled() && wait.elapsed() < 10000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!screen->isSettled()) {
      std::fprintf(stderr, "bench_library: the library did not open\n");
      return 1;
    }
    // The empty screen is painted once before timing, so its first paint is not counted.
    render(window, frame);

    QElapsedTimer timer;
    timer.start();
    cubit.emit(state);
    render(window, frame);
    runs.push_back(timer.nsecsElapsed() / 1e6);
    auto *tabs = screen->findChild<library::LibraryTabs *>();
    // A run counts only if the first grid really holds all 300 books.
    if (!tabs || tabs->grid(0)->count() != kBooks) {
      std::fprintf(stderr, "bench_library: the library was not laid out\n");
      return 1;
    }

    auto *field = screen->findChild<QLineEdit *>(QStringLiteral("librarySearchField"));
    if (!field) return 1;
    timer.restart();
    // A single setText stands for one keystroke; the timer covers the narrowing and the repaint.
    field->setText(QStringLiteral("5123"));
    render(window, frame);
    search.push_back(timer.nsecsElapsed() / 1e6);
    // Only book 5123 may remain after the search.
    if (tabs->grid(0)->count() != 1) {
      std::fprintf(stderr, "bench_library: the search narrowed to %d books\n", tabs->grid(0)->count());
      return 1;
    }
  }
  const double first = runs.front();
  // The first run is reported on its own and left out of the median.
  runs.erase(runs.begin());
  std::printf("BENCH library_layout_ms %.1f ms\n", median(runs));
  std::printf("BENCH library_layout_first_ms %.1f ms\n", first);
  std::printf("BENCH library_search_ms %.1f ms\n", median(search));
  return 0;
}

// Measures the highlight synchronisation against a database in the temporary data directory.
int benchHighlights(StoreThread &storeThread, const QString &dataDir) {
  BookDatabase db(dataDir + QStringLiteral("/bench_highlights.db"));
  if (!QCoro::waitFor(db.database())) return 1;
  const QJsonArray notes = serviceNotes(kNotes);
  std::vector<double> down;
  std::vector<double> store;
  std::vector<double> up;
  for (int i = 0; i < kRuns; ++i) {
    // The store's notes are reset to the same 2,000 every run, on the store's thread.
    storeThread.call([&notes](LocalStore &s) { s.setState(QStringLiteral("notes"), notes); });
    // The local copies of the last synchronisation.
    QCoro::waitFor(LibService::synchronise(&db, LibService::HighlightsDown));

    QElapsedTimer timer;
    timer.start();
    // This timed pass fetches the same list again and writes it over the 2,000 rows the previous
    // pass left.
    QCoro::waitFor(LibService::synchronise(&db, LibService::HighlightsDown));
    down.push_back(timer.nsecsElapsed() / 1e6);

    const DbResult<QList<HighlightItem>> items = QCoro::waitFor(db.fetchHighlights());
    // The local table must hold exactly the 2,000 notes; -1 is printed when the fetch itself
    // failed.
    if (!items.ok() || items.value().size() != kNotes) {
      std::fprintf(stderr, "bench_library: %lld highlights stored, not %d\n",
                   items.ok() ? static_cast<long long>(items.value().size()) : -1LL, kNotes);
      return 1;
    }
    timer.restart();
    // Timed alone: the stored rows written back through the local database, with no network
    // involved.
    if (!QCoro::waitFor(db.replaceUploadedHighlights(items.value())).ok()) return 1;
    store.push_back(timer.nsecsElapsed() / 1e6);

    // Fifty local highlights to upload, each one sent in its own request by the next
    // synchronisation.
    for (int n = 0; n < kNewNotes; ++n)
      QCoro::waitFor(db.insertHighlightRange({QStringLiteral("101"), QStringLiteral("2"), n * 3 + 20,
                                              QStringLiteral("برجسته‌ای تازه"), QStringLiteral("تازه"), n, n * 3}));
    timer.restart();
    QCoro::waitFor(LibService::synchronise(&db, LibService::HighlightsUp));
    up.push_back(timer.nsecsElapsed() / 1e6);
    // All 50 must be marked uploaded afterwards, or the upload timing is not reported.
    const DbResult<QList<DbRow>> sent =
        QCoro::waitFor(db.rawQuery(QStringLiteral("SELECT id FROM highlite WHERE Action = 'new' AND Uploaded = 1")));
    if (!sent.ok() || sent.value().size() != kNewNotes) {
      std::fprintf(stderr, "bench_library: the new highlights were not all sent\n");
      return 1;
    }
  }
  std::printf("BENCH highlights_down_ms %.1f ms\n", median(down));
  std::printf("BENCH highlights_store_ms %.1f ms\n", median(store));
  std::printf("BENCH highlights_up_ms %.1f ms\n", median(up));
  return 0;
}
#endif
}  // namespace

int main(int argc, char **argv) {
#ifndef LORVENDA_HAS_STORE
  (void)argc;
  (void)argv;
  std::printf("bench_library: built without the local test store; nothing measured\n");
  return 0;
#else
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LORVENDA_NO_KEYRING", "1");
  QApplication app(argc, argv);
  QTemporaryDir data;
  qputenv("LORVENDA_DATA_DIR", data.path().toUtf8());
  fonts::registerAll();
  lightTheme().applyTheme(app);
  QCoro::waitFor(SharedPreferencesManager::instance().init(data.path()));
  Localization::instance().init();
  // The connectivity override is set to true before any service call is made.
  Connectivity::instance().setOverride(true);

  StoreThread storeThread;
  LocalStore *store = storeThread.start();
  if (!store) {
    std::fprintf(stderr, "bench_library: the local test store cannot listen\n");
    return 1;
  }
  // The store has to be listening first, because its address becomes the base for every request.
  qputenv("LORVENDA_API_BASE", store->baseUrl().toUtf8());
  auto &prefs = SharedPreferencesManager::instance();
  prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  QJsonObject user;
  // The store's user record is read on the store's own thread and saved in the preferences as
  // compact JSON.
  storeThread.call([&user](LocalStore &s) { user = s.state(QStringLiteral("user")).toObject(); });
  prefs.setString(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact)));

  QJsonArray documents;
  storeThread.call([&documents](LocalStore &s) { documents = s.documents(); });
  int failed = benchLayout(documents);
  // Both benchmarks always run; OR-ing their 0 or 1 results gives a failing exit if either fails.
  failed |= benchHighlights(storeThread, data.path());
  return failed;
#endif
}
