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

// What the engine thread keeps of one open document. Lives and dies on the
// engine thread.
class PdfEngineDoc final {
public:
  explicit PdfEngineDoc(QString path) : path_(std::move(path)) {}
  ~PdfEngineDoc() { delete doc_; }

  QString path_;
  QPdfDocument *doc_ = nullptr;
  // The file as libqpdf reads it (null when it cannot), and the text reader
  // on it when its pages are the renderer's pages.
  std::shared_ptr<PdfFile> file_;
  std::unique_ptr<PdfTextExtractor> extractor_;
  // Page texts once read; bounded so that a huge book cannot grow without end.
  QCache<int, QString> texts_{64 * 1024 * 1024};
  QHash<int, bool> noText_;
  QSet<int> rendererText_;  // pages whose text the renderer gave
  QCache<int, PdfPageText> boxed_{16};  // texts with boxes, for match rectangles
  std::unique_ptr<PdfLinkReader> linkReader_;
  QHash<int, QList<PdfLink>> links_;

  std::optional<QString> text(int page) {
    if (page < 0 || page >= doc_->pageCount()) return std::nullopt;
    if (const QString *t = texts_.object(page)) return *t;
    if (noText_.contains(page)) return std::nullopt;
    QString t;
    std::optional<PdfPageText> read = extractor_ ? extractor_->read(page) : std::nullopt;
    if (read) {
      t = std::move(read->text);
      rendererText_.remove(page);
    } else {
      t = doc_->getAllText(page).text();
      // Where the renderer joins a word hyphenated at a line end it puts a
      // noncharacter for the hyphen: a soft hyphen, one unit as well, reads
      // the same and search passes over it.
      t.replace(QChar(0xFFFE), QChar(0x00AD));
      rendererText_.insert(page);
    }
    if (t.isEmpty()) {
      noText_.insert(page, true);
      return std::nullopt;
    }
    texts_.insert(page, new QString(t), qMax<qsizetype>(1, t.size() * 2));
    return t;
  }

  QList<QRectF> rects(int page, int start, int length) {
    if (page < 0 || page >= doc_->pageCount() || length <= 0 || start < 0) return {};
    if (!text(page)) return {};
    if (extractor_ && !rendererText_.contains(page)) {
      if (!boxed_.contains(page)) {
        std::optional<PdfPageText> read = extractor_->read(page, true);
        if (read) boxed_.insert(page, new PdfPageText(std::move(*read)));
      }
      if (const PdfPageText *boxed = boxed_.object(page)) return PdfTextExtractor::rangeRects(*boxed, start, length);
    }
    QList<QRectF> out;
    for (const QPolygonF &p : doc_->getSelectionAtIndex(page, start, length).bounds()) {
      const QRectF r = p.boundingRect();
      if (!r.isEmpty()) out.append(r);
    }
    return out;
  }

  QList<PdfLink> links(int page) {
    if (!linkReader_) linkReader_ = std::make_unique<PdfLinkReader>(file_ ? file_ : std::make_shared<PdfFile>(path_));
    auto it = links_.constFind(page);
    if (it != links_.constEnd()) return *it;
    QList<PdfLink> l = linkReader_->links(page);
    links_.insert(page, l);
    return l;
  }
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
  // The engine document is deleted on the engine thread, after any job that
  // still holds it.
  auto opening = submit<Opened>(PdfPriority::Visible, [path, weak]() {
    Opened o;
    auto *raw = new PdfEngineDoc(path);
    raw->doc_ = new QPdfDocument;
    o.doc = std::shared_ptr<PdfEngineDoc>(raw, [weak](PdfEngineDoc *p) {
      auto core = weak.lock();
      if (!core || std::this_thread::get_id() == core->thread.get_id() ||
          !core->push(0, [p] { delete p; }, [p] { delete p; }, nullptr))
        delete p;
    });
    const QPdfDocument::Error err = raw->doc_->load(path);
    auto file = std::make_shared<PdfFile>(path);
    if (err == QPdfDocument::Error::IncorrectPassword || err == QPdfDocument::Error::UnsupportedSecurityScheme) {
      o.error = PdfOpenError::Password;
    } else if (err == QPdfDocument::Error::FileNotFound) {
      o.error = PdfOpenError::NotFound;
    } else if (err != QPdfDocument::Error::None || raw->doc_->status() != QPdfDocument::Status::Ready) {
      // The renderer refuses a file without pages; tell that from a broken one.
      o.error = file->isOpen() && file->pageCount() == 0 ? PdfOpenError::NoPages : PdfOpenError::NotPdf;
    } else if (raw->doc_->pageCount() <= 0) {
      o.error = PdfOpenError::NoPages;
    } else {
      const int n = raw->doc_->pageCount();
      o.sizes.reserve(n);
      if (file->isOpen()) raw->file_ = file;
      // The page boxes straight from the file: asking the renderer loads
      // every page. Trusted when the file agrees with it on its pages.
      auto agrees = [&](int page) {
        const QSizeF a = file->frame(page).shownSize();
        const QSizeF b = raw->doc_->pagePointSize(page);
        return std::abs(a.width() - b.width()) < 0.5 && std::abs(a.height() - b.height()) < 0.5;
      };
      if (file->isOpen() && file->pageCount() == n && agrees(0) && agrees(n - 1)) {
        for (int i = 0; i < n; ++i) o.sizes.append(file->frame(i).shownSize());
        raw->extractor_ = std::make_unique<PdfTextExtractor>(file);
      } else {
        for (int i = 0; i < n; ++i) {
          QSizeF s = raw->doc_->pagePointSize(i);
          if (!(s.width() > 0) || !(s.height() > 0)) s = QSizeF(612, 792);
          o.sizes.append(s);
        }
      }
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
  result.document = doc;
  co_return result;
}

PdfDocument::~PdfDocument() = default;

PdfJob<QImage> PdfDocument::render(int page, QSize pageSizePx, QRect clipPx, PdfPriority priority) const {
  auto doc = engineDoc_;
  return engine_->submit<QImage>(priority, [doc, page, pageSizePx, clipPx]() -> QImage {
    if (page < 0 || page >= doc->doc_->pageCount() || pageSizePx.isEmpty()) return {};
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
    QImage image = doc->doc_->render(page, imageSize, options);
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
    if (page < 0 || page >= doc->doc_->pageCount()) return r;
    const QPdfSelection s = doc->doc_->getSelection(page, from, to);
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
  return engine_->submit<QList<PdfLink>>(PdfPriority::Visible, [doc, page]() { return doc->links(page); });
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
        const int n = doc->doc_->pageCount();
        for (int page = next->load(); page < n;) {
          const std::optional<QString> t = doc->text(page);
          if (!fn(page, t.value_or(QString()))) return -1;
          next->store(++page);
          if (clock.elapsed() >= turnMs && page < n) return std::nullopt;
        }
        return -1;
      },
      between);
}
