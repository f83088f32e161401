/*
 * Builds the library page's parts: the search field, the strip of books being read, the three-tab
 * area and the scroll view that holds the page. LibraryTabs owns one LibraryTabBar and up to three
 * BookGrids. Picking a tab shows only that tab's grid. The tabs then report a height for their
 * width: the bar's height plus the selected grid's height at that width. FitWidthScroll resizes
 * its content to the viewport's width and that height on each resize and layout request, so the
 * page grows or shrinks with the tab shown. Replacing a grid stores its count, and the labels are
 * rewritten with those counts.
 */
#include "screens/library/library_sections.h"

#include "core/localization.h"
#include "screens/library/library_grids.h"
#include "widgets/drag_scroll.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace library {
namespace {
// The strip's fixed height; the title takes 35 of it and the horizontal list the rest.
constexpr int kStripHeight = 380;
constexpr int kStripRadius = 16;
// The tab bar's widest size; LibraryTabs::sizeHint also uses it as the width before the tabs have
// one.
constexpr int kTabBarWidth = 750;

// Draws a magnifier on a transparent 40×40 pixmap: a ring spanning 8 to 27 and a round-capped
// handle from 24.5 to 32.
QIcon searchIcon() {
  QPixmap pm(40, 40);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0xFF757575), 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawEllipse(QRectF(8, 8, 19, 19));
  p.drawLine(QPointF(24.5, 24.5), QPointF(32, 32));
  return QIcon(pm);
}
}  // namespace

// ------------------------------------------------------------ search field

LibrarySearchBar::LibrarySearchBar(const QString &text, QWidget *parent) : QWidget(parent), field_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("librarySearch"));
  auto *box = new QHBoxLayout(this);
  box->setContentsMargins(0, 8, 0, 8);
  field_->setObjectName(QStringLiteral("librarySearchField"));
  field_->setMaximumWidth(400);
  field_->setMinimumHeight(48);
  field_->setFont(appFont(QStringLiteral("sans"), 15));
  field_->setPlaceholderText(loc::t("search_in_all_books"));
  field_->addAction(searchIcon(), QLineEdit::LeadingPosition);
  field_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #9E9E9E; border-radius: 24px; padding: 0 12px;"
                                       " background: white; } QLineEdit:focus { border: 2px solid #009883; }"));
  // The starting text is set before textChanged is connected, so it reaches no listener.
  field_->setText(text);
  // As wide as 400 allows, narrower where the page is.
  field_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  box->addWidget(field_, 1);
  // Once the field has reached its 400 maximum, this stretch takes the remaining width, so the
  // field stays at the start of the row.
  box->addStretch(0);
  connect(field_, &QLineEdit::textChanged, this, &LibrarySearchBar::textChanged);
}

// ------------------------------------------------------------- study strip

StudyStrip::StudyStrip(const QJsonArray &study, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("studyStrip"));
  setFixedHeight(kStripHeight);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 10, 0, 0);
  column->setSpacing(0);

  auto *title = new QLabel(loc::t("study_table"), this);
  title->setObjectName(QStringLiteral("studyTitle"));
  title->setFixedHeight(35);
  title->setAlignment(Qt::AlignCenter);
  title->setFont(appFont(QStringLiteral("yekan"), 20, QFont::Bold));
  title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  column->addWidget(title);

  list_ = new QScrollArea(this);
  list_->setObjectName(QStringLiteral("studyList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The row keeps the size adjustSize gave it, so it can be wider than the viewport and scroll
  // sideways.
  list_->setWidgetResizable(false);
  list_->setStyleSheet(QStringLiteral(
      "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
      "QScrollBar:horizontal { height: 6px; background: transparent; margin: 0 16px 2px 16px; }"
      "QScrollBar::handle:horizontal { background: rgba(255, 255, 255, 150); border-radius: 3px; min-width: 40px; }"
      "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
      "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }"));
  list_->viewport()->setAutoFillBackground(false);
  // The filter below sees the viewport's wheel events before the scroll area does.
  list_->viewport()->installEventFilter(this);
  auto *row = new QWidget;
  row->setAttribute(Qt::WA_TranslucentBackground);
  auto *items = new QHBoxLayout(row);
  items->setContentsMargins(24, 8, 24, 8);
  items->setSpacing(16);
  // At most five records are shown; from eight study entries only the first five become items. An
  // empty array leaves only the title.
  itemCount_ = static_cast<int>(qMin<qsizetype>(study.size(), 5));
  for (int i = 0; i < itemCount_; ++i) items->addWidget(studyItem(study.at(i).toObject(), row));
  row->adjustSize();
  list_->setWidget(row);
  column->addWidget(list_, 1);
  // The mouse drags the strip sideways as a finger would.
  new DragScroll(list_, Qt::Horizontal);
}

void StudyStrip::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(brandColor));
  // The whole widget is filled as one rounded rectangle, because a plain QWidget paints no
  // background of its own.
  p.drawRoundedRect(QRectF(rect()), kStripRadius, kStripRadius);
}

bool StudyStrip::eventFilter(QObject *watched, QEvent *event) {
  // An up-and-down wheel over the strip scrolls the page, not the strip.
  if (watched == list_->viewport() && event->type() == QEvent::Wheel) {
    auto *wheel = static_cast<QWheelEvent *>(event);
    // A purely vertical wheel without Shift returns true, so the strip does not scroll. The event
    // is left unaccepted, so Qt passes it on to the parent widgets, where the page's scroll view
    // can take it. A horizontal delta or Shift still scrolls the strip.
    if (wheel->angleDelta().x() == 0 && !(wheel->modifiers() & Qt::ShiftModifier)) {
      event->ignore();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ----------------------------------------------------------------- tab bar

LibraryTabBar::LibraryTabBar(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("libraryTabBar"));
  // Tab focus lets the arrow keys in keyPressEvent move the selection.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setMaximumWidth(kTabBarWidth);
}

void LibraryTabBar::setLabels(const std::array<QString, 3> &labels) {
  labels_ = labels;
  update();
}

void LibraryTabBar::setCurrentIndex(int index) {
  // Out-of-range indexes are clamped; Right past the last tab gives 3, clamped to 2. If that
  // equals the current index, nothing repaints and no signal is sent.
  index = qBound(0, index, 2);
  if (index == current_) return;
  current_ = index;
  update();
  Q_EMIT currentChanged(index);
}

QRect LibraryTabBar::tabRect(int index) const {
  // Inset by 2.5 so the selected pill sits inside the outline. At width 750 the inner width is 745
  // and each tab about 248. In right-to-left, index 0 maps to visual slot 2, near x 499.
  const QRectF inner = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
  const qreal w = inner.width() / 3;
  // The first tab sits at the start: on the right in a right-to-left interface.
  const int visual = layoutDirection() == Qt::RightToLeft ? 2 - index : index;
  return QRectF(inner.left() + visual * w, inner.top(), w, inner.height()).toRect();
}

void LibraryTabBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by half the 2.5 pen so the stroke stays inside the widget.
  const QRectF outline = QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25);
  p.setPen(QPen(QColor(0xFFBDBDBD), 2.5));
  p.setBrush(Qt::white);
  p.drawRoundedRect(outline, 25, 25);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(brandColor));
  p.drawRoundedRect(QRectF(tabRect(current_)), 25, 25);
  // A narrow bar keeps its labels whole by setting all three smaller.
  QFont f = appFont(QStringLiteral("sans"), 20);
  // One font serves all three labels, so it ends at the size the longest label needs, but never
  // below 11 pixels. Text that still does not fit is elided further down. The room of width − 12
  // matches the 6-pixel insets used when drawing.
  for (int i = 0; i < 3; ++i) {
    const int room = tabRect(i).width() - 12;
    while (f.pixelSize() > 11 && QFontMetrics(f).horizontalAdvance(labels_.at(size_t(i))) > room)
      f.setPixelSize(f.pixelSize() - 1);
  }
  p.setFont(f);
  for (int i = 0; i < 3; ++i) {
    const QRect r = tabRect(i).adjusted(6, 0, -6, 0);
    p.setPen(i == current_ ? QColor(Qt::white) : QColor(0xFF9E9E9E));
    p.drawText(r, Qt::AlignCenter, QFontMetrics(f).elidedText(labels_.at(size_t(i)), Qt::ElideRight, r.width()));
  }
  // A dotted ring inside the selected tab shows keyboard focus.
  if (hasFocus()) {
    p.setPen(QPen(QColor(brandColor), 1.5, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(tabRect(current_)).adjusted(3, 3, -3, -3), 22, 22);
  }
}

void LibraryTabBar::mouseReleaseEvent(QMouseEvent *event) {
  // The release point is tested against each tab; setCurrentIndex ignores the tab already
  // selected.
  for (int i = 0; i < 3; ++i)
    if (tabRect(i).contains(event->position().toPoint())) setCurrentIndex(i);
}

void LibraryTabBar::keyPressEvent(QKeyEvent *event) {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Arrows follow the screen, not the index. In right-to-left, tab 0 is on the right, so Right
  // moves to a lower index. Both ends are clamped by setCurrentIndex.
  if (event->key() == Qt::Key_Right) setCurrentIndex(current_ + (rtl ? -1 : 1));
  else if (event->key() == Qt::Key_Left) setCurrentIndex(current_ + (rtl ? 1 : -1));
  else QWidget::keyPressEvent(event);
}

// -------------------------------------------------------------------- tabs

LibraryTabs::LibraryTabs(int current, QWidget *parent) : QWidget(parent), bar_(new LibraryTabBar(this)) {
  setObjectName(QStringLiteral("libraryTabs"));
  // Its height follows its width; a fixed height would take the sizeHint at
  // whatever width the tabs had before the layout placed them, and a wider
  // place would then centre the tabs with a gap above them.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The index is set before the connection, so the lambda does not run while no grid exists yet.
  bar_->setCurrentIndex(current);
  connect(bar_, &LibraryTabBar::currentChanged, this, [this](int index) {
    // Only the selected grid stays visible. updateGeometry makes the parent layout ask
    // heightForWidth again, and place repositions the bar and grids.
    for (int i = 0; i < 3; ++i)
      if (grids_.at(size_t(i))) grids_.at(size_t(i))->setVisible(i == index);
    updateGeometry();
    place();
    Q_EMIT currentChanged(index);
  });
}

void LibraryTabs::setGrid(int index, BookGrid *grid) {
  // Any grid already in the slot is deleted later; grids_ holds QPointers, so a grid destroyed
  // elsewhere reads as null.
  if (BookGrid *old = grids_.at(size_t(index))) old->deleteLater();
  grid->setParent(this);
  grid->setVisible(index == bar_->currentIndex());
  grids_.at(size_t(index)) = grid;
  // The count is taken once here; the labels show it until the grid is replaced.
  counts_.at(size_t(index)) = grid->count();
}

void LibraryTabs::setLists(const QJsonArray &filtered, const QJsonArray &downloaded, const QJsonArray &favorites) {
  setGrid(0, new LibraryBuilderWidget(filtered));
  setGrid(1, new ReadedBookBuilderWidget(downloaded));
  setGrid(2, new FavoriteBuilderWidget(favorites));
  // Labels are rebuilt only after all three grids have stored their counts.
  updateLabels();
  updateGeometry();
  place();
}

void LibraryTabs::setFiltered(const QJsonArray &filtered) { replaceGrid(0, new LibraryBuilderWidget(filtered)); }

void LibraryTabs::setFavorites(const QJsonArray &favorites) { replaceGrid(2, new FavoriteBuilderWidget(favorites)); }

void LibraryTabs::replaceGrid(int index, BookGrid *grid) {
  setGrid(index, grid);
  updateLabels();
  updateGeometry();
  place();
}

void LibraryTabs::updateLabels() {
  auto label = [this](const char *key, int index) {
    // Each label gives the key's text with its count, for example "… (12)".
    return loc::t(key) + QStringLiteral(" (") + QString::number(counts_.at(size_t(index))) + QLatin1Char(')');
  };
  bar_->setLabels({label("all_books", 0), label("downloaded_books", 1), label("bookmarked_books", 2)});
}

int LibraryTabs::heightForWidth(int width) const {
  const BookGrid *grid = currentGrid();
  // The bar's hint height (54) plus the selected grid at this width; with no grid, just 54.
  return bar_->sizeHint().height() + (grid ? grid->heightForWidth(width) : 0);
}

QSize LibraryTabs::sizeHint() const {
  // Before the first layout the width is 0, so the height is worked out for the 750 fallback
  // width.
  const int w = width() > 0 ? width() : kTabBarWidth;
  return {w, heightForWidth(w)};
}

// Minimum width 0 lets the layout narrow the tabs; the minimum height follows the present width.
QSize LibraryTabs::minimumSizeHint() const { return {0, heightForWidth(width())}; }

void LibraryTabs::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  place();
}

void LibraryTabs::place() {
  // The bar is centred and never wider than 750. At width 1000 it sits at x 125.
  const int barWidth = qMin(width(), kTabBarWidth);
  const int barHeight = bar_->sizeHint().height();
  bar_->setGeometry((width() - barWidth) / 2, 0, barWidth, barHeight);
  // Every grid, hidden or not, is placed under the bar at the full width and its own height for
  // that width.
  for (const QPointer<BookGrid> &grid : grids_)
    if (grid) grid->setGeometry(0, barHeight, width(), grid->heightForWidth(width()));
}

// ------------------------------------------------------------------ scroll

FitWidthScroll::FitWidthScroll(QWidget *content, QWidget *parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content is sized by fit(), which uses the content's height for the width; the scroll
  // area's own resizing is turned off.
  setWidgetResizable(false);
  setWidget(content);
  // The filter catches the content's LayoutRequest, sent when its size hints change, for example
  // after a tab switch or a grid replacement.
  content->installEventFilter(this);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
}

void FitWidthScroll::resizeEvent(QResizeEvent *event) {
  QScrollArea::resizeEvent(event);
  fit();
}

bool FitWidthScroll::eventFilter(QObject *watched, QEvent *event) {
  if (watched == widget() && event->type() == QEvent::LayoutRequest) fit();
  return QScrollArea::eventFilter(watched, event);
}

void FitWidthScroll::fit() {
  QWidget *content = widget();
  if (!content) return;
  const int w = viewport()->width();
  const int h = content->hasHeightForWidth() ? content->heightForWidth(w) : content->sizeHint().height();
  // The content is never shorter than the viewport. A 500-high page in an 800-high view gets 800
  // and does not scroll.
  content->resize(w, qMax(h, viewport()->height()));
}

}  // namespace library
