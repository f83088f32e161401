/*
 * Turns database rows into HighlightRow values and into the texts and colour dot each row shows,
 * and draws the rows in a scroll area without child widgets. Every row has the same height
 * (rowHeight_), so row geometry, the scroll range, hit testing and the rows to paint all follow
 * from arithmetic on the scroll bar's value. Rectangles are laid out left to right and mirrored
 * through visual for right-to-left layouts. A signal fires only when press and release hit the
 * same row and part; hover changes only the tint and the cursor.
 */
#include "screens/book_viewers/reader_chrome/highlights_list_view.h"

#include "core/localization.h"
#include "screens/book_viewers/page_model.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "screens/book_viewers/reader_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <QScrollBar>
#include <QStyle>

namespace {
constexpr int kPadding = 16;
constexpr int kButton = 40;
constexpr int kIcon = 22;
constexpr int kDot = 20;
// Black at alpha 0xDD for titles and 0x8A for subtitles and icons.
const QColor kTitle = QColor::fromRgba(0xDD000000);
const QColor kSubtitle = QColor::fromRgba(0x8A000000);

// A null column and one that does not convert to an int both give nothing: "12" gives 12, while
// "abc" or NULL gives nullopt.
std::optional<int> optionalInt(const DbRow &row, const char *column) {
  const QVariant v = row.value(QLatin1String(column));
  bool ok = false;
  const int n = v.toInt(&ok);
  return !v.isNull() && ok ? std::optional<int>(n) : std::nullopt;
}

// Null stays a null QString, so "none stored" stays distinct from an empty string.
QString optionalText(const DbRow &row, const char *column) {
  const QVariant v = row.value(QLatin1String(column));
  return v.isNull() ? QString() : v.toString();
}

QString numberOrNothing(const std::optional<int> &n) { return n ? QString::number(*n) : QString(); }

// A note on one line of the list.
QString oneLine(QString text) {
  // "\r\n" goes first so a Windows line end becomes one space, not two; lone CR, LF and the
  // Unicode line and paragraph separators then each become a space.
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  for (QChar c : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)}) text.replace(c, QLatin1Char(' '));
  return text;
}
}  // namespace

HighlightRow HighlightRow::fromDb(const DbRow &row) {
  HighlightRow r;
  // The id has no null check: a missing or non-numeric id gives 0.
  r.id = row.value(QStringLiteral("id")).toLongLong();
  r.page = optionalInt(row, "PageNumber");
  r.text = optionalText(row, "HighliteText");
  r.note = optionalText(row, "Note");
  r.color = optionalText(row, "HighliteColor");
  r.start = optionalInt(row, "StartIndex");
  r.end = optionalInt(row, "EndIndex");
  return r;
}

namespace highlights_list {

QColor parseColor_(const QString &colorText) {
  // Example: "#336699" loses its "#", has six digits, becomes "FF336699" and is read as opaque
  // ARGB. Any text that does not end as eight hex digits, such as "#12345" or "zz", gives
  // page::kDefaultColor.
  QString hex = colorText;
  hex.remove(QLatin1Char('#'));
  if (hex.size() == 6) hex.prepend(QLatin1String("FF"));
  bool ok = false;
  const uint argb = hex.toUInt(&ok, 16);
  if (!ok || hex.size() != 8) return QColor(QString::fromLatin1(page::kDefaultColor));
  return QColor::fromRgba(argb);
}

QColor dotColor(const QString &stored) {
  // A null colour counts as "1". A value longer than one character is compared with the palette's
  // colour texts, a shorter one with its ids, ignoring case; an id match still draws that entry's
  // colour text, and no match draws the first entry's colour.
  const QString value = stored.isNull() ? QStringLiteral("1") : stored;
  const bool isColorText = value.size() > 1;
  for (const page::PaletteEntry &e : page::palette()) {
    const QString key = QString::fromLatin1(isColorText ? e.color : e.id);
    if (value.compare(key, Qt::CaseInsensitive) == 0) return parseColor_(QString::fromLatin1(e.color));
  }
  return parseColor_(QString::fromLatin1(page::palette().front().color));
}

HighlightRowTexts rowTexts(HighlightsListKind kind, const HighlightRow &row) {
  // An EPUB row keeps its chapter index from 0; the reader counts from 1.
  // The stored offsets mean nothing to a reader and are not shown.
  std::optional<int> page = row.page;
  // Example: EPUB chapter index 0 shows as page 1; text reader pages show as stored.
  if (page && kind == HighlightsListKind::EpubReader) page = *page + 1;
  HighlightRowTexts t;
  // With no page, the number part of the lead is left empty.
  t.lead = loc::t("page") + QStringLiteral(": ") + numberOrNothing(page) + QStringLiteral(" - ") + loc::t("color") +
           QStringLiteral(": ");
  t.dot = dotColor(row.color);
  t.side = row.text;
  // A null or empty note shows the localized "no_note" text.
  t.second = row.note.isEmpty() ? loc::t("no_note") : row.note;
  return t;
}

}  // namespace highlights_list

HighlightsListView::HighlightsListView(HighlightsListKind kind, QWidget *parent)
    : QAbstractScrollArea(parent), kind_(kind) {
  setObjectName(QStringLiteral("highlightsList"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  // A wheel or arrow step moves a third of a row: 72 / 3 = 24 pixels.
  verticalScrollBar()->setSingleStep(rowHeight_ / 3);
  editIcon_ = reader_icons::icon("edit", kSubtitle, kIcon);
  deleteIcon_ = reader_icons::icon("delete", kSubtitle, kIcon);
}

void HighlightsListView::setRows(QList<HighlightRow> rows) {
  rows_ = std::move(rows);
  // Hover and press refer to the old rows' indexes, so both are cleared; updateScrollBar then
  // clamps the scroll value to the new range.
  hover_ = {};
  pressed_ = {};
  updateScrollBar();
  viewport()->update();
}

HighlightRowTexts HighlightsListView::texts(int row) const {
  // Out of range gives empty texts and a default, invalid QColor.
  if (row < 0 || row >= rowCount()) return {};
  return highlights_list::rowTexts(kind_, rows_.at(row));
}

void HighlightsListView::setBusy(bool busy) {
  busy_ = busy;
  viewport()->setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
}

QRect HighlightsListView::visual(const QRect &r) const {
  return QStyle::visualRect(layoutDirection(), viewport()->rect(), r);
}

QRect HighlightsListView::rowRect(int row) const {
  // Rows sit at multiples of rowHeight_ moved up by the scroll value: with value 100, row 2 starts
  // at 144 - 100 = 44.
  return QRect(0, row * rowHeight_ - verticalScrollBar()->value(), viewport()->width(), rowHeight_);
}

QRect HighlightsListView::deleteButtonRect(int row) const {
  const QRect r = rowRect(row);
  // The delete button is the last 40px square before the 16px right padding, centred vertically
  // (72 - 40) / 2 = 16px from the row's top; the edit button sits one button further in. A
  // right-to-left layout mirrors both to the left side.
  return visual(QRect(r.right() + 1 - kPadding - kButton, r.top() + (rowHeight_ - kButton) / 2, kButton, kButton));
}

QRect HighlightsListView::editButtonRect(int row) const {
  const QRect r = rowRect(row);
  return visual(
      QRect(r.right() + 1 - kPadding - 2 * kButton, r.top() + (rowHeight_ - kButton) / 2, kButton, kButton));
}

void HighlightsListView::scrollToRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  const int top = row * rowHeight_;
  QScrollBar *bar = verticalScrollBar();
  // Scrolls only as far as needed: a row above the view comes to its top, a row below to its
  // bottom, and a row already in sight stays put.
  if (top < bar->value())
    bar->setValue(top);
  else if (top + rowHeight_ > bar->value() + viewport()->height())
    bar->setValue(top + rowHeight_ - viewport()->height());
}

void HighlightsListView::scrollToOffset(int offset) {
  // updateScrollBar applies the offset once the viewport has a non-zero height, then forgets it.
  pendingOffset_ = offset;
  updateScrollBar();
}

void HighlightsListView::updateScrollBar() {
  QScrollBar *bar = verticalScrollBar();
  bar->setPageStep(viewport()->height());
  // The range is content height minus view height, never below 0: 10 rows in a 300px view give 0
  // to 420.
  bar->setRange(0, std::max(0, rowCount() * rowHeight_ - viewport()->height()));
  if (pendingOffset_ >= 0 && viewport()->height() > 0) {
    bar->setValue(pendingOffset_);
    pendingOffset_ = -1;
  }
}

void HighlightsListView::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBar();
}

void HighlightsListView::scrollContentsBy(int, int) {
  // Hover belonged to a screen position that now lies over another row, so it is dropped until the
  // mouse moves; the whole viewport repaints because nothing is scrolled in place.
  hover_ = {};
  viewport()->update();
}

void HighlightsListView::changeEvent(QEvent *event) {
  // The mirrored rectangles depend on the direction, so a direction change repaints.
  if (event->type() == QEvent::LayoutDirectionChange) viewport()->update();
  QAbstractScrollArea::changeEvent(event);
}

void HighlightsListView::paintEvent(QPaintEvent *event) {
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(event->rect(), Qt::white);
  // Reset first, so paintedRows reports -1, -1 for an empty list.
  painted_ = {-1, -1};
  if (rows_.isEmpty()) return;
  // Only the rows that meet the damaged area are laid out and drawn.
  const int offset = verticalScrollBar()->value();
  // Example: a damaged area from y 0 to 299 at scroll 100 paints rows 100/72 = 1 through 399/72 =
  // 5.
  const int first = std::max(0, (event->rect().top() + offset) / rowHeight_);
  const int last = std::min(rowCount() - 1, (event->rect().bottom() + offset) / rowHeight_);
  for (int row = first; row <= last; ++row) paintRow(p, row, rowRect(row));
  painted_ = {first, last};
}

void HighlightsListView::paintRow(QPainter &p, int row, const QRect &r) {
  const HighlightRowTexts t = texts(row);
  if (hover_.row == row) p.fillRect(r, QColor(0, 0, 0, 10));
  // The text reader uses the reader style's sans face at 16px, the EPUB reader the widget's font
  // at 16px; the subtitle keeps the same face at 14px.
  const QFont titleFont = kind_ == HighlightsListKind::TextReader ? reader_style::sans(16) : [this] {
    QFont f = font();
    f.setPixelSize(16);
    return f;
  }();
  QFont subtitleFont = titleFont;
  subtitleFont.setPixelSize(14);
  // Alignments are absolute: the painter would mirror them once more.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // AlignAbsolute stops the painter from mirroring a second time rectangles that visual has
  // already mirrored.
  const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;

  // The content width leaves room for three paddings and both buttons: a 400px row gives 400 - 48
  // - 80 = 272, so a third is 90.
  const int contentWidth = std::max(0, r.width() - 3 * kPadding - 2 * kButton);
  const QRect titleLine(r.left() + kPadding, r.top() + 10, contentWidth, 26);
  const QRect secondLine(r.left() + kPadding, r.top() + 38, contentWidth, 22);

  p.setFont(titleFont);
  const QFontMetrics fm(titleFont);
  // The first third: the lead with the dot right after it; the rest: the
  // highlighted text against the right edge.
  const int third = contentWidth / 3;
  // The lead is cut to a third less the dot and a 4px gap, and the dot is drawn 4px after the
  // lead's measured width, so it follows a short lead closely.
  const QString lead = fm.elidedText(t.lead, Qt::ElideRight, std::max(0, third - kDot - 4));
  const int leadWidth = fm.horizontalAdvance(lead);
  p.setPen(kTitle);
  p.drawText(visual(QRect(titleLine.left(), titleLine.top(), third - kDot - 4, titleLine.height())), leading, lead);
  p.setPen(Qt::NoPen);
  p.setBrush(t.dot);
  const QRect dot(titleLine.left() + leadWidth + 4, titleLine.center().y() - kDot / 2 + 1, kDot, kDot);
  p.drawEllipse(visual(dot));
  const QRect side(titleLine.left() + third, titleLine.top(), contentWidth - third, titleLine.height());
  // The book's text and the note run in their own direction, so a Persian
  // quote cut short in a left-to-right interface ends in the ellipsis.
  const auto ownDirection = [&p](const QRect &rect, Qt::Alignment alignment, const QString &text) {
    QTextOption option(alignment);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    p.drawText(QRectF(rect), text, option);
  };
  p.setPen(kTitle);
  // The highlighted text is flattened to one line, elided to the side area's width and aligned
  // against its right edge.
  ownDirection(visual(side), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter,
               fm.elidedText(oneLine(t.side), Qt::ElideRight, side.width()));
  p.setFont(subtitleFont);
  p.setPen(kSubtitle);
  const QString second = QFontMetrics(subtitleFont).elidedText(oneLine(t.second), Qt::ElideRight, secondLine.width());
  ownDirection(visual(secondLine), leading, second);

  // Each button gets a faint disc while the mouse is over it; the 22px icon is inset by (40 - 22)
  // / 2 = 9px on every side to centre it in its square.
  for (const auto &[part, icon, rect] : {std::tuple{Part::Edit, &editIcon_, editButtonRect(row)},
                                         std::tuple{Part::Delete, &deleteIcon_, deleteButtonRect(row)}}) {
    if (hover_ == Hit{row, part}) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 20));
      p.drawEllipse(rect);
    }
    icon->paint(&p, rect.adjusted((kButton - kIcon) / 2, (kButton - kIcon) / 2, -(kButton - kIcon) / 2,
                                  -(kButton - kIcon) / 2));
  }
}

HighlightsListView::Hit HighlightsListView::hitAt(const QPoint &pos) const {
  // A negative y is rejected explicitly because integer division rounds toward zero: at scroll 0,
  // y = -10 would otherwise give row 0.
  const int row = (pos.y() + verticalScrollBar()->value()) / rowHeight_;
  if (pos.y() < 0 || row < 0 || row >= rowCount()) return {};
  // Buttons are tested before the row, so a click on a button never counts as a row tap.
  if (editButtonRect(row).contains(pos)) return {row, Part::Edit};
  if (deleteButtonRect(row).contains(pos)) return {row, Part::Delete};
  return {row, Part::Row};
}

void HighlightsListView::mousePressEvent(QMouseEvent *event) {
  // A press with any other button clears pressed_, so its release cannot match.
  pressed_ = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : Hit{};
  event->accept();
}

void HighlightsListView::mouseReleaseEvent(QMouseEvent *event) {
  const Hit hit = hitAt(event->position().toPoint());
  const Hit pressed = pressed_;
  pressed_ = {};
  event->accept();
  // Only a left release on the same row and part as the press emits, and nothing is emitted while
  // busy; the event is accepted either way.
  if (busy_ || event->button() != Qt::LeftButton || hit.row < 0 || !(hit == pressed)) return;
  switch (hit.part) {
  case Part::Edit:
    Q_EMIT editClicked(hit.row);
    break;
  case Part::Delete:
    Q_EMIT deleteClicked(hit.row);
    break;
  case Part::Row:
    Q_EMIT rowTapped(hit.row);
    break;
  case Part::None:
    break;
  }
}

void HighlightsListView::mouseMoveEvent(QMouseEvent *event) {
  const Hit hit = hitAt(event->position().toPoint());
  if (!(hit == hover_)) {
    hover_ = hit;
    // The cursor changes only when the hit changes: a busy cursor while busy, otherwise a pointing
    // hand over either button.
    viewport()->setCursor(busy_ ? Qt::BusyCursor
                                : (hit.part == Part::Edit || hit.part == Part::Delete ? Qt::PointingHandCursor
                                                                                      : Qt::ArrowCursor));
    viewport()->update();
  }
  QAbstractScrollArea::mouseMoveEvent(event);
}

void HighlightsListView::leaveEvent(QEvent *event) {
  // Hover is cleared so the row tint does not linger once the mouse has left.
  hover_ = {};
  viewport()->update();
  QAbstractScrollArea::leaveEvent(event);
}
