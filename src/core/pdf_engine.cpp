#include "core/pdf_engine.h"

#include "core/modules.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {
struct Job {
  int priority;
  quint64 seq;
  std::function<void()> run;
  std::function<void()> drop;
  std::shared_ptr<std::atomic_bool> cancelled;
};

std::unique_ptr<PdfEngine> sharedEngine;

void stopSharedEngine() { sharedEngine.reset(); }
}  // namespace

struct PdfEngine::Private {
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::map<std::pair<int, quint64>, Job> queue;  // (priority, arrival) order
  quint64 nextSeq = 0;
  bool stopping = false;
  std::thread thread;
  QPointer<QObject> ui;  // lives on the UI thread; results are posted to it
  QHash<PdfFileId, std::weak_ptr<PdfDocument>> open;
  int fileLoads = 0;
  std::atomic<int> rendererReloads{0};
  QStringList moduleDirs;
  // The module's entry, loaded at the first open; on the engine thread.
  bool moduleTried = false;
  PdfModuleOpen moduleOpen = nullptr;

  PdfModuleOpen module() {
    if (!moduleTried) {
      moduleTried = true;
      QString error;
      moduleOpen = loadPdfModule(moduleDirs, &error);
      if (!moduleOpen) qWarning().noquote() << "PDF engine: no book can open without its module:" << error;
    }
    return moduleOpen;
  }

  // False once the engine stops.
  bool push(int priority, std::function<void()> run, std::function<void()> drop,
            std::shared_ptr<std::atomic_bool> cancelled) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return false;
      const quint64 seq = nextSeq++;
      queue.emplace(std::make_pair(priority, seq),
                    Job{priority, seq, std::move(run), std::move(drop), std::move(cancelled)});
    }
    wake.notify_one();
    return true;
  }

  void loop() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (queue.empty()) return;  // stopping, nothing left
        auto it = queue.begin();
        job = std::move(it->second);
        queue.erase(it);
      }
      if (job.cancelled && job.cancelled->load()) {
        if (job.drop) job.drop();
      } else if (job.run) {
        job.run();
      }
    }
  }
};

PdfEngine &PdfEngine::shared() {
  if (!sharedEngine) {
    sharedEngine = std::make_unique<PdfEngine>();
    qAddPostRoutine(stopSharedEngine);
  }
  return *sharedEngine;
}

QStringList pdfModuleDirs() { return modules::searchDirs("LORVENDA_PDF_MODULE_DIR"); }

PdfModuleOpen loadPdfModule(const QStringList &dirs, QString *error) {
  return reinterpret_cast<PdfModuleOpen>(modules::entry(dirs, QStringLiteral("lorvenda_pdf"), "lorvendaPdfOpen", error));
}

PdfEngine::PdfEngine(QStringList moduleDirs) : d(std::make_shared<Private>()) {
  d->moduleDirs = std::move(moduleDirs);
  auto *ui = new QObject;
  if (QCoreApplication *app = QCoreApplication::instance()) {
    ui->moveToThread(app->thread());
    ui->setParent(app);
  }
  d->ui = ui;
  d->thread = std::thread([this] { d->loop(); });
}

PdfEngine::~PdfEngine() {
  std::map<std::pair<int, quint64>, Job> left;
  {
    std::lock_guard lock(d->mutex);
    d->stopping = true;
    // Jobs not started are dropped; closing documents must still run.
    for (auto it = d->queue.begin(); it != d->queue.end();) {
      if (it->second.cancelled) {
        left.insert(std::move(*it));
        it = d->queue.erase(it);
      } else {
        ++it;
      }
    }
  }
  d->wake.notify_all();
  if (d->thread.joinable()) d->thread.join();
  delete d->ui.data();
}

void PdfEngine::loadModuleAhead() {
  (void)submit<int>(PdfPriority::Background, [core = std::weak_ptr<Private>(d)] {
    if (auto c = core.lock()) c->module();
    return 0;
  });
}

void PdfEngine::enqueue(int priority, std::function<void()> run, std::function<void()> drop,
                        std::shared_ptr<std::atomic_bool> cancelled) {
  if (!d->push(priority, std::move(run), drop, std::move(cancelled)) && drop) drop();
}

void PdfEngine::postToUi(std::function<void()> fn) {
  QObject *ui = d->ui.data();
  if (!ui) return;
  QMetaObject::invokeMethod(ui, std::move(fn), Qt::QueuedConnection);
}

int PdfEngine::openDocumentCount() const {
  int n = 0;
  for (const auto &w : d->open)
    if (!w.expired()) ++n;
  return n;
}

int PdfEngine::fileLoads() const { return d->fileLoads; }

int PdfEngine::rendererReloads() const { return d->rendererReloads.load(); }

int PdfEngine::queuedJobs() const {
  std::lock_guard lock(d->mutex);
  return static_cast<int>(d->queue.size());
}

namespace {
struct Opened {
  std::shared_ptr<PdfEngineDoc> doc;
  QVector<QSizeF> sizes;
  PdfOpenError error = PdfOpenError::None;
};
}  // namespace

QCoro::Task<PdfOpenResult> PdfEngine::open(QString path) {
  PdfOpenResult result;
  const PdfFileId id = PdfFileId::of(path);
  if (!id.isValid()) {
    result.error = PdfOpenError::NotFound;
    co_return result;
  }
  if (auto existing = d->open.value(id).lock()) {
    result.document = existing;
    co_return result;
  }
  std::weak_ptr<Private> weak = d;
  ++d->fileLoads;
  // Sizes read later go to the document made below, on this thread.
  auto holder = std::make_shared<QPointer<PdfDocument>>();
  auto tell = [this, holder](int page, QSizeF size) {
    postToUi([holder, page, size] {
      if (*holder) (*holder)->takeSizes({{page, size}});
    });
  };
  // The engine document is deleted on the engine thread, after any job that
  // still holds it.
  // The engine document asks for a reload by a job that holds it weakly.
  auto reloadOf = [this](const std::shared_ptr<PdfEngineDoc> &doc) {
    std::weak_ptr<PdfEngineDoc> w = doc;
    // After the renders waiting, not in idle time: while pages are turned
    // one after another the engine is never idle, and the renderer would
    // grow with every page.
    return [this, w] {
      (void)submit<int>(PdfPriority::Predraw, [w, core = std::weak_ptr<Private>(d)] {
        auto doc = w.lock();
        if (doc && doc->reload())
          if (auto c = core.lock()) ++c->rendererReloads;
        return 0;
      });
    };
  };
  auto fail = [this, holder](PdfOpenError error) {
    postToUi([holder, error] {
      if (*holder) Q_EMIT(*holder)->renderingFailed(error);
    });
  };
  auto opening = submit<Opened>(PdfPriority::Visible, [path, id, weak, tell, fail, reloadOf]() {
    Opened o;
    auto core = weak.lock();
    PdfModuleOpen openFile = core ? core->module() : nullptr;
    if (!openFile) {
      o.error = PdfOpenError::Unavailable;
      return o;
    }
    PdfEngineOpened opened;
    openFile(path, id, opened);
    o.error = opened.error;
    if (!opened.doc) return o;
    o.sizes = std::move(opened.sizes);
    o.doc = std::shared_ptr<PdfEngineDoc>(opened.doc.release(), [weak](PdfEngineDoc *p) {
      auto core = weak.lock();
      // After the work waiting: closing a book never holds up the next.
      if (!core || std::this_thread::get_id() == core->thread.get_id() ||
          !core->push(static_cast<int>(PdfPriority::Background), [p] { delete p; }, [p] { delete p; }, nullptr))
        delete p;
    });
    o.doc->setHooks({tell, fail, reloadOf(o.doc)});
    if (opened.loadRendererNext) {
      // Ahead of the first renders, which will come at the same priority.
      std::weak_ptr<PdfEngineDoc> w = o.doc;
      core->push(static_cast<int>(PdfPriority::Visible), [w] {
          if (auto doc = w.lock()) doc->loadRenderer();
        }, nullptr, nullptr);
    }
    return o;
  });
  Opened o = co_await opening;
  if (!o.doc) {
    result.error = o.error == PdfOpenError::None ? PdfOpenError::NotPdf : o.error;
    co_return result;
  }
  // Another open of the same file may have finished meanwhile: share it.
  if (auto existing = d->open.value(id).lock()) {
    result.document = existing;
    co_return result;
  }
  auto doc = std::shared_ptr<PdfDocument>(new PdfDocument);
  doc->id_ = id;
  doc->path_ = path;
  doc->sizes_ = std::move(o.sizes);
  doc->engineDoc_ = std::move(o.doc);
  doc->engine_ = this;
  d->open.insert(id, doc);
  *holder = doc.get();
  result.document = doc;
  co_return result;
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::takeSizes(const QVector<QPair<int, QSizeF>> &read) {
  QList<int> changed;
  for (const auto &[page, size] : read) {
    if (page < 0 || page >= sizes_.size() || sizes_[page] == size) continue;
    sizes_[page] = size;
    changed.append(page);
  }
  if (!changed.isEmpty()) Q_EMIT pageSizesChanged(changed);
}

PdfJob<QImage> PdfDocument::render(int page, QSize pageSizePx, QRect clipPx, PdfPriority priority) const {
  auto doc = engineDoc_;
  return engine_->submit<QImage>(priority, [doc, page, pageSizePx, clipPx]() { return doc->render(page, pageSizePx, clipPx); });
}

PdfJob<std::optional<QString>> PdfDocument::pageText(int page, PdfPriority priority) const {
  auto doc = engineDoc_;
  return engine_->submit<std::optional<QString>>(priority, [doc, page]() { return doc->text(page); });
}

PdfJob<QList<QRectF>> PdfDocument::textRects(int page, int start, int length, PdfPriority priority) const {
  auto doc = engineDoc_;
  return engine_->submit<QList<QRectF>>(priority, [doc, page, start, length]() { return doc->rects(page, start, length); });
}

PdfJob<QList<QList<QRectF>>> PdfDocument::textRectsMany(int page, QList<QPair<int, int>> ranges,
                                                        PdfPriority priority) const {
  auto doc = engineDoc_;
  return engine_->submit<QList<QList<QRectF>>>(priority, [doc, page, ranges]() {
    QList<QList<QRectF>> out;
    out.reserve(ranges.size());
    for (const auto &[start, length] : ranges) out.append(doc->rects(page, start, length));
    return out;
  });
}

PdfJob<PdfSelectionResult> PdfDocument::selectText(int page, QPointF from, QPointF to) const {
  auto doc = engineDoc_;
  return engine_->submit<PdfSelectionResult>(PdfPriority::Visible, [doc, page, from, to]() { return doc->select(page, from, to); });
}

PdfJob<QList<PdfLink>> PdfDocument::links(int page) const {
  auto doc = engineDoc_;
  // After the images of the pages on screen: a link is of use only once
  // its page shows.
  return engine_->submit<QList<PdfLink>>(PdfPriority::Predraw, [doc, page]() { return doc->links(page); });
}

PdfJob<int> PdfDocument::visitTexts(int fromPage, int turnMs, TextVisitor fn, std::function<void(int)> progress) const {
  auto doc = engineDoc_;
  // Written on the engine thread, read by the progress report on the UI
  // thread (which may see a later turn's value).
  auto next = std::make_shared<std::atomic<int>>(qMax(0, fromPage));
  std::function<void()> between;
  if (progress) between = [next, progress]() { progress(next->load()); };
  return engine_->submitTurns<int>(
      PdfPriority::Search,
      [doc, next, turnMs, fn]() -> std::optional<int> {
        QElapsedTimer clock;
        clock.start();
        const int n = doc->pageCount();
        for (int page = next->load(); page < n;) {
          const TextGetter text = [&doc, page]() { return doc->text(page).value_or(QString()); };
          if (!fn(page, text)) return -1;
          next->store(++page);
          if (clock.elapsed() >= turnMs && page < n) return std::nullopt;
        }
        // Read to the end: the file's pages read for it go, and the memory
        // they took goes back to the system.
        doc->releaseFile(PdfEngineDoc::kPagesPerFile / 4);
        pdfReturnFreeMemory();
        return -1;
      },
      between);
}
