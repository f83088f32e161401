#include "screens/book_viewers/pdf_screen.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "screens/book_viewers/line_icons.h"
#include "screens/book_viewers/list_keys.h"
#include "screens/book_viewers/pdf_mode_handover.h"
#include "screens/book_viewers/pdf_open_error.h"
#include "screens/book_viewers/pdf_page_view.h"
#include "screens/book_viewers/pdf_title_bar.h"
#include "screens/book_viewers/reader_chrome/reader_bars.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/reader_panels.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/reader_icons.h"
#include "services/book_database.h"
#include "services/lib_service.h"
#include "widgets/key_activation.h"
#include "widgets/loading_widget.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDebug>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

namespace {
// A press on the bar goes to the page under the pointer, as the other
// readers' sliders do, rather than a step of ten pages; the handle then
// follows the pointer while the button is held.
class PageJumpSlider final : public QSlider {
public:
  using QSlider::QSlider;

protected:
  void mousePressEvent(QMouseEvent *e) override {
    if (e->button() == Qt::LeftButton && maximum() > minimum()) {
      QStyleOptionSlider opt;
      initStyleOption(&opt);
      const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
      if (!handle.contains(e->position().toPoint())) {
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        const int span = groove.width() - handle.width();
        const int at = e->position().toPoint().x() - groove.x() - handle.width() / 2;
        setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), at, span, opt.upsideDown));
        // The press then counts as one on the handle, so a drag goes on from it.
        initStyleOption(&opt);
        const QPoint moved = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this).center();
        QMouseEvent onHandle(e->type(), QPointF(moved), QPointF(mapToGlobal(moved)), e->button(), e->buttons(),
                             e->modifiers(), e->pointingDevice());
        QSlider::mousePressEvent(&onHandle);
        e->setAccepted(onHandle.isAccepted());
        return;
      }
    }
    QSlider::mousePressEvent(e);
  }
};

QToolButton *sideArrow(QWidget *parent, const char *name, bool pointsLeft, const QString &tip) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFixedSize(40, 80);
  b->setToolTip(tip);
  // The forward arrow drawn mirrored points left.
  b->setIcon(lineicons::icon(lineicons::Kind::ArrowForward, Qt::white, 24, pointsLeft));
  b->setIconSize(QSize(24, 24));
  b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: rgba(0, 152, 131, 77); }"
                                  "QToolButton[keyFocus=\"true\"] { border: 2px solid #009883; }"));
  keys::markKeyboardFocus(b);
  return b;
}

}  // namespace

int PDFViewerPage::percentRead(int page, int count) {
  if (count <= 1) return 0;
  return (page - 1) * 100 / (count - 1);
}

PDFViewerPage::PDFViewerPage(const ReaderArgs &args, BookDatabase *db, QWidget *parent)
    : PDFViewerPage(args, Options{}, db, parent) {}

PDFViewerPage::PDFViewerPage(const ReaderArgs &args, Options options, BookDatabase *db, QWidget *parent)
    : QWidget(parent), args_(args), options_(options), bookmarks_(db, args.bookId) {
  setObjectName(options_.sample ? QStringLiteral("samplePdfViewerPage") : QStringLiteral("pdfViewerPage"));
  setFocusPolicy(Qt::StrongFocus);
  // A sample always opens on page 1: a handover left for its key is stale.
  const std::optional<pdfhandover::Entry> handed = pdfhandover::takeEntry(args_.bookId, args_.filePath);
  if (handed && !options_.sample) {
    handedOver_ = handed->page;
    sampleMarked_ = handed->sample;
  }
  connect(&bookmarks_, &PdfBookmarkStore::changed, this, &PDFViewerPage::refresh);
  // The bookmarks sheet's list asks whether a key opened it.
  list_keys::watchPresses();
  buildUi();
  if (options_.sample) load();
  auto opening = openDocument(args_.filePath);
  Q_UNUSED(opening);
  if (!options_.sample) {
    auto loading = loadDatabaseAndContents();
    Q_UNUSED(loading);
  }
}

PDFViewerPage::~PDFViewerPage() {
  if (sheet_) sheet_->close();
}

void PDFViewerPage::buildUi() {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  appBar_ = new QWidget(this);
  appBar_->setObjectName(QStringLiteral("pdfPagedAppBar"));
  auto *bar = pdf_title_bar::fill(appBar_, 16);
  menuButton_ = pdf_title_bar::iconButton(
      appBar_, "pdfPagedMenu", reader_icons::fromPath(QStringLiteral(":/assets/icons/menu_icon.svg"), Qt::white, 24));
  connect(menuButton_, &QToolButton::clicked, this, &PDFViewerPage::openDrawer);
  bar->addWidget(menuButton_);
  title_ = pdf_title_bar::title(appBar_, "pdfPagedTitle");
  bar->addWidget(title_, 1);
  auto *modeSwitch = pdf_title_bar::action(appBar_, "pdfPagedModeSwitch", loc::t("horizontal_scroll"),
                                           lineicons::icon(lineicons::Kind::RotateLeft, Qt::white, 22));
  connect(modeSwitch, &QToolButton::clicked, this, &PDFViewerPage::switchMode);
  bookmarkAction_ = pdf_title_bar::action(appBar_, "pdfPagedBookmark", loc::t("bookmark"), QIcon());
  connect(bookmarkAction_, &QToolButton::clicked, this, [this] {
    auto t = toggleBookmark();
    Q_UNUSED(t);
  });
  auto *pages = pdf_title_bar::action(appBar_, "pdfPagedPages", loc::t("pages"),
                                      lineicons::icon(lineicons::Kind::BookmarkOutline, Qt::white, 22));
  connect(pages, &QToolButton::clicked, this, &PDFViewerPage::showBookmarksDialog);
  auto *backAction = pdf_title_bar::action(appBar_, "pdfPagedBack", loc::t("back"),
                                           lineicons::icon(lineicons::Kind::ArrowForward, Qt::white, 22, true));
  connect(backAction, &QToolButton::clicked, this, &PDFViewerPage::back);
  actions_ = {modeSwitch, bookmarkAction_, pages, backAction};
  for (QToolButton *b : std::as_const(actions_)) bar->addWidget(b);
  bar->addSpacing(12);
  column->addWidget(appBar_);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("pdfPagedBody"));
  body_->installEventFilter(this);
  view_ = new PdfPageView(body_);
  connect(view_, &PdfPageView::positionChanged, this, &PDFViewerPage::onPositionChanged);
  connect(view_, &PdfPageView::doubleTapped, this, &PDFViewerPage::toggleFullscreen);
  loading_ = new LoadingWidget(body_);
  error_ = new QLabel(body_);
  error_->setObjectName(QStringLiteral("pdfPagedError"));
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  error_->setFont(reader_style::sans(16));
  error_->hide();
  // Page order is right to left in every language: the previous arrow on the
  // right, the next on the left.
  prevArrow_ = sideArrow(body_, "pdfPagedPrevArrow", false, loc::t("previous_page"));
  nextArrow_ = sideArrow(body_, "pdfPagedNextArrow", true, loc::t("next_page"));
  connect(prevArrow_, &QToolButton::clicked, this, &PDFViewerPage::goPrevious);
  connect(nextArrow_, &QToolButton::clicked, this, &PDFViewerPage::goNextPage);
  column->addWidget(body_, 1);

  bottomBar_ = new QWidget(this);
  bottomBar_->setObjectName(QStringLiteral("pdfPagedBottomBar"));
  bottomBar_->setLayoutDirection(Qt::RightToLeft);  // page 1 and "previous" at the right
  bottomBar_->installEventFilter(this);
  auto *bottom = new QVBoxLayout(bottomBar_);
  bottom->setContentsMargins(8, 4, 8, 8);
  bottom->setSpacing(4);
  slider_ = new PageJumpSlider(Qt::Horizontal, bottomBar_);
  slider_->setObjectName(QStringLiteral("pdfPagedSlider"));
  // The bar runs right to left: the part read (from page 1 at the right to
  // the handle) is the add-page of the mirrored slider.
  slider_->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: #9e9e9e; }"
                                        "QSlider::add-page:horizontal { background: #009883; }"
                                        "QSlider::groove:horizontal { height: 4px; }"
                                        "QSlider::handle:horizontal { background: #009883; width: 16px;"
                                        " margin: -6px 0; border-radius: 8px; }"));
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (value == currentPageNumber_ || !documentSource_) return;
    currentPageNumber_ = value;
    if (value >= 1 && value <= pageCount_) view_->jumpTo(value - 1);
    refresh();
  });
  bottom->addWidget(slider_);
  auto *row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  prevButton_ = new QPushButton(loc::t("previous_page"), bottomBar_);
  prevButton_->setObjectName(QStringLiteral("pdfPagedPrevButton"));
  nextButton_ = new QPushButton(loc::t("next_page"), bottomBar_);
  nextButton_->setObjectName(QStringLiteral("pdfPagedNextButton"));
  for (QPushButton *b : {prevButton_, nextButton_}) {
    b->setFixedHeight(30);
    b->setFont(reader_style::sans(12));
    b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #9e9e9e; border-radius: 4px;"
                                    " padding: 0 10px; background: white; color: #424242; }"
                                    "QPushButton[keyFocus=\"true\"] { border: 2px solid #009883; padding: 0 9px; }"));
    keys::markKeyboardFocus(b);
  }
  connect(prevButton_, &QPushButton::clicked, this, &PDFViewerPage::goPrevious);
  connect(nextButton_, &QPushButton::clicked, this, &PDFViewerPage::goNextPage);
  pageBoxWidget_ = new QWidget(bottomBar_);
  pageBoxWidget_->setObjectName(QStringLiteral("pdfPagedPageBox"));
  pageBoxWidget_->setFixedHeight(30);
  pageBoxWidget_->setAttribute(Qt::WA_StyledBackground);
  pageBoxWidget_->setStyleSheet(QStringLiteral("#pdfPagedPageBox { background: #009883; border-radius: 4px; }"));
  pageBoxWidget_->setCursor(Qt::PointingHandCursor);
  pageBoxWidget_->installEventFilter(this);
  auto *box = new QHBoxLayout(pageBoxWidget_);
  box->setContentsMargins(10, 0, 10, 0);
  box->setSpacing(12);
  pageBoxText_ = new QLabel(pageBoxWidget_);
  percent_ = new QLabel(pageBoxWidget_);
  for (QLabel *l : {pageBoxText_, percent_}) {
    l->setFont(reader_style::sans(12));
    l->setStyleSheet(QStringLiteral("color: white;"));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The texts read in the interface's direction, though the row runs right to left.
  const Qt::LayoutDirection textDirection = Localization::instance().isRtl() ? Qt::RightToLeft : Qt::LeftToRight;
  pageBoxWidget_->setLayoutDirection(textDirection);
  box->addWidget(pageBoxText_);
  box->addWidget(percent_);
  row->addWidget(prevButton_);
  row->addWidget(pageBoxWidget_);
  row->addWidget(nextButton_);
  row->addStretch(1);
  bottom->addLayout(row);
  column->addWidget(bottomBar_);

  goToBox_ = new QFrame(this);
  goToBox_->setObjectName(QStringLiteral("pdfPagedGoToBox"));
  goToBox_->setStyleSheet(QStringLiteral("#pdfPagedGoToBox { background: white; border-radius: 6px;"
                                         " border: 1px solid #e0e0e0; }"));
  auto *goRow = new QHBoxLayout(goToBox_);
  goRow->setContentsMargins(6, 6, 6, 6);
  goRow->setSpacing(4);
  goToField_ = new QLineEdit(goToBox_);
  goToField_->setObjectName(QStringLiteral("pdfPagedGoToField"));
  goToField_->setPlaceholderText(loc::t("page"));
  goToField_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  goToField_->setFont(reader_style::sans(14, true));
  goToField_->setInputMethodHints(Qt::ImhDigitsOnly);
  goToField_->setStyleSheet(QStringLiteral("QLineEdit { color: #009883; border: 1px solid #009883;"
                                           " border-radius: 4px; padding: 2px 4px; }"));
  auto *go = new QPushButton(loc::t("go_to"), goToBox_);
  go->setObjectName(QStringLiteral("pdfPagedGoButton"));
  go->setFixedSize(82, 48);
  go->setFont(reader_style::sans(13));
  go->setStyleSheet(QStringLiteral("QPushButton { background: #008080; color: white; border: none;"
                                   " border-radius: 4px; }"));
  connect(go, &QPushButton::clicked, this, &PDFViewerPage::submitGoTo);
  goRow->addWidget(goToField_, 1);
  goRow->addWidget(go);
  // As wide as the field's hint needs in the longer languages.
  const int fieldWidth = goToField_->fontMetrics().horizontalAdvance(goToField_->placeholderText()) + 16;
  goToBox_->setFixedSize(std::max(175, 12 + 4 + 82 + fieldWidth), 60);
  goToBox_->hide();
  for (QWidget *b : std::initializer_list<QWidget *>{menuButton_, prevArrow_, nextArrow_, prevButton_, nextButton_})
    pageKeyWidgets_ << b;
  for (QToolButton *b : std::as_const(actions_)) pageKeyWidgets_ << b;
  for (QObject *b : std::as_const(pageKeyWidgets_)) b->installEventFilter(this);
  ReaderDrawerOptions drawerOptions = options_.sample ? ReaderDrawerOptions::samplePdf() : ReaderDrawerOptions::pagedPdf();
  // A reader switched to from a sample still asks about the book, not the sample key.
  if (sampleMarked_) drawerOptions.sampleKey = true;
  drawer_ = new ReaderDrawer(this, args_.bookId, drawerOptions);
  startDrawer_ = new SideDrawer(SideDrawer::Side::Start, this);
  refresh();
}

void PDFViewerPage::load() {
  document_ = ViewerArguments::documentOf(args_.data);
  documentRead_ = true;
  rowRead_ = true;  // nothing stored: page 1
  drawer_->setDocument(document_);
  refresh();
}

QString PDFViewerPage::detailsKey() const {
  return drawer_->aboutId();
}

void PDFViewerPage::openDrawer() { drawer_->openIn(startDrawer_); }

QCoro::Task<> PDFViewerPage::openDocument(QString path) {
  QPointer<PDFViewerPage> self(this);
  auto opening = pdfreader::openBook(path, this, [this](PdfOpenError error) {
    openError_ = error;
    error_->setText(pdfOpenErrorText(error));
    refresh();
  });
  std::shared_ptr<PdfDocument> document = co_await std::move(opening);
  if (!self || !document) co_return;
  documentSource_ = std::move(document);
  pageCount_ = std::max(1, documentSource_->pageCount());
  // A handed-over page is the first one asked for and shown: no page 1 first.
  view_->setDocument(documentSource_, handedOver_ ? std::clamp(*handedOver_, 1, pageCount_) - 1 : 0);
  restoreIfReady();
  refresh();
}

QCoro::Task<> PDFViewerPage::loadDatabaseAndContents() {
  QPointer<PDFViewerPage> self(this);
  auto opening = bookmarks_.open();
  co_await std::move(opening);
  if (!self) co_return;
  self->document_ = ViewerArguments::documentOf(self->args_.data);
  self->documentRead_ = true;
  self->drawer_->setDocument(self->document_);
  self->refresh();
  auto read = self->bookmarks_.readOpening(self->document_, self->sampleMarked_);
  const ReadingPositions::Opening where = co_await std::move(read);
  if (!self) co_return;
  self->opening_ = where;
  self->rowRead_ = true;
  self->restoreIfReady();
}

QCoro::Task<> PDFViewerPage::toggleBookmark() {
  if (options_.sample) co_return;
  auto task = bookmarks_.toggle(currentPageNumber_);
  co_await std::move(task);
}

void PDFViewerPage::restoreIfReady() {
  // After the book's row was read: the store is open for the saves below.
  if (restored_ || !documentSource_ || !rowRead_) return;
  // A page handed over by the other mode (the view opened on it); else the stored one.
  const std::optional<int> target = handedOver_ ? handedOver_ : opening_.position;
  if (target) {
    const int page = std::clamp(*target, 1, pageCount_);
    // The jump's own report is no move of the reader's: it stores nothing.
    view_->jumpTo(page - 1);
    currentPageNumber_ = view_->position() + 1;
    // A handed-over page becomes the stored one (the view opened on it, so it
    // reports no change) unless it is where the book opens anyway: a switch
    // of modes on the service's page is no move of the reader's. A stored page
    // outside the book is corrected. The other mode queued the pages the
    // reader moved to: these are not queued.
    if ((handedOver_ && handedOver_ != opening_.position) || (!opening_.fromService && page != *target)) {
      auto save = saveLastPage(currentPageNumber_, false);
      Q_UNUSED(save);
    }
  } else if (opening_.recordsStart) {
    // A book the service has no position for starts on the page it shows.
    auto save = saveLastPage(currentPageNumber_);
    Q_UNUSED(save);
  }
  restored_ = true;
  refresh();
}

void PDFViewerPage::onPositionChanged(int position) {
  currentPageNumber_ = position + 1;
  refresh();
  // Nothing is saved before the stored position has been restored.
  if (!restored_ || options_.sample) return;
  auto save = saveLastPage(currentPageNumber_);
  Q_UNUSED(save);
}

QCoro::Task<> PDFViewerPage::saveLastPage(int page, bool queue) {
  if (options_.sample) co_return;
  const QVariant id = document_.value(QStringLiteral("id"));
  // A sample-marked reader queues no progress.
  std::optional<QString> progressId;
  if (queue && !sampleMarked_ && id.isValid() && !id.isNull()) progressId = id.toString();
  auto save = bookmarks_.savePosition(page, progressId);
  co_await std::move(save);
}

// From where a turn under way ends: presses quicker than a turn each count.
void PDFViewerPage::goNextPage() {
  if (!documentSource_) return;
  const int target = view_->targetPosition() + 1;
  if (target >= pageCount_) return;
  view_->animateTo(target);
}

void PDFViewerPage::goPrevious() {
  if (!documentSource_) return;
  const int target = view_->targetPosition() - 1;
  if (target < 0) return;
  view_->animateTo(target);
}

void PDFViewerPage::jumpToPage(int page) {
  if (!documentSource_) return;
  view_->jumpTo(std::clamp(page, 1, pageCount_) - 1);
  if (sheet_) sheet_->close();
}

void PDFViewerPage::showBookmarksDialog() {
  if (sheet_) return;
  Overlay *overlay = Overlay::of(this);
  if (!overlay) return;
  auto *panel = new QWidget;
  panel->setObjectName(QStringLiteral("pdfPagedBookmarksSheet"));
  const int height = window() ? window()->height() / 2 : 300;
  panel->setFixedHeight(height);
  auto *col = new QVBoxLayout(panel);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(0);
  auto *title = new QLabel(loc::t("favorites"), panel);
  title->setFont(reader_style::sans(16, true));
  col->addWidget(title);
  col->addSpacing(35);
  auto *list = new QListWidget(panel);
  list->setObjectName(QStringLiteral("pdfPagedBookmarksList"));
  list->setFrameShape(QFrame::NoFrame);
  list->setFont(reader_style::sans(14));
  const QList<int> pages = pdfbookmarks::shownPages(bookmarks_.list().pages(), documentSource_ ? pageCount_ : 0);
  for (int page : pages) {
    auto *item = new QListWidgetItem(loc::t("page") + QLatin1Char(' ') + QString::number(page), list);
    item->setData(Qt::UserRole, page);
  }
  list->setVisible(list->count() > 0);
  connect(list, &QListWidget::itemClicked, this,
          [this](QListWidgetItem *item) { jumpToPage(item->data(Qt::UserRole).toInt()); });
  // The list takes the keyboard as the sheet opens; Enter and Space act as a click.
  list->setItemDelegate(new list_keys::RingDelegate(list));
  list_keys::attach(list, [this](const QModelIndex &index) { jumpToPage(index.data(Qt::UserRole).toInt()); });
  col->addWidget(list, 1);
  if (list->count() == 0) col->addStretch(1);
  SheetOptions options;
  options.maxHeightFraction = 0.5;
  sheet_ = overlay->showBottomSheet(panel, options);
}

bool PDFViewerPage::isTextFieldShown() const { return goToBox_->property("present").toBool(); }

void PDFViewerPage::toggleTextField() {
  if (isTextFieldShown())
    hideTextField();
  else
    showTextField();
}

void PDFViewerPage::showTextField() {
  if (isTextFieldShown()) return;
  goToBox_->setProperty("present", true);
  refresh();
  goToField_->setFocus();
  // The last number stays in sight, selected: a new one typed replaces it.
  goToField_->selectAll();
}

void PDFViewerPage::hideTextField() {
  if (!isTextFieldShown()) return;
  goToBox_->setProperty("present", false);
  refresh();
  setFocus();
}

void PDFViewerPage::submitGoTo() {
  const std::optional<int> n = parseGoToNumber(goToField_->text());
  if (n && documentSource_ && *n >= 1 && *n <= pageCount_) view_->jumpTo(*n - 1);
  hideTextField();
}

void PDFViewerPage::toggleFullscreen() {
  isFullscreen_ = !isFullscreen_;
  refresh();
}

void PDFViewerPage::switchMode() {
  Router *router = Router::instance();
  if (!router) return;
  // The continuous reader opens straight on the page shown, and a sample's
  // reader stays one.
  pdfhandover::put(args_.bookId, args_.filePath,
                   documentSource_ ? std::optional<int>(currentPageNumber_) : std::nullopt,
                   options_.sample || sampleMarked_);
  const QVariantMap args{{QStringLiteral("filePath"), args_.filePath},
                         {QStringLiteral("data"), args_.data},
                         {QStringLiteral("bookId"), args_.bookId}};
  auto nav = router->replace(QStringLiteral("/pdfViewer"), args);
  Q_UNUSED(nav);
}

QCoro::Task<> PDFViewerPage::syncLibData(BookDatabase *db) {
  // Needs nothing of the screen: it runs on after the screen has closed.
  if (!db) co_return;
  const BookDatabaseRef ref(db);
  auto open = db->database();
  co_await open;
  BookDatabase *handle = ref.get();
  if (!handle) co_return;
  auto sync = LibService::synchronise(handle, LibService::Books | LibService::Progress);
  co_await sync;
}

void PDFViewerPage::back() {
  // A sample's reader uploads nothing.
  if (!options_.sample && !sampleMarked_) {
    auto sync = syncLibData(bookmarks_.database());
    Q_UNUSED(sync);
  }
  if (Router *router = Router::instance()) router->pop();
}

bool PDFViewerPage::turnForKey(const QKeyEvent *e) {
  // Not while typing a page number, nor under the open drawer.
  if (goToField_->hasFocus() || (startDrawer_ && startDrawer_->isOpen())) return false;
  if (e->modifiers() & ~Qt::KeypadModifier) return false;
  // Left is the next page in every language.
  switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_PageDown:
      goNextPage();
      return true;
    case Qt::Key_Right:
    case Qt::Key_PageUp:
      goPrevious();
      return true;
    default:
      return false;
  }
}

void PDFViewerPage::keyPressEvent(QKeyEvent *e) {
  if (!turnForKey(e)) QWidget::keyPressEvent(e);
}

void PDFViewerPage::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // The arrows turn pages at once, also right after the other mode, whose
  // keyboard went with it.
  QWidget *focused = QApplication::focusWidget();
  if (focused != this && !isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
}

void PDFViewerPage::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  placeOverlays();
}

bool PDFViewerPage::eventFilter(QObject *watched, QEvent *event) {
  if (watched == body_ && event->type() == QEvent::Resize) placeOverlays();
  if (watched == bottomBar_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) placeOverlays();
  if (watched == pageBoxWidget_ && event->type() == QEvent::MouseButtonRelease) toggleTextField();
  // On the bars' buttons the page keys turn pages too, rather than move
  // along the row.
  if (event->type() == QEvent::KeyPress && pageKeyWidgets_.contains(watched) &&
      turnForKey(static_cast<QKeyEvent *>(event)))
    return true;
  return QWidget::eventFilter(watched, event);
}

void PDFViewerPage::placeOverlays() {
  const QRect area = body_->rect();
  view_->setGeometry(area);
  loading_->setGeometry(area);
  error_->setGeometry(area.adjusted(24, 0, -24, 0));
  const int arrowY = std::max(0, area.height() - (window() ? window()->height() : height()) / 2 - 40);
  const int y = std::clamp(arrowY, 0, std::max(0, area.height() - 80));
  prevArrow_->move(area.width() - prevArrow_->width(), y);
  nextArrow_->move(0, y);
  prevArrow_->raise();
  nextArrow_->raise();
  const QPoint barTopLeft = bottomBar_->geometry().topLeft();
  goToBox_->move(barTopLeft.x() + std::max(0, width() / 2 - 75), barTopLeft.y() - 25);
  goToBox_->raise();
  if (startDrawer_ && startDrawer_->isOpen()) startDrawer_->raise();
}

void PDFViewerPage::refresh() {
  title_->setText(document_.value(QStringLiteral("title")).toString());
  title_->setVisible(documentRead_);
  for (QToolButton *b : std::as_const(actions_)) b->setVisible(documentRead_ && !(b == bookmarkAction_ && options_.sample));
  appBar_->setVisible(!isFullscreen_);
  bottomBar_->setVisible(!isFullscreen_);
  goToBox_->setVisible(isTextFieldShown() && !isFullscreen_);

  const bool marked = bookmarks_.list().contains(currentPageNumber_);
  bookmarkAction_->setIcon(lineicons::icon(marked ? lineicons::Kind::Bookmark : lineicons::Kind::BookmarkOutline,
                                           marked ? QColor(0xFFFFEB3B) : QColor(Qt::white), 22));
  bookmarkAction_->setProperty("bookmarked", marked);

  // The page waits for the stored position, so page 1 never shows first.
  const bool showing = documentSource_ && restored_ && !openError_;
  view_->setVisible(showing);
  loading_->setVisible(!showing && !openError_);
  error_->setVisible(openError_.has_value());

  {
    const QSignalBlocker block(slider_);
    slider_->setRange(1, pageCount_);
    slider_->setValue(currentPageNumber_);
  }
  slider_->setVisible(pageCount_ != 1);
  slider_->setToolTip(loc::t("page") + QLatin1Char(' ') + QString::number(currentPageNumber_));
  pageBoxText_->setText(readerPosition(currentPageNumber_, pageCount_, pageBoxText_->isRightToLeft()));
  percent_->setText(QStringLiteral("%") + QString::number(percentRead(currentPageNumber_, pageCount_)));
  placeOverlays();
  Q_EMIT updated();
}
