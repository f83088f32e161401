#include "screens/book_viewers/page_view.h"

#include "core/background.h"
#include "core/network_image.h"
#include "screens/book_viewers/page_dialogs.h"
#include "services/book_database.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QTextDocument>
#include <QThread>
#include <memory>
#include <QVBoxLayout>

PageView::PageView(QWidget *parent) : QWidget(parent), text_(new PageTextView(this)) {
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(text_);
  connect(text_, &PageTextView::runTapped, this, [this](int run) { onRunTapped(run); });
}

const PageModel &PageView::model() const {
  static const PageModel kEmpty;
  return text_->page() ? text_->page()->model() : kEmpty;
}

void PageView::setPlace(BookDatabase *db, const QString &bookId, int pageNumber) {
  db_ = db;
  bookId_ = bookId;
  pageNumber_ = pageNumber;
}

void PageView::draw(PageModelInput input, bool plain, const PageSettings &settings) {
  ++generation_;
  if (input.html.size() + input.display.size() <= PageTextView::kLongPage) {
    building_ = false;
    const QString html = input.html;
    PageModel model = plain ? PageModel::buildPlain(input) : PageModel::build(input);
    showBuilt(PageTextView::makeDocument(std::move(model), settings), settings, html, false);
    return;
  }
  building_ = true;
  buildApart(std::move(input), plain, settings, generation_);
}

namespace {
// A document made on a worker, handed to the interface thread; deleted with
// the holder when nobody takes it.
struct BuiltDocument {
  std::unique_ptr<QTextDocument> doc;
};

// What a first screen of a long page needs of its source, at the least.
constexpr qsizetype kHeadChars = 12000;

// The head of a page's source: cut where a tag starts past `length`, so no
// tag or character reference is split; empty when the page is not much longer.
QString headOf(const QString &source, qsizetype length) {
  if (source.size() < 3 * length) return {};
  const qsizetype cut = source.indexOf(QLatin1Char('<'), length);
  return cut < 0 || cut > source.size() / 2 ? QString() : source.left(cut);
}

QFuture<std::shared_ptr<BuiltDocument>> buildDocument(PageModelInput input, bool plain, const PageSettings &settings,
                                                      QThread *ui) {
  return background::runPage([input = std::move(input), plain, settings, ui] {
    auto built = std::make_shared<BuiltDocument>();
    PageModel model = plain ? PageModel::buildPlain(input) : PageModel::build(input);
    built->doc.reset(PageTextView::makeDocument(std::move(model), settings));
    built->doc->moveToThread(ui);
    return built;
  });
}
}  // namespace

QCoro::Task<> PageView::buildApart(PageModelInput input, bool plain, PageSettings settings, quint64 generation) {
  QPointer self(this);
  const QString html = input.html;
  // A new page shows its head first, built beside the whole page: its first
  // screen is the whole page's. A page drawn again keeps its place instead,
  // which may lie past the head.
  PageModelInput head = input;
  QString &source = head.display.isEmpty() ? head.html : head.display;
  source = html != drawnHtml_ ? headOf(source, kHeadChars) : QString();
  const bool withHead = !source.isEmpty();
  QFuture<std::shared_ptr<BuiltDocument>> whole = buildDocument(std::move(input), plain, settings, thread());
  if (withHead) {
    QFuture<std::shared_ptr<BuiltDocument>> first = buildDocument(std::move(head), plain, settings, thread());
    const std::shared_ptr<BuiltDocument> built = co_await first;
    if (!self || generation != generation_) co_return;
    if (!whole.isFinished() && built && built->doc) showBuilt(built->doc.release(), settings, html, true);
  }
  const std::shared_ptr<BuiltDocument> built = co_await whole;
  // A newer page was asked for meanwhile: this one goes unseen.
  if (!self || generation != generation_ || !built || !built->doc) co_return;
  building_ = false;
  showBuilt(built->doc.release(), settings, html, false);
}

void PageView::showBuilt(QTextDocument *doc, const PageSettings &settings, const QString &html, bool head) {
  // The whole page after its head keeps the place read in the head.
  const bool samePage = html == drawnHtml_;
  drawnHtml_ = html;
  text_->showDocument(doc, settings, samePage, head);
  Q_EMIT firstScreenShown();
  // Pictures go into the whole page only.
  if (head) return;
  const quint64 generation = generation_;
  const QList<PageRun> &runs = text_->page()->model().runs();
  for (int i = 0; i < runs.size(); ++i) {
    if (runs.at(i).kind != PageRun::Kind::Image) continue;
    if (runs.at(i).source == PageRun::ImageSource::Network) loadImage(i, runs.at(i).src, generation);
    if (runs.at(i).source == PageRun::ImageSource::Book && bookImages_) loadBookImage(i, runs.at(i).src, generation);
  }
  Q_EMIT pageShown();
}

QCoro::Task<> PageView::loadBookImage(int run, QString src, quint64 generation) {
  QPointer self(this);
  auto task = bookImages_(src);
  const QImage image = co_await std::move(task);
  if (!self || generation != generation_ || !text_->page()) co_return;
  // A picture that cannot be had keeps its empty box; the reason is told where it was read.
  if (!image.isNull()) text_->page()->setImage(run, image);
}

QCoro::Task<> PageView::loadImage(int run, QString src, quint64 generation) {
  QPointer self(this);
  auto task = NetworkImage::shared().load(src);
  const ImageResult result = co_await std::move(task);
  if (!self || generation != generation_ || !text_->page()) co_return;
  if (!result.ok()) {
    qWarning() << "page image:" << result.error;
    co_return;
  }
  text_->page()->setImage(run, result.image);
}

void PageView::onRunTapped(int run) {
  const PageRun &r = model().runs().at(run);
  if (r.kind == PageRun::Kind::Footnote)
    showPavaraghModal(r.text);
  else if (r.kind == PageRun::Kind::Image)
    showImageZoom(run);
}

QCoro::Task<> PageView::showPavaraghModal(QString number) {
  QPointer self(this);
  BookDatabase *db = db_;
  QString text;
  if (db) {
    auto task = db->getExtraText(bookId_, number, pageNumber_);
    const DbResult<std::optional<QString>> found = co_await std::move(task);
    if (!self) co_return;
    if (!found.ok())
      qWarning() << "footnote" << number << "of page" << pageNumber_ << ":" << found.error();
    else if (found.value())
      text = *found.value();
  }
  page_dialogs::showFootnote(this, number, text);
  Q_EMIT footnoteShown(number);
}

void PageView::showImageZoom(int run) {
  if (!text_->page()) return;
  page_dialogs::showImageZoom(this, text_->page()->image(run), text_->page()->imageBox(run));
  Q_EMIT imageZoomShown(run);
}
