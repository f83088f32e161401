#include "core/pdf_engine.h"

#include "core/pdf_file.h"
#include "core/pdf_links.h"
#include "core/pdf_text_extract.h"

#include <QCache>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

PdfFileId PdfFileId::of(const QString &path) {
  PdfFileId id;
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  if (native.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return id;
  id.device = static_cast<quint64>(st.st_dev);
  id.inode = static_cast<quint64>(st.st_ino);
  id.size = static_cast<qint64>(st.st_size);
  id.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return id;
}

size_t qHash(const PdfFileId &id, size_t seed) noexcept {
  return qHashMulti(seed, id.device, id.inode, id.size, id.mtimeNs);
}

namespace {
// Hands the heap's free pages back to the system: after a long read, the
// freed pages would otherwise stay with the process.
void returnFreeMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}
}  // namespace

// What the engine thread keeps of one open document. Lives and dies on the
// engine thread.
class PdfEngineDoc final {
public:
  PdfEngineDoc(QString path, PdfFileId id) : path_(std::move(path)), id_(id) {}
  ~PdfEngineDoc() { delete doc_; }

  QString path_;
  PdfFileId id_;
  // The page count the user-interface thread was given.
  int pages_ = 0;
  // Hands the renderer's failure to load a file read without it to the
  // user-interface thread.
  std::function<void(PdfOpenError)> failed_;

  // The renderer's document, loaded at its first use; null when the
  // renderer cannot read the file.
  QPdfDocument *renderer() {
    if (!doc_ && !rendererTried_) {
      rendererTried_ = true;
      PdfOpenError error = PdfOpenError::None;
      doc_ = loadRenderer(path_, &error);
      if (!doc_ && failed_) failed_(error);
    }
    return doc_;
  }
  // Takes a renderer already loaded.
  void setRenderer(QPdfDocument *doc) {
    delete doc_;
    doc_ = doc;
    rendererTried_ = true;
  }

  // Loads the file with the renderer; null with the reason when it cannot.
  static QPdfDocument *loadRenderer(const QString &path, PdfOpenError *error) {
    auto *doc = new QPdfDocument;
    const QPdfDocument::Error err = doc->load(path);
    if (err == QPdfDocument::Error::IncorrectPassword || err == QPdfDocument::Error::UnsupportedSecurityScheme) {
      *error = PdfOpenError::Password;
    } else if (err == QPdfDocument::Error::FileNotFound) {
      *error = PdfOpenError::NotFound;
    } else if (err != QPdfDocument::Error::None || doc->status() != QPdfDocument::Status::Ready) {
      *error = PdfOpenError::NotPdf;
    } else if (doc->pageCount() <= 0) {
      *error = PdfOpenError::NoPages;
    } else {
      *error = PdfOpenError::None;
      return doc;
    }
    delete doc;
    return nullptr;
  }
  // Page sizes as the user-interface thread has them: those read, and for
  // the others the last size read, until the page is loaded for a render.
  QVector<QSizeF> told_;
  QVector<bool> measured_;
  // Hands a corrected size to the user-interface thread.
  std::function<void(int page, QSizeF size)> tell_;
  // Page texts once read; bounded so that a huge book cannot grow without end.
  QCache<int, QString> texts_{kTextCacheBytes};
  // Pages without text, and pages whose text the renderer gave.
  QSet<int> noText_;
  QSet<int> rendererText_;
  QCache<int, PdfPageText> boxed_{16};  // texts with boxes, for match rectangles
  QCache<int, QList<PdfLink>> links_{256};
  static constexpr int kPagesPerFile = 256;
  // A page's links lead to other pages, each found through the page tree,
  // and libqpdf reads a whole object stream for every object it needs on
  // the way: the links of a page bring in about a megabyte of a large book's
  // objects, far more than its text does, so they count as this many pages
  // read, and the file is read afresh after a few pages' links.
  static constexpr int kLinkPageWeight = 32;

  // The renderer's size of a page; a page it cannot measure is US Letter.
  QSizeF pointSize(int page) {
    QPdfDocument *r = renderer();
    if (!r) return told_.value(page, QSizeF(612, 792));
    QSizeF s = r->pagePointSize(page);
    if (!(s.width() > 0) || !(s.height() > 0)) s = QSizeF(612, 792);
    return s;
  }
  // Whether the renderer has the page.
  bool rendererHas(int page) {
    QPdfDocument *r = renderer();
    return r && page >= 0 && page < r->pageCount();
  }

  // Queues reload() after the work waiting (PdfDocument::kPagesPerRenderer).
  std::function<void()> reload_;

  // A page is loaded by the renderer (rendered, or its text or selection
  // asked of it).
  void loadedByRenderer(int page) {
    if (page < 0 || page >= measured_.size() || rendererLoaded_.contains(page)) return;
    rendererLoaded_.insert(page);
    if (rendererLoaded_.size() == PdfDocument::kPagesPerRenderer && reload_) reload_();
  }

  // True when the document was loaded afresh.
  bool reload() {
    if (rendererLoaded_.size() < PdfDocument::kPagesPerRenderer) return false;
    rendererLoaded_.clear();
    // A file replaced under the same name is not this book: keep what is open.
    if (!doc_ || PdfFileId::of(path_) != id_) return false;
    // The old document goes before the fresh one loads: for a while both
    // would be held, a book's structure twice over. Should the file fail to
    // load now, the next use tries again and tells if it cannot.
    delete doc_;
    doc_ = nullptr;
    returnFreeMemory();
    PdfOpenError error = PdfOpenError::None;
    doc_ = loadRenderer(path_, &error);
    rendererTried_ = doc_ != nullptr;
    return doc_ != nullptr;
  }

  // Reads the page's size if it has not been read; true when it is another
  // than the one the user-interface thread was told, which is then put right.
  bool measure(int page) {
    if (page < 0 || page >= measured_.size() || measured_[page]) return false;
    measured_[page] = true;
    const QSizeF s = pointSize(page);
    if (s == told_[page]) return false;
    told_[page] = s;
    if (tell_) tell_(page, s);
    return true;
  }

  // The file as libqpdf reads it, opened at the first text or link asked
  // for: opening a book needs only the renderer. Null when it cannot be read.
  // libqpdf keeps every object it has read until the file is closed, so
  // after a run of pages the file is read afresh: reading a long book
  // through (a search) holds a few hundred pages' objects, not the book's.
  const std::shared_ptr<PdfFile> &file() {
    if (pagesRead_ >= kPagesPerFile) {
      releaseFile();
      returnFreeMemory();
    }
    if (!fileTried_) {
      fileTried_ = true;
      auto f = std::make_shared<PdfFile>(path_);
      if (f->isOpen()) file_ = std::move(f);
    }
    return file_;
  }

  // Lets go of libqpdf's file and all it has read; it is opened again when
  // next needed. After a long read (a search through the book) the pages it
  // holds are of no more use than the memory they take.
  void releaseFile(int ifPagesRead = 0) {
    if (pagesRead_ < ifPagesRead) return;
    pagesRead_ = 0;
    linkReader_.reset();
    extractor_.reset();
    file_.reset();
    fileTried_ = false;
    extractorTried_ = false;
  }

  // The text reader, when the file's pages are the renderer's pages.
  PdfTextExtractor *extractor() {
    if (extractorTried_) return extractor_.get();
    extractorTried_ = true;
    const std::shared_ptr<PdfFile> &f = file();
    QPdfDocument *r = renderer();
    const int n = r ? r->pageCount() : 0;
    auto agrees = [&](int page) {
      const QSizeF a = f->frame(page).shownSize();
      const QSizeF b = r->pagePointSize(page);
      return std::abs(a.width() - b.width()) < 0.5 && std::abs(a.height() - b.height()) < 0.5;
    };
    if (f && n > 0 && f->pageCount() == n && agrees(0) && agrees(n - 1))
      extractor_ = std::make_unique<PdfTextExtractor>(f);
    return extractor_.get();
  }

  std::optional<QString> text(int page) {
    if (!rendererHas(page)) return std::nullopt;
    if (const QString *t = texts_.object(page)) return *t;
    if (noText_.contains(page)) return std::nullopt;
    QString t;
    ++pagesRead_;
    file();
    PdfTextExtractor *reader = extractor();
    std::optional<PdfPageText> read = reader ? reader->read(page) : std::nullopt;
    if (read) {
      t = std::move(read->text);
      rendererText_.remove(page);
    } else {
      loadedByRenderer(page);
      t = renderer()->getAllText(page).text();
      // Where the renderer joins a word hyphenated at a line end it puts a
      // noncharacter for the hyphen: a soft hyphen, one unit as well, reads
      // the same and search passes over it.
      t.replace(QChar(0xFFFE), QChar(0x00AD));
      rendererText_.insert(page);
    }
    if (t.isEmpty()) {
      noText_.insert(page);
      return std::nullopt;
    }
    texts_.insert(page, new QString(t), qMax<qsizetype>(1, t.size() * 2));
    return t;
  }

  QList<QRectF> rects(int page, int start, int length) {
    if (!rendererHas(page) || length <= 0 || start < 0) return {};
    if (!text(page)) return {};
    PdfTextExtractor *reader = rendererText_.contains(page) ? nullptr : extractor();
    if (reader) {
      if (!boxed_.contains(page)) {
        std::optional<PdfPageText> read = reader->read(page, true);
        if (read) boxed_.insert(page, new PdfPageText(std::move(*read)));
      }
      if (const PdfPageText *boxed = boxed_.object(page)) return PdfTextExtractor::rangeRects(*boxed, start, length);
    }
    QList<QRectF> out;
    loadedByRenderer(page);
    for (const QPolygonF &p : renderer()->getSelectionAtIndex(page, start, length).bounds()) {
      const QRectF r = p.boundingRect();
      if (!r.isEmpty()) out.append(r);
    }
    return out;
  }

  QList<PdfLink> links(int page) {
    if (const QList<PdfLink> *known = links_.object(page)) return *known;
    pagesRead_ += kLinkPageWeight;
    const std::shared_ptr<PdfFile> &f = file();
    if (!linkReader_) {
      if (!f) return {};
      linkReader_ = std::make_unique<PdfLinkReader>(f);
    }
    QList<PdfLink> l = linkReader_->links(page);
    links_.insert(page, new QList<PdfLink>(l));
    return l;
  }

private:
  static constexpr qsizetype kTextCacheBytes = 4 * 1024 * 1024;
  QPdfDocument *doc_ = nullptr;
  bool rendererTried_ = false;
  int pagesRead_ = 0;
  bool fileTried_ = false;
  bool extractorTried_ = false;
  std::shared_ptr<PdfFile> file_;
  std::unique_ptr<PdfTextExtractor> extractor_;
  std::unique_ptr<PdfLinkReader> linkReader_;
  QSet<int> rendererLoaded_;  // since the renderer's document was loaded
};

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

PdfEngine::PdfEngine() : d(std::make_shared<Private>()) {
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
    auto *raw = new PdfEngineDoc(path, id);
    o.doc = std::shared_ptr<PdfEngineDoc>(raw, [weak](PdfEngineDoc *p) {
      auto core = weak.lock();
      // After the work waiting: closing a book never holds up the next.
      if (!core || std::this_thread::get_id() == core->thread.get_id() ||
          !core->push(static_cast<int>(PdfPriority::Background), [p] { delete p; }, [p] { delete p; }, nullptr))
        delete p;
    });
    // The page count and the first pages' sizes from the file's own page
    // tree: the renderer checks every page of the book as it loads, so the
    // book shows while it loads, right after this job (the links and the
    // page texts read this same file later). A file the page tree cannot
    // be read from is opened by the renderer alone, which tells why not.
    const std::shared_ptr<PdfFile> &file = raw->file();
    const int listed = file ? file->pageCount() : 0;
    int n = listed;
    bool measured = false;
    if (n <= 0) {
      QPdfDocument *renderer = PdfEngineDoc::loadRenderer(path, &o.error);
      // The renderer refuses a file without pages; tell that from a broken one.
      if (o.error == PdfOpenError::NotPdf && file) o.error = PdfOpenError::NoPages;
      if (renderer) {
        raw->setRenderer(renderer);
        n = renderer->pageCount();
        measured = true;
      }
    }
    if (n > 0) {
      // Each page past the first few is taken to be as large as the last
      // of those (a cover often differs from the pages behind it, which are
      // mostly all alike) until the renderer first loads it; reading them
      // all would read every page of the book.
      const int read = std::min(n, PdfDocument::kSizesAtOpen);
      o.sizes.reserve(n);
      for (int i = 0; i < read; ++i) o.sizes.append(measured ? raw->pointSize(i) : file->frame(i).shownSize());
      o.sizes.resize(n, o.sizes.constLast());
      raw->pages_ = n;
      raw->told_ = o.sizes;
      raw->measured_.fill(false, n);
      if (measured) std::fill(raw->measured_.begin(), raw->measured_.begin() + read, true);
      raw->tell_ = tell;
      raw->failed_ = fail;
      raw->reload_ = reloadOf(o.doc);
      if (!measured) {
        // Ahead of the first renders, which will come at the same priority.
        auto core = weak.lock();
        std::weak_ptr<PdfEngineDoc> w = o.doc;
        if (core) core->push(static_cast<int>(PdfPriority::Visible), [w] {
            if (auto doc = w.lock()) doc->renderer();
          }, nullptr, nullptr);
      }
    } else if (o.error == PdfOpenError::None) {
      o.error = PdfOpenError::NoPages;
    }
    if (o.error != PdfOpenError::None) o.doc.reset();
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
  return engine_->submit<QImage>(priority, [doc, page, pageSizePx, clipPx]() -> QImage {
    if (!doc->rendererHas(page) || pageSizePx.isEmpty()) return {};
    // Asked for at a size guessed wrong: the views ask again once they
    // have the page's own size, which is on its way to them.
    if (doc->measure(page)) return {};
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    QSize imageSize = pageSizePx;
    if (!clipPx.isEmpty()) {
      const QRect clip = clipPx.intersected(QRect(QPoint(0, 0), pageSizePx));
      if (clip.isEmpty()) return {};
      options.setScaledSize(pageSizePx);
      options.setScaledClipRect(clip);
      imageSize = clip.size();
    }
    // Premultiplied, as the painter draws it: a page drawn in its stored form
    // would be converted on the user-interface thread at every paint. In
    // place: the same size, without a second buffer.
    doc->loadedByRenderer(page);
    QImage image = doc->renderer()->render(page, imageSize, options);
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
  });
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
  return engine_->submit<PdfSelectionResult>(PdfPriority::Visible, [doc, page, from, to]() {
    PdfSelectionResult r;
    if (!doc->rendererHas(page)) return r;
    doc->loadedByRenderer(page);
    const QPdfSelection s = doc->renderer()->getSelection(page, from, to);
    if (!s.isValid()) return r;
    r.bounds = s.bounds();
    r.text = s.text();
    r.startIndex = s.startIndex();
    r.length = s.endIndex() - s.startIndex();
    return r;
  });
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
        const int n = doc->pages_;
        for (int page = next->load(); page < n;) {
          const TextGetter text = [&doc, page]() { return doc->text(page).value_or(QString()); };
          if (!fn(page, text)) return -1;
          next->store(++page);
          if (clock.elapsed() >= turnMs && page < n) return std::nullopt;
        }
        // Read to the end: the file's pages read for it go, and the memory
        // they took goes back to the system.
        doc->releaseFile(PdfEngineDoc::kPagesPerFile / 4);
        returnFreeMemory();
        return -1;
      },
      between);
}
