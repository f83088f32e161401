// The PDF engine's module: the renderer (QtPdf) and the file reader
// (libqpdf) behind each open book. Both bring many libraries with them, so
// the application loads this module at the first open of a PDF rather than
// at every start.
#include "core/pdf_backend.h"
#include "core/pdf_file.h"
#include "core/pdf_links.h"
#include "core/pdf_text_extract.h"

#include <QCache>
#include <QFile>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// What the engine thread keeps of one open document. Lives and dies on the
// engine thread.
class FileDoc final : public PdfEngineDoc {
public:
  FileDoc(QString path, PdfFileId id) : path_(std::move(path)), id_(id) {
    // Held open for as long as the book is: its name may later hold another
    // book (a book and its sample share one), and every later reading of
    // this one (its text, its links, the renderer loaded afresh) goes
    // through this handle to the file that was opened.
    pinned_.setFileName(path_);
    if (pinned_.open(QIODevice::ReadOnly) && PdfFileId::of(pinnedName()) != id_) pinned_.close();
  }
  ~FileDoc() override { delete doc_; }

  void setHooks(Hooks hooks) override {
    tell_ = std::move(hooks.sizeChanged);
    failed_ = std::move(hooks.renderingFailed);
    reload_ = std::move(hooks.reloadWanted);
  }
  [[nodiscard]] int pageCount() const override { return pages_; }
  void loadRenderer() override { renderer(); }

  QString path_;
  PdfFileId id_;
  QFile pinned_;
  // The name to read the book by: its held file when it could be held.
  [[nodiscard]] QString pinnedName() const {
    return pinned_.isOpen() ? QStringLiteral("/proc/self/fd/%1").arg(pinned_.handle()) : path_;
  }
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
      doc_ = loadRenderer(pinnedName(), &error);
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

  // Queues reload() after the work waiting (kPagesPerRenderer).
  std::function<void()> reload_;

  // A page is loaded by the renderer (rendered, or its text or selection
  // asked of it).
  void loadedByRenderer(int page) {
    if (page < 0 || page >= measured_.size() || rendererLoaded_.contains(page)) return;
    rendererLoaded_.insert(page);
    if (rendererLoaded_.size() == kPagesPerRenderer && reload_) reload_();
  }

  // True when the document was loaded afresh.
  bool reload() override {
    if (rendererLoaded_.size() < kPagesPerRenderer) return false;
    rendererLoaded_.clear();
    // A file replaced under the same name is not this book: keep what is open.
    if (!doc_ || (!pinned_.isOpen() && PdfFileId::of(path_) != id_)) return false;
    // The old document goes before the fresh one loads: for a while both
    // would be held, a book's structure twice over. Should the file fail to
    // load now, the next use tries again and tells if it cannot.
    delete doc_;
    doc_ = nullptr;
    pdfReturnFreeMemory();
    PdfOpenError error = PdfOpenError::None;
    doc_ = loadRenderer(pinnedName(), &error);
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
      releaseFile(0);
      pdfReturnFreeMemory();
    }
    if (!fileTried_) {
      fileTried_ = true;
      // Without the held file, a file replaced under the same name is not
      // this book: its text and links are not this one's.
      if (!pinned_.isOpen() && PdfFileId::of(path_) != id_) return file_;
      auto f = std::make_shared<PdfFile>(pinnedName());
      if (f->isOpen()) file_ = std::move(f);
    }
    return file_;
  }

  // Lets go of libqpdf's file and all it has read; it is opened again when
  // next needed. After a long read (a search through the book) the pages it
  // holds are of no more use than the memory they take.
  void releaseFile(int ifPagesRead) override {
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

  std::optional<QString> text(int page) override {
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

  // The page's own reading with a box per character, when the page is read
  // that way (not from the renderer's text).
  const PdfPageText *boxedText(int page) {
    if (!text(page)) return nullptr;
    PdfTextExtractor *reader = rendererText_.contains(page) ? nullptr : extractor();
    if (!reader) return nullptr;
    if (!boxed_.contains(page)) {
      std::optional<PdfPageText> read = reader->read(page, true);
      if (read) boxed_.insert(page, new PdfPageText(std::move(*read)));
    }
    return boxed_.object(page);
  }

  QList<QRectF> rects(int page, int start, int length) override {
    if (!rendererHas(page) || length <= 0 || start < 0) return {};
    if (const PdfPageText *boxed = boxedText(page)) return PdfTextExtractor::rangeRects(*boxed, start, length);
    if (!text(page)) return {};
    QList<QRectF> out;
    loadedByRenderer(page);
    for (const QPolygonF &p : renderer()->getSelectionAtIndex(page, start, length).bounds()) {
      const QRectF r = p.boundingRect();
      if (!r.isEmpty()) out.append(r);
    }
    return out;
  }

  QList<PdfLink> links(int page) override {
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

  QImage render(int page, QSize pageSizePx, QRect clipPx) override {
    if (!rendererHas(page) || pageSizePx.isEmpty()) return {};
    // Asked for at a size guessed wrong: the views ask again once they
    // have the page's own size, which is on its way to them.
    if (measure(page)) return {};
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
    loadedByRenderer(page);
    QImage image = renderer()->render(page, imageSize, options);
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
  }

  PdfSelectionResult select(int page, QPointF from, QPointF to) override {
    PdfSelectionResult r;
    if (!rendererHas(page)) return r;
    // Where the page is read here, the selection is made of that reading:
    // its letters (the renderer's text has stray characters where a font's
    // map leaves letters out) and its boxes (the renderer selects nothing
    // when a drag ends past a line's end, and leaves out the letter it ends
    // on).
    if (const PdfPageText *boxed = boxedText(page)) {
      const auto [start, end] = PdfTextExtractor::selectionBetween(*boxed, from, to);
      if (end <= start) return r;
      r.startIndex = start;
      r.length = end - start;
      r.text = boxed->text.mid(start, end - start);
      for (const QRectF &line : PdfTextExtractor::rangeRects(*boxed, start, end - start)) r.bounds.append(QPolygonF(line));
      return r;
    }
    loadedByRenderer(page);
    const QPdfSelection s = renderer()->getSelection(page, from, to);
    if (!s.isValid()) return r;
    r.bounds = s.bounds();
    r.text = s.text();
    r.startIndex = s.startIndex();
    r.length = s.endIndex() - s.startIndex();
    return r;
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

}  // namespace

// Opens a book: the page count and the first pages' sizes from the file's
// own page tree; the renderer checks every page of the book as it loads, so
// the book shows while it loads, right after this (the links and the page
// texts read this same file later). A file the page tree cannot be read
// from is opened by the renderer alone, which tells why not.
extern "C" Q_DECL_EXPORT void lorvendaPdfOpen(const QString &path, const PdfFileId &id, PdfEngineOpened &o) {
  auto doc = std::make_unique<FileDoc>(path, id);
  FileDoc *raw = doc.get();
  const std::shared_ptr<PdfFile> &file = raw->file();
  // The renderer would go round such a tree for ever: the book is broken.
  if (file && file->pageTreeLoops()) {
    o.error = PdfOpenError::NotPdf;
    return;
  }
  const int listed = file ? file->pageCount() : 0;
  int n = listed;
  bool measured = false;
  if (n <= 0) {
    QPdfDocument *renderer = FileDoc::loadRenderer(path, &o.error);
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
    const int read = std::min(n, PdfEngineDoc::kSizesAtOpen);
    o.sizes.reserve(n);
    for (int i = 0; i < read; ++i) o.sizes.append(measured ? raw->pointSize(i) : file->frame(i).shownSize());
    o.sizes.resize(n, o.sizes.constLast());
    raw->pages_ = n;
    raw->told_ = o.sizes;
    raw->measured_.fill(false, n);
    if (measured) std::fill(raw->measured_.begin(), raw->measured_.begin() + read, true);
    o.loadRendererNext = !measured;
  } else if (o.error == PdfOpenError::None) {
    o.error = PdfOpenError::NoPages;
  }
  if (o.error == PdfOpenError::None) o.doc = std::move(doc);
}
