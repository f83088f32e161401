/*
 * Shows a PDF as one continuous, zoomable column of pages, with a title bar, a sliding side pane,
 * a bookmark toggle and a stacked area that switches between no document, loading, error and the
 * view. The constructor builds the widgets and then starts two independent coroutines: one opens
 * the file and one opens the bookmark store and reads the stored opening position. Either may
 * finish first, so both end in restoreIfReady, which acts only once the view is ready and the
 * position row has been read. A page handed over by the other mode skips that wait. Page changes
 * are saved only after the restore, and a burst of resizes is re-centred once by a single-shot
 * timer.
 */
#include "screens/book_viewers/pdf_screen2.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "core/pdf_text_search.h"
#include "core/pdf_view_math.h"
#include "core/router.h"
#include "screens/book_viewers/line_icons.h"
#include "screens/book_viewers/list_keys.h"
#include "screens/book_viewers/pdf_link_prompt.h"
#include "screens/book_viewers/pdf_mode_handover.h"
#include "screens/book_viewers/pdf_open_error.h"
#include "screens/book_viewers/pdf_side_pane.h"
#include "screens/book_viewers/pdf_title_bar.h"
#include "screens/book_viewers/pdf_view.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "services/book_database.h"
#include "widgets/key_activation.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// A circular progress indicator on a grey track, running without a value.
class LoadingRing final : public QWidget {
public:
  // The running angle advances 12 degrees every 30 ms while the ring is shown, so one full turn
  // takes 30 steps, or 900 ms.
  explicit LoadingRing(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pdfLoading"));
    connect(&timer_, &QTimer::timeout, this, [this] {
      angle_ = (angle_ + 12) % 360;
      update();
    });
  }

protected:
  // The timer runs only while the ring is visible, so a hidden ring costs no repaints.
  void showEvent(QShowEvent *) override { timer_.start(30); }
  void hideEvent(QHideEvent *) override { timer_.stop(); }
  // Paints a fixed 36 px ring centred in the widget and a 90 degree branded arc over it. Qt
  // measures arc angles in sixteenths of a degree, counter-clockwise, so the negated angle makes
  // the arc run clockwise.
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
    p.setPen(QPen(QColor(0xFFE0E0E0), 4));
    p.drawEllipse(ring);
    p.setPen(QPen(reader_style::kBrand, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, -angle_ * 16, 90 * 16);
  }

private:
  QTimer timer_;
  int angle_ = 0;
};

// The document map: "document" inside "data" when it holds one.
QVariantMap resolveDocument(const QVariantMap &data) {
  // A "document" value that converts only to an empty map falls back to the whole data map. A
  // value that really is an empty map is returned empty.
  const QVariant inner = data.value(QStringLiteral("document"));
  if (inner.isValid() && !inner.isNull() && inner.canConvert<QVariantMap>()) {
    const QVariantMap m = inner.toMap();
    if (!m.isEmpty() || inner.typeId() == QMetaType::QVariantMap) return m;
  }
  return data;
}

}  // namespace

// Uses the shorter side, so the test does not change when the window is rotated. For example,
// 1024x599 gives 599, which is mobile, while 600x800 gives 600, which is not.
bool PDFViewer2Page::determineWhetherMobileDeviceOrNot(QSize windowSize) {
  return std::min(windowSize.width(), windowSize.height()) < 600;
}

// Runs the UI build before openDefaultAsset, because opening selects pages of the stacked view
// area and refreshes widgets that must already exist.
PDFViewer2Page::PDFViewer2Page(const ReaderArgs &args, BookDatabase *db, QWidget *parent)
    : QWidget(parent), args_(args), bookmarks_(db, args.bookId) {
  setObjectName(QStringLiteral("pdfViewer2Page"));
  // Each resize restarts this single-shot timer, so it fires 500 ms after the last resize of a
  // burst. It then moves the point captured before the burst back to the centre, at the current
  // zoom and size.
  recentre_.setSingleShot(true);
  recentre_.setInterval(kRecentreMs);
  connect(&recentre_, &QTimer::timeout, this, [this] {
    recentreCaptured_ = false;
    if (!view_ || !view_->isReady()) return;
    const QPointF centre = recentreCentre_;
    view_->goTo(pdfview::offsetCentring(centre, view_->zoom(), view_->viewSize()), view_->zoom(), true);
  });
  paneAnimation_.setDuration(kSidePaneMs);
  // Drives the pane's width frame by frame, for example from 0 to 300 px over 300 ms when the pane
  // opens.
  connect(&paneAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &v) { sidePane_->setFixedWidth(v.toInt()); });
  // The closed pane is hidden, so that Tab never walks its unseen controls.
  connect(&paneAnimation_, &QVariantAnimation::finished, this, [this] {
    if (!sidePaneVisible_) sidePane_->hide();
  });
  // An entry left by the paged mode for this book and file gives the page to open on and whether
  // the sample key applies.
  if (const auto handed = pdfhandover::takeEntry(args_.bookId, args_.filePath)) {
    handedOver_ = handed->page;
    sampleMarked_ = handed->sample;
  }
  connect(&bookmarks_, &PdfBookmarkStore::changed, this, [this] {
    refresh();
    Q_EMIT bookmarksChanged();
  });
  // The search hits ask whether a key brought the keyboard to them.
  list_keys::watchPresses();
  buildUi();
  openDefaultAsset();
  // Started and not awaited. The coroutine guards itself with a QPointer if the page is destroyed
  // first.
  auto loading = loadDatabaseAndContents();
  Q_UNUSED(loading);
}

PDFViewer2Page::~PDFViewer2Page() {
  // The filter was installed on the top-level window in showEvent, which may outlive this page.
  if (window_) window_->removeEventFilter(this);
  if (linkDialog_) linkDialog_->close(false);
  // The QPointer is null if the searcher was already deleted, and deleting null does nothing.
  delete searcher_.data();
}

void PDFViewer2Page::buildUi() {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  titleBar_ = new QWidget(this);
  titleBar_->setObjectName(QStringLiteral("pdfTitleBar"));
  auto *bar = pdf_title_bar::fill(titleBar_, 4);
  menuButton_ =
      pdf_title_bar::iconButton(titleBar_, "pdfMenuButton", lineicons::icon(lineicons::Kind::Menu, Qt::white, 24));
  connect(menuButton_, &QToolButton::clicked, this, &PDFViewer2Page::toggleSidePane);
  bar->addWidget(menuButton_);
  title_ = pdf_title_bar::title(titleBar_, "pdfTitle");
  bar->addWidget(title_, 1);
  const struct {
    lineicons::Kind icon;
    const char *name;
  } kButtons[] = {{lineicons::Kind::RotateLeft, "pdfModeSwitch"},
                  {lineicons::Kind::Search, "pdfSearchButton"},
                  {lineicons::Kind::ZoomIn, "pdfZoomIn"},
                  {lineicons::Kind::ZoomOut, "pdfZoomOut"}};
  // The captions pair up by index with kButtons, and the connects below address the buttons by
  // that same order: 0 mode switch, 1 search, 2 zoom in, 3 zoom out.
  const QString captions[] = {loc::t("vertical_scroll"), loc::t("search"), loc::t("zoom_in"), loc::t("zoom_out")};
  for (int i = 0; i < 4; ++i) {
    QToolButton *b = pdf_title_bar::action(titleBar_, kButtons[i].name, captions[i],
                                           lineicons::icon(kButtons[i].icon, Qt::white, 22));
    bar->addWidget(b);
    toolButtons_.append(b);
  }
  connect(toolButtons_[0], &QToolButton::clicked, this, &PDFViewer2Page::switchMode);
  // Search opens the pane only when a document is shown. The menu button toggles it
  // unconditionally.
  connect(toolButtons_[1], &QToolButton::clicked, this, [this] {
    if (isViewerReady()) toggleSidePane();
  });
  connect(toolButtons_[2], &QToolButton::clicked, this, &PDFViewer2Page::zoomIn);
  connect(toolButtons_[3], &QToolButton::clicked, this, &PDFViewer2Page::zoomOut);
  closeButton_ = pdf_title_bar::iconButton(titleBar_, "pdfCloseButton", QIcon());
  connect(closeButton_, &QToolButton::clicked, this, &PDFViewer2Page::close);
  bar->addWidget(closeButton_);
  column->addWidget(titleBar_);

  auto *body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  sidePane_ = new PdfSidePane(this);
  // The pane starts at width 0 and hidden. toggleSidePane shows it and animates the width.
  sidePane_->setFixedWidth(0);
  sidePane_->hide();
  connect(sidePane_, &PdfSidePane::pageRequested, this, &PDFViewer2Page::goToPage);
  body->addWidget(sidePane_);

  viewArea_ = new QStackedWidget(this);
  viewArea_->setObjectName(QStringLiteral("pdfViewArea"));
  noDocument_ = new QLabel(QStringLiteral("No document loaded"), viewArea_);
  noDocument_->setObjectName(QStringLiteral("pdfNoDocument"));
  noDocument_->setAlignment(Qt::AlignCenter);
  QFont nf = noDocument_->font();
  nf.setPixelSize(20);
  noDocument_->setFont(nf);
  loading_ = new LoadingRing(viewArea_);
  error_ = new QLabel(viewArea_);
  error_->setObjectName(QStringLiteral("pdfError"));
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  error_->setFont(reader_style::sans(16));
  // The texts must not hold the view area open when the side pane takes the
  // room of a narrow window.
  for (QLabel *l : {noDocument_, error_}) {
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setMinimumWidth(1);
  }
  viewPage_ = new QWidget(viewArea_);
  auto *viewLayout = new QVBoxLayout(viewPage_);
  viewLayout->setContentsMargins(0, 0, 0, 0);
  view_ = new PdfContinuousView(viewPage_);
  viewLayout->addWidget(view_);
  bookmarkToggle_ = new QToolButton(viewPage_);
  // The view narrows and widens with the side pane: the toggle keeps its corner.
  viewPage_->installEventFilter(this);
  bookmarkToggle_->setObjectName(QStringLiteral("pdfBookmarkToggle"));
  bookmarkToggle_->setAutoRaise(true);
  bookmarkToggle_->setIconSize(QSize(40, 40));
  bookmarkToggle_->setFixedSize(44, 44);
  bookmarkToggle_->setToolTip(QStringLiteral("<span style=\"color:white; font-size:16px\">%1</span>")
                                  .arg(loc::t("bookmark").toHtmlEscaped()));
  bookmarkToggle_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                                "QToolButton[keyFocus=\"true\"] { border: 2px solid #009883;"
                                                " border-radius: 6px; }"));
  // Tab reaches it with a ring; Enter and Space press it.
  keys::markKeyboardFocus(bookmarkToggle_);
  connect(bookmarkToggle_, &QToolButton::clicked, this, [this] {
    auto t = toggleBookmark();
    Q_UNUSED(t);
  });
  // The order of insertion fixes the indices that setViewArea uses: 0 no document, 1 loading, 2
  // error, 3 the view.
  for (QWidget *w : {static_cast<QWidget *>(noDocument_), loading_, static_cast<QWidget *>(error_), viewPage_})
    viewArea_->addWidget(w);
  body->addWidget(viewArea_, 1);
  column->addLayout(body, 1);

  connect(view_, &PdfContinuousView::ready, this, &PDFViewer2Page::onViewerReady);
  connect(view_, &PdfContinuousView::pageChanged, this, &PDFViewer2Page::onPageChanged);
  connect(view_, &PdfContinuousView::viewSizeChanged, this, &PDFViewer2Page::onViewSizeChanged);
  // A move made after a resize wins over the pending re-centring.
  connect(view_, &PdfContinuousView::moved, this, [this] {
    recentre_.stop();
    recentreCaptured_ = false;
  });
  connect(view_, &PdfContinuousView::linkTapped, this, [this](const PdfLink &link) {
    auto t = onLinkTapped(link);
    Q_UNUSED(t);
  });
  // A `has` value of false drops the searcher from both the pane and the view before deleting it,
  // so neither keeps a dangling pointer.
  connect(view_, &PdfContinuousView::documentChanged, this, [this](bool has) {
    // The viewer lost its document: the searcher goes with it.
    if (!has && searcher_) {
      sidePane_->setSearcher(nullptr);
      view_->setSearcher(nullptr);
      delete searcher_.data();
    }
  });
  refresh();
}

void PDFViewer2Page::openDefaultAsset() {
  // With no file path, the screen stays on the "No document loaded" page, and refresh disables the
  // title-bar actions.
  hasSource_ = !args_.filePath.isEmpty();
  if (!hasSource_) {
    setViewArea(0);
    refresh();
    return;
  }
  setViewArea(1);
  auto opening = openDocument(args_.filePath);
  Q_UNUSED(opening);
}

QCoro::Task<> PDFViewer2Page::openDocument(QString path) {
  QPointer<PDFViewer2Page> self(this);
  // On failure, the callback fills in the error text and switches to the error page. The awaited
  // result is then null, and the null check below ends the coroutine.
  auto opening = pdfreader::openBook(path, this, [this](PdfOpenError error) {
    openError_ = error;
    error_->setText(pdfOpenErrorText(error));
    setViewArea(2);
    refresh();
  });
  std::shared_ptr<PdfDocument> document = co_await std::move(opening);
  // The page may have been destroyed during the await, so members are touched only after the
  // QPointer check.
  if (!self || !document) co_return;
  documentSource_ = std::move(document);
  sidePane_->setDocument(documentSource_);
  // Switches to the view page before handing the document to the view. Readiness then arrives
  // through the view's ready signal in onViewerReady.
  setViewArea(3);
  view_->setDocument(documentSource_);
  refresh();
}

void PDFViewer2Page::setViewArea(int index) { viewArea_->setCurrentIndex(index); }

QCoro::Task<> PDFViewer2Page::loadDatabaseAndContents() {
  QPointer<PDFViewer2Page> self(this);
  auto opening = bookmarks_.open();
  co_await std::move(opening);
  if (!self) co_return;
  // The document map is resolved only after the store opens, so until then refresh shows an empty
  // title.
  self->document_ = resolveDocument(self->args_.data);
  self->refresh();
  auto read = self->bookmarks_.readOpening(self->document_, self->sampleMarked_);
  const ReadingPositions::Opening where = co_await std::move(read);
  if (!self) co_return;
  self->opening_ = where;
  // Marks the row as read before restoreIfReady runs. If the view is not ready yet, onViewerReady
  // repeats the attempt later.
  self->rowRead_ = true;
  self->restoreIfReady();
}

QCoro::Task<> PDFViewer2Page::toggleBookmark() {
  auto task = bookmarks_.toggle(currentPageNumber_);
  co_await std::move(task);
}

void PDFViewer2Page::onViewerReady() {
  // Readiness without an opened document, for example after a failed open, creates no searcher.
  if (!documentSource_) return;
  // Replaces any previous searcher rather than adding a second one.
  delete searcher_.data();
  auto *searcher = new PdfTextSearcher(documentSource_, this);
  connect(searcher, &PdfTextSearcher::changed, this, &PDFViewer2Page::updated);
  searcher_ = searcher;
  view_->setSearcher(searcher);
  sidePane_->setSearcher(searcher);
  refresh();
  restoreIfReady();
  takeKeyboard();
}

void PDFViewer2Page::takeKeyboard() {
  // The keys scroll the pages as the book opens, also right after the other
  // mode, whose keyboard went with it; a control of this screen the reader
  // went to keeps it.
  QWidget *focused = QApplication::focusWidget();
  // Keeps the keyboard where it is when a visible descendant other than the page itself holds
  // focus, for example the search field.
  if (!view_ || (focused && focused != this && isAncestorOf(focused) && focused->isVisible())) return;
  view_->setFocus(Qt::OtherFocusReason);
}

void PDFViewer2Page::restoreIfReady() {
  // Runs at most once per screen. Every path below sets restored_.
  if (restored_ || !view_->isReady()) return;
  // A page handed over by the paged mode opens at once, without a save.
  if (handedOver_) {
    // Jumps to the handed-over page at once, clamped to the book. For example, page 250 in a
    // 200-page book opens on 200, and a book reporting 0 pages still uses page 1.
    view_->goToPage(std::clamp(*handedOver_, 1, std::max(1, view_->pageCount())), false);
    restored_ = true;
    currentPageNumber_ = view_->currentPageNumber();
    refresh();
    return;
  }
  // Reached before the row has been read, this returns and waits for the database coroutine to
  // call again.
  if (!rowRead_) return;
  if (const std::optional<int> wanted = opening_.position) {
    const int count = view_->pageCount();
    const int target = std::clamp(*wanted, 1, std::max(1, count));
    // A jump: an animation would report (and store) every page it passes.
    view_->goToPage(target, false);
    restored_ = true;
    currentPageNumber_ = view_->currentPageNumber();
    // A stored page outside the book is corrected to the page shown; as the
    // reader did not move there, it is not queued for upload.
    if (!opening_.fromService && (target != *wanted || currentPageNumber_ != target)) {
      auto save = saveLastPage(currentPageNumber_, false);
      Q_UNUSED(save);
    }
  }
  // A row with no position still counts as restored, so later page changes are saved from then on.
  restored_ = true;
  // A book the service has no position for starts on the page it shows.
  if (opening_.recordsStart) {
    auto save = saveLastPage(currentPageNumber_);
    Q_UNUSED(save);
  }
  refresh();
}

void PDFViewer2Page::onPageChanged(int page) {
  currentPageNumber_ = page;
  refresh();
  // Reports before the stored page is restored never overwrite it.
  if (!restored_) return;
  auto save = saveLastPage(page);
  Q_UNUSED(save);
}

QCoro::Task<> PDFViewer2Page::saveLastPage(int page, bool queue) {
  const QVariant id = document_.value(QStringLiteral("id"));
  // Progress needs the document id as text; a sample queues none.
  std::optional<QString> progressId;
  // An id held as a number rather than as text still stores the position but queues no progress.
  if (queue && !sampleMarked_ && id.typeId() == QMetaType::QString) progressId = id.toString();
  auto save = bookmarks_.savePosition(page, progressId);
  co_await std::move(save);
}

void PDFViewer2Page::onViewSizeChanged(QSizeF, QSizeF previous) {
  // An empty previous size is the first layout, so there is no earlier centre to keep.
  if (previous.isEmpty() || !view_->isReady()) return;
  // One re-centring per burst of resizes, on the point that was at the centre
  // before the first of them.
  if (!recentreCaptured_) {
    recentreCentre_ = pdfview::centreDocPoint(view_->offset(), view_->zoom(), previous);
    recentreCaptured_ = true;
  }
  recentre_.start();
}

bool PDFViewer2Page::isViewerReady() const { return view_ && view_->isReady(); }

bool PDFViewer2Page::isMobileLayout() const {
  const QWidget *w = window();
  return determineWhetherMobileDeviceOrNot(w ? w->size() : size());
}

void PDFViewer2Page::toggleSidePane() {
  sidePaneVisible_ = !sidePaneVisible_;
  paneAnimation_.stop();
  // Starts from the current width, so reversing a slide halfway continues from where the pane is
  // instead of jumping.
  paneAnimation_.setStartValue(sidePane_->width());
  paneAnimation_.setEndValue(sidePaneVisible_ ? kSidePaneWidth : 0);
  // Shown before the slide so that widening is visible. Hiding waits for the animation's finished
  // signal.
  if (sidePaneVisible_) sidePane_->show();
  paneAnimation_.start();
  // The opened search tab takes the keyboard for the words; a closed pane
  // gives it back to the pages.
  if (sidePaneVisible_ && sidePane_->searchView())
    sidePane_->searchView()->field()->setFocus(Qt::OtherFocusReason);
  else if (!sidePaneVisible_ && sidePane_->isAncestorOf(QApplication::focusWidget()))
    view_->setFocus(Qt::OtherFocusReason);
  refresh();
}

void PDFViewer2Page::switchMode() {
  if (!isViewerReady()) return;
  Router *router = Router::instance();
  if (!router) return;
  // The paged reader opens straight on the page shown.
  pdfhandover::put(args_.bookId, args_.filePath, currentPageNumber_, sampleMarked_);
  const QVariantMap args{{QStringLiteral("filePath"), args_.filePath},
                         {QStringLiteral("data"), args_.data},
                         {QStringLiteral("bookId"), args_.bookId}};
  auto nav = router->replace(QStringLiteral("/pdfViewer2"), args);
  Q_UNUSED(nav);
}

void PDFViewer2Page::zoomIn() {
  if (!isViewerReady()) return;
  settleSidePane();
  view_->zoomStep(true);
}

void PDFViewer2Page::zoomOut() {
  if (!isViewerReady()) return;
  settleSidePane();
  view_->zoomStep(false);
}

void PDFViewer2Page::settleSidePane() {
  // The zoom stops fit the page to the view: a step taken while the pane
  // still slides would fit it to a width the view is about to lose, and
  // the page would stand cut at its sides.
  if (paneAnimation_.state() != QAbstractAnimation::Running) return;
  paneAnimation_.stop();
  sidePane_->setFixedWidth(sidePaneVisible_ ? kSidePaneWidth : 0);
  sidePane_->setVisible(sidePaneVisible_);
  // Forces the layout to run now, so the zoom step that follows measures the view at its final
  // width.
  if (layout()) layout()->activate();
}

void PDFViewer2Page::close() {
  if (Router *router = Router::instance()) router->pop();
}

void PDFViewer2Page::goToPage(int pageNumber, bool anchorLastAtBottom) {
  // Ignored until the view is ready. The pane's page requests then jump with the view's animation
  // flag set.
  if (isViewerReady()) view_->goToPage(pageNumber, true, anchorLastAtBottom);
}

void PDFViewer2Page::showTab(int index) { sidePane_->showTab(index); }

QCoro::Task<> PDFViewer2Page::onLinkTapped(PdfLink link) {
  switch (link.kind) {
    case PdfLink::Kind::Web:
      // Web links pass through navigateToUrl, which checks the address and asks for confirmation.
      co_await navigateToUrl(link.url);
      break;
    case PdfLink::Kind::Internal:
      if (isViewerReady()) view_->goToDestination(link.destPage, link.destTop);
      break;
    case PdfLink::Kind::Other:
      // Launch, remote go-to, scripts and named actions are never followed.
      break;
  }
}

QCoro::Task<> PDFViewer2Page::navigateToUrl(QString url) {
  // Addresses rejected by pdflinks end here without a prompt.
  const std::optional<QUrl> address = pdflinks::allowedWebAddress(url);
  if (!address) co_return;
  QPointer<PDFViewer2Page> self(this);
  OverlayHandle *handle = nullptr;
  auto ask = pdflinks::shouldOpenUrl(this, address->toString(QUrl::FullyEncoded), &handle);
  // The prompt is kept so the destructor can close it if the page goes away while it is open.
  linkDialog_ = handle;
  const bool yes = co_await ask;
  if (!self || !yes) co_return;
  if (!pdflinks::opener()(*address)) qWarning() << "pdf: the link could not be opened";
}

void PDFViewer2Page::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  takeKeyboard();
  // The page may be reparented into another window between shows. The resize filter follows the
  // current top-level window, and is not installed when the page is its own window, because
  // resizeEvent already covers that case.
  if (window() != window_) {
    if (window_) window_->removeEventFilter(this);
    window_ = window();
    if (window_ && window_ != this) window_->installEventFilter(this);
  }
  refresh();
}

bool PDFViewer2Page::eventFilter(QObject *watched, QEvent *event) {
  // The mobile test is made anew whenever the window's size changes.
  if (watched == window_ && event->type() == QEvent::Resize) refresh();
  if (watched == viewPage_ && event->type() == QEvent::Resize) placeBookmarkToggle();
  return QWidget::eventFilter(watched, event);
}

void PDFViewer2Page::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  refresh();
}

void PDFViewer2Page::placeBookmarkToggle() {
  const int margin = 32;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Keeps the toggle 32 px from the leading edge. For example, in right-to-left layout a view page
  // 800 px wide places it at 800 - 32 - 44 = 724.
  const int x = rtl ? viewPage_->width() - margin - bookmarkToggle_->width() : margin;
  bookmarkToggle_->move(x, 8);
  // Raised so that the view, which fills the same page, does not cover it.
  bookmarkToggle_->raise();
}

void PDFViewer2Page::refresh() {
  const bool mobile = isMobileLayout();
  const QString title = document_.value(QStringLiteral("title")).toString();
  title_->setText(title);
  // On mobile the title moves from the title bar into the side pane.
  title_->setVisible(!mobile);
  sidePane_->setTitle(title, mobile);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The close arrow is re-drawn on each refresh so it follows the current layout direction.
  closeButton_->setIcon(lineicons::icon(lineicons::Kind::ArrowForward, Qt::white, 24, rtl));
  for (QToolButton *b : std::as_const(toolButtons_)) {
    b->setEnabled(hasSource_);
    b->setContentsMargins(0, 0, 0, 0);
    b->setMinimumWidth(mobile ? 44 : 64);
  }
  const bool marked = bookmarks_.list().contains(currentPageNumber_);
  bookmarkToggle_->setIcon(lineicons::icon(marked ? lineicons::Kind::Bookmark : lineicons::Kind::BookmarkOutline,
                                             marked ? QColor(0xFFFFEB3B) : reader_style::kBrand, 40));
  bookmarkToggle_->setProperty("bookmarked", marked);
  bookmarkToggle_->setVisible(documentSource_ != nullptr);
  placeBookmarkToggle();
  // With no document the page count given is 0, so the pane's list depends only on what
  // pdfbookmarks::shownPages does with a count of 0.
  sidePane_->setBookmarks(pdfbookmarks::shownPages(bookmarks_.list().pages(), documentSource_ ? documentSource_->pageCount() : 0));
  Q_EMIT updated();
}
