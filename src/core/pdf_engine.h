#pragma once
// The PDF engine: one background thread owns every open QPdfDocument (PDFium
// is not thread-safe) and serves page renders, page texts, text selections and
// links. Requests queue by priority (visible pages first, search last) and a
// request whose caller has moved on is dropped before it runs. Results come
// back on the user-interface thread as awaitable jobs.
//
// A document is identified by its file (device, inode, size, modification
// time), not by its path: two readers opening the same file share one open
// document, and a file replaced under the same name is a new document.
#include "core/pdf_backend.h"
#include "core/pdf_types.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <QCoro/QCoroTask>
#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

// Lower runs first.
enum class PdfPriority { Visible = 0, Predraw = 1, Thumbnail = 2, Search = 3, Background = 4 };

namespace pdfdetail {
template <typename T>
struct JobState {
  std::optional<T> value;
  bool done = false;
  std::coroutine_handle<> waiter;
  std::function<void(const T &)> onDone;
  std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
};
}  // namespace pdfdetail

// The awaitable result of one engine request. A cancelled request still
// completes (with an empty value), so a coroutine awaiting it always resumes.
template <typename T>
class PdfJob {
public:
  PdfJob() = default;
  explicit PdfJob(std::shared_ptr<pdfdetail::JobState<T>> state) : state_(std::move(state)) {}

  [[nodiscard]] bool isValid() const { return state_ != nullptr; }
  [[nodiscard]] bool isDone() const { return !state_ || state_->done; }
  // The request is no longer wanted: it is dropped unless it already runs.
  void cancel() const {
    if (state_) state_->cancelled->store(true);
  }
  // Called on the user-interface thread when the result arrives (not after cancel()).
  void then(std::function<void(const T &)> fn) const {
    if (!state_) return;
    if (state_->done) {
      if (!state_->cancelled->load()) fn(state_->value ? *state_->value : T{});
    } else {
      state_->onDone = std::move(fn);
    }
  }

  bool await_ready() const noexcept { return !state_ || state_->done; }
  void await_suspend(std::coroutine_handle<> h) { state_->waiter = h; }
  T await_resume() { return state_ && state_->value ? std::move(*state_->value) : T{}; }

private:
  std::shared_ptr<pdfdetail::JobState<T>> state_;
};

class PdfEngine;

// An open document as the user-interface thread sees it. Shared: the engine
// closes the document when the last holder lets go.
//
// A book opens with its page count and the sizes of its first pages read
// from the file's page tree; each of the other pages reads as the last of
// those until the page is first rendered (asking the renderer for a page's
// box costs about as much as loading it, and the renderer keeps what it
// loaded). The renderer loads the file on the engine thread right after the
// open, before the first renders. pageSizesChanged() tells of every size
// that turned out otherwise (the renderer has the last word); a render asked
// for at the size guessed wrong gives no image, and the views ask again at
// the page's own size.
class PdfDocument final : public QObject {
  Q_OBJECT
public:
  // Pages whose sizes are read before the document counts as open.
  static constexpr int kSizesAtOpen = PdfEngineDoc::kSizesAtOpen;
  // The renderer keeps what it has read of every page it loaded until the
  // document is closed: after this many pages it is loaded afresh, once
  // the renders then waiting are done, so that reading a long book through
  // holds a few dozen pages' worth, not the book's.
  static constexpr int kPagesPerRenderer = PdfEngineDoc::kPagesPerRenderer;

  ~PdfDocument() override;
  PdfDocument(const PdfDocument &) = delete;
  PdfDocument &operator=(const PdfDocument &) = delete;

  [[nodiscard]] const PdfFileId &fileId() const { return id_; }
  [[nodiscard]] QString path() const { return path_; }
  [[nodiscard]] int pageCount() const { return static_cast<int>(sizes_.size()); }
  // Page sizes in points as shown (rotation applied), 0-based.
  [[nodiscard]] QSizeF pageSize(int page) const { return sizes_.value(page); }
  [[nodiscard]] const QVector<QSizeF> &pageSizes() const { return sizes_; }

  // Renders page (0-based) into an image of `pixelSize`. With a clip, only that
  // part (in pixels of a whole page rendered at `pageSizePx`) is drawn: a tile.
  PdfJob<QImage> render(int page, QSize pageSizePx, QRect clipPx, PdfPriority priority) const;
  // The page's text, lines separated by line breaks; nullopt when the page
  // has none or does not exist. Read from the content streams where the
  // page's fonts allow it, else by the renderer; kept once read.
  PdfJob<std::optional<QString>> pageText(int page, PdfPriority priority) const;
  // Rectangles (page points) covering characters [start, start + length) of
  // the page's text as pageText() gives it.
  PdfJob<QList<QRectF>> textRects(int page, int start, int length, PdfPriority priority) const;
  // Several ranges of one page at once: one list of rectangles per range.
  PdfJob<QList<QList<QRectF>>> textRectsMany(int page, QList<QPair<int, int>> ranges, PdfPriority priority) const;
  // The text between two points of a page (page points).
  PdfJob<PdfSelectionResult> selectText(int page, QPointF from, QPointF to) const;
  // The link annotations of a page, read from the file.
  PdfJob<QList<PdfLink>> links(int page) const;

  // Runs fn on the engine thread for every page, in page order from
  // `fromPage`, in turns of about `turnMs`; each turn queues anew at search
  // priority, so that renders get in between, and `progress(next page)` runs
  // on the UI thread after it. fn is given a getter of the page's text (as
  // pageText() gives it, empty when none), read only if fn asks for it, and
  // returns false to stop. The job completes with -1 once every page was
  // visited (or fn stopped), or empty when cancelled.
  using TextGetter = std::function<QString()>;
  using TextVisitor = std::function<bool(int page, const TextGetter &text)>;
  PdfJob<int> visitTexts(int fromPage, int turnMs, TextVisitor fn, std::function<void(int)> progress = {}) const;

Q_SIGNALS:
  // These pages (0-based) have another size than they were shown with.
  void pageSizesChanged(const QList<int> &pages);
  // The renderer cannot read the file that opened: no page will draw.
  void renderingFailed(PdfOpenError error);

private:
  friend class PdfEngine;
  PdfDocument() = default;
  void takeSizes(const QVector<QPair<int, QSizeF>> &read);

  PdfFileId id_;
  QString path_;
  QVector<QSizeF> sizes_;
  std::shared_ptr<PdfEngineDoc> engineDoc_;
  PdfEngine *engine_ = nullptr;
};

struct PdfOpenResult {
  std::shared_ptr<PdfDocument> document;
  PdfOpenError error = PdfOpenError::None;
  [[nodiscard]] bool ok() const { return document != nullptr; }
};

class PdfEngine final {
public:
  // The process-wide engine, started on first use (from the UI thread) and
  // stopped before the application object goes.
  static PdfEngine &shared();

  // The module is looked for in moduleDirs at the first open.
  explicit PdfEngine(QStringList moduleDirs = pdfModuleDirs());
  ~PdfEngine();
  PdfEngine(const PdfEngine &) = delete;
  PdfEngine &operator=(const PdfEngine &) = delete;

  // Loads the module on the engine thread after the work waiting, so that
  // the first open does not wait for it (in idle time after the start).
  void loadModuleAhead();
  // Opens a file (no password), or gives the document already open for it.
  QCoro::Task<PdfOpenResult> open(QString path);
  [[nodiscard]] int openDocumentCount() const;
  // Files read from disk so far (an open served by a shared document reads
  // none); for tests and benchmarks.
  [[nodiscard]] int fileLoads() const;
  // Times an open document was loaded afresh by the renderer after a run of
  // pages; for tests.
  [[nodiscard]] int rendererReloads() const;
  // Jobs waiting (not counting the one running); for tests and benchmarks.
  [[nodiscard]] int queuedJobs() const;

  // Queues fn on the engine thread; its result completes the returned job on
  // the UI thread. A cancelled job is skipped and completes with T{}.
  template <typename T>
  PdfJob<T> submit(PdfPriority priority, std::function<T()> fn);
  // Runs `turn` on the engine thread, queued anew at `priority` after each
  // run that gives no value (after which `between` runs on the UI thread),
  // until one gives a value: that completes the job.
  template <typename T>
  PdfJob<T> submitTurns(PdfPriority priority, std::function<std::optional<T>()> turn, std::function<void()> between);

private:
  struct Private;
  void enqueue(int priority, std::function<void()> run, std::function<void()> drop,
               std::shared_ptr<std::atomic_bool> cancelled);
  void postToUi(std::function<void()> fn);
  std::shared_ptr<Private> d;
};

namespace pdfdetail {
template <typename T>
auto finisher(std::shared_ptr<JobState<T>> state) {
  return [state](std::optional<T> value) {
    state->value = std::move(value);
    state->done = true;
    if (state->onDone && !state->cancelled->load() && state->value) {
      auto cb = std::move(state->onDone);
      cb(*state->value);
    }
    state->onDone = nullptr;
    if (auto h = std::exchange(state->waiter, {})) h.resume();
  };
}
}  // namespace pdfdetail

template <typename T>
PdfJob<T> PdfEngine::submit(PdfPriority priority, std::function<T()> fn) {
  auto state = std::make_shared<pdfdetail::JobState<T>>();
  auto finish = pdfdetail::finisher(state);
  enqueue(
      static_cast<int>(priority),
      [this, state, fn = std::move(fn), finish]() mutable {
        T result = fn();
        postToUi([finish, result = std::move(result)]() mutable { finish(std::move(result)); });
      },
      [this, finish]() { postToUi([finish]() { finish(T{}); }); }, state->cancelled);
  return PdfJob<T>(state);
}

template <typename T>
PdfJob<T> PdfEngine::submitTurns(PdfPriority priority, std::function<std::optional<T>()> turn,
                                 std::function<void()> between) {
  auto state = std::make_shared<pdfdetail::JobState<T>>();
  auto finish = pdfdetail::finisher(state);
  auto drop = [this, finish]() { postToUi([finish]() { finish(T{}); }); };
  // The next run is queued by the one before; the function holds itself
  // only through the queued job.
  auto run = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> weakRun = run;
  *run = [this, turn = std::move(turn), between = std::move(between), finish, drop, weakRun, priority,
          cancelled = state->cancelled]() {
    std::optional<T> result = turn();
    if (result) {
      postToUi([finish, value = std::move(*result)]() mutable { finish(std::move(value)); });
      return;
    }
    if (between) postToUi(between);
    if (auto self = weakRun.lock()) enqueue(static_cast<int>(priority), [self] { (*self)(); }, drop, cancelled);
  };
  enqueue(static_cast<int>(priority), [run] { (*run)(); }, drop, state->cancelled);
  return PdfJob<T>(state);
}
