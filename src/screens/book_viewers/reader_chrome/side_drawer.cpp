/*
 * Slides a white panel in over the parent from its start or end side, above a dark layer whose
 * opacity follows the same 0..1 `shown_` value, and supplies the search drawer that sits in such a
 * panel. `open` animates `shown_` up and `place` recomputes both geometries at every step and on
 * each parent resize, while `close` hides at once and gives the keyboard back. For the search
 * results, `markedSnippet` turns snippet HTML into plain text with mark ranges,
 * `SearchResultModel` parses each row's snippet only when it is first needed, and the delegate
 * fits it to two lines with `fitSnippet`. `SearchDrawer` ties the field, the button, the counts
 * and the list together, and its `asked_` flag decides whether an empty list says that nothing was
 * found.
 */
#include "screens/book_viewers/reader_chrome/side_drawer.h"

#include "core/html_tree.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router_view.h"
#include "screens/book_viewers/list_keys.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "screens/book_viewers/reader_icons.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

using reader_style::sans;

// ---------------------------------------------------------------- drawer

SideDrawer::SideDrawer(Side side, QWidget *parent) : QWidget(parent), side_(side), panel_(new QWidget(this)) {
  setObjectName(side == Side::Start ? QStringLiteral("readerStartDrawer") : QStringLiteral("readerEndDrawer"));
  panel_->setObjectName(QStringLiteral("readerDrawerPanel"));
  panel_->setAutoFillBackground(true);
  QPalette pal = panel_->palette();
  pal.setColor(QPalette::Window, Qt::white);
  panel_->setPalette(pal);
  auto *box = new QVBoxLayout(panel_);
  box->setContentsMargins(0, 0, 0, 0);
  // Without strong focus the drawer could not hold the keyboard when it opens, and Esc would never
  // reach keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  // The parent's resizes reach eventFilter, which keeps the cover and the panel matched to the
  // parent's size.
  parent->installEventFilter(this);
  hide();
}

void SideDrawer::setContent(QWidget *content) {
  // The previous content is deleted later, not at once. `content_` is a QPointer, so it reads null
  // if that widget was deleted elsewhere. A null argument just clears the content.
  if (content_) content_->deleteLater();
  content_ = content;
  if (content) panel_->layout()->addWidget(content);
}

int SideDrawer::panelWidth() const {
  const int w = parentWidget() ? parentWidget()->width() : width();
  // The panel leaves a 56 px strip of the dimmed page and is never wider than 304 or narrower than
  // 0. For example, a parent of 360 gives 304, 300 gives 244 and 40 gives 0.
  return std::max(0, std::min(304, w - 56));
}

void SideDrawer::open() {
  // Opening an open drawer does nothing, so focus is saved and `opened` is emitted once per
  // opening.
  if (open_) return;
  open_ = true;
  place();
  show();
  raise();
  // The drawer takes the keyboard, so that Esc reaches it, unless a control
  // of its own has it already.
  QWidget *focused = QApplication::focusWidget();
  if (!isAncestorOf(focused) && focused != this) {
    returnFocus_ = focused;
    setFocus(Qt::PopupFocusReason);
  }
  // A slide still running is stopped so that two animations never write `shown_` together.
  if (anim_) anim_->stop();
  if (RouterView::animationsEnabled()) {
    auto *anim = new QVariantAnimation(this);
    // The slide starts from the current `shown_`, so the panel does not jump back before it moves.
    anim->setStartValue(shown_);
    anim->setEndValue(1.0);
    anim->setDuration(250);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
      shown_ = v.toDouble();
      place();
    });
    anim_ = anim;
    // The animation deletes itself when it ends; `anim_` is a QPointer and becomes null then.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  } else {
    // With animations off the panel appears fully in at once.
    shown_ = 1;
    place();
  }
  Q_EMIT opened();
}

void SideDrawer::close() {
  if (!open_) return;
  open_ = false;
  // Closing has no slide-out: the drawer is hidden straight away and `shown_` returns to 0.
  if (anim_) anim_->stop();
  shown_ = 0;
  // This is checked before hide(), because hiding moves the focus away from the drawer's controls.
  const bool hadFocus = hasFocus() || isAncestorOf(QApplication::focusWidget());
  hide();
  if (hadFocus) {
    // Back where it was; else to the screen under the drawer, whose keys
    // turn its pages.
    if (returnFocus_ && returnFocus_->isVisible())
      returnFocus_->setFocus(Qt::PopupFocusReason);
    else if (parentWidget())
      parentWidget()->setFocus(Qt::PopupFocusReason);
  }
  returnFocus_ = nullptr;
  Q_EMIT closed();
}

void SideDrawer::place() {
  if (QWidget *p = parentWidget()) setGeometry(p->rect());
  const int w = panelWidth();
  // `offset` is how far the panel is still pushed off screen. For example, w = 304 and shown_ =
  // 0.5 give 152; at the right side x = width() − 304 + 152.
  const int offset = static_cast<int>((1.0 - shown_) * w);
  // The end side is the left while the screen runs right to left.
  const bool atRight = (side_ == Side::End) == (layoutDirection() == Qt::LeftToRight);
  const int x = atRight ? width() - w + offset : -offset;
  panel_->setGeometry(x, 0, w, height());
  update();
}

bool SideDrawer::eventFilter(QObject *watched, QEvent *event) {
  // Only an open drawer follows resizes; a closed one is placed again when it next opens. The
  // event is passed on, not consumed.
  if (watched == parentWidget() && event->type() == QEvent::Resize && open_) place();
  return QWidget::eventFilter(watched, event);
}

void SideDrawer::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // The alpha grows with the slide: 0x8A (138) when fully in, 69 halfway and 0 when hidden.
  p.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(0x8A * shown_)));
}

void SideDrawer::mousePressEvent(QMouseEvent *e) {
  // A press on the dimmed area outside the panel closes the drawer.
  if (!panel_->geometry().contains(e->position().toPoint())) close();
}

// Tab stays in the open drawer: a control of the page under it would take
// the keys, Esc among them.
bool SideDrawer::focusNextPrevChild(bool next) { return cycleFocusWithin(panel_, next); }

void SideDrawer::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  // The arrows walk the drawer's entries as Tab does; a list at its end
  // keeps them.
  if ((e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) && !(e->modifiers() & ~Qt::KeypadModifier) &&
      !qobject_cast<QAbstractItemView *>(QApplication::focusWidget())) {
    cycleFocusWithin(panel_, e->key() == Qt::Key_Down);
    return;
  }
  QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- snippets

namespace {
QColor markColorOf(const QString &style) {
  // The colour is the text between the first colon after "background-color" and the next
  // semicolon, or the end of the style. For example, "background-color: #ff0; x" gives "#ff0".
  const qsizetype at = style.indexOf(QLatin1String("background-color"));
  // No such property returns an invalid colour, which walk reads as "not a mark". A property whose
  // value does not parse falls back to the default yellow.
  if (at < 0) return {};
  const qsizetype colon = style.indexOf(QLatin1Char(':'), at);
  const qsizetype end = style.indexOf(QLatin1Char(';'), colon);
  const QColor c(style.mid(colon + 1, end < 0 ? -1 : end - colon - 1).trimmed());
  return c.isValid() ? c : QColor(0xFFFED16A);
}

void walk(const html::Node *node, MarkedSnippet &out, bool inMark) {
  for (const auto &child : node->children()) {
    if (child->isText()) {
      const int start = static_cast<int>(out.text.size());
      // Text nodes are appended in document order, so each mark's start and end are offsets into
      // the final text.
      out.text += child->data();
      // An empty text node adds no mark range.
      if (inMark && out.text.size() > start) out.marks.append({start, static_cast<int>(out.text.size())});
    } else if (child->isElement()) {
      QColor mark;
      if (child->isElement(u"span")) mark = markColorOf(child->attribute(u"style"));
      // The first mark colour found is kept for the whole snippet.
      if (mark.isValid() && !out.markColor.isValid()) out.markColor = mark;
      // Elements inside a marked span stay marked, and other elements pass on the marking state of
      // their parent.
      walk(child.get(), out, inMark || mark.isValid());
    }
  }
}
}  // namespace

MarkedSnippet markedSnippet(const QString &html) {
  MarkedSnippet out;
  const html::Document doc = html::Document::parse(html);
  // Only the body is read; a document without one gives empty text and no marks.
  if (const html::Node *body = doc.body()) walk(body, out, false);
  // One flowing text: line breaks and tabs of the page's source read as blanks.
  for (QChar &c : out.text)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
  if (!out.markColor.isValid()) out.markColor = QColor(0xFFFED16A);
  return out;
}

void SearchResultModel::setRows(QList<SearchRow> rows) {
  // The cache is cleared and resized to one empty slot per row, so `snippet(row)` indexes it in
  // step with `rows_`.
  beginResetModel();
  rows_ = std::move(rows);
  parsed_.clear();
  parsed_.resize(static_cast<size_t>(rows_.size()));
  endResetModel();
}

int SearchResultModel::rowCount(const QModelIndex &parent) const {
  // The list is flat, so a valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SearchResultModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return rows_.at(index.row()).title;
  return {};
}

const MarkedSnippet &SearchResultModel::snippet(int row) const {
  auto &slot = parsed_[static_cast<size_t>(row)];
  // Each row is parsed the first time it is drawn and then kept until the next setRows. The row
  // must be within range.
  if (!slot) slot = std::make_unique<MarkedSnippet>(markedSnippet(rows_.at(row).snippetHtml));
  return *slot;
}

namespace {
// Lays `text` out in lines of `width`; at most `maxLines`, the last one cut
// with an ellipsis when the text goes on.
void layoutLines(QTextLayout &layout, double width, int maxLines) {
  layout.beginLayout();
  for (int i = 0; i < maxLines; ++i) {
    QTextLine line = layout.createLine();
    // createLine returns an invalid line once the text is used up, so short text makes fewer
    // lines.
    if (!line.isValid()) break;
    line.setLineWidth(width);
  }
  layout.endLayout();
}

QTextOption snippetOption(const QString &text) {
  QTextOption option;
  const bool rtl = text.isRightToLeft();
  option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  // AlignAbsolute keeps the right alignment of right-to-left text from being mirrored.
  option.setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return option;
}

// The marks that fall within the first `length` characters, cut there.
QList<QTextLayout::FormatRange> markFormats(const MarkedSnippet &s, int length) {
  QList<QTextLayout::FormatRange> ranges;
  for (const auto &[start, end] : s.marks) {
    if (start >= length) continue;
    QTextLayout::FormatRange r;
    r.start = start;
    // A mark that crosses `length` is cut there. For example, mark (5, 12) with length 8 gives
    // start 5, length 3; a mark starting at 8 or later is dropped.
    r.length = std::min(end, length) - start;
    r.format.setBackground(s.markColor);
    r.format.setFontWeight(QFont::Bold);
    ranges << r;
  }
  return ranges;
}
}  // namespace

DrawnSnippet fitSnippet(const MarkedSnippet &s, const QFont &font, double width, int maxLines) {
  // Text that is only blanks draws nothing.
  QString text = s.text.trimmed().isEmpty() ? QString() : s.text;
  const QTextOption option = snippetOption(text);
  QTextLayout probe(text, font);
  probe.setTextOption(option);
  probe.setFormats(markFormats(s, static_cast<int>(text.size())));
  probe.beginLayout();
  int lines = 0, secondStart = -1;
  while (true) {
    QTextLine line = probe.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // The whole text is laid out with no line limit so that the total is known. `secondStart`
    // records where line number `maxLines` begins (the second line when maxLines is 2).
    if (++lines == maxLines) secondStart = line.textStart();
  }
  probe.endLayout();
  // Text that fits in `maxLines` lines is drawn whole with all its marks.
  if (lines <= maxLines || secondStart < 0) return {text, markFormats(s, static_cast<int>(text.size()))};
  // Cut the last line to fit with an ellipsis after it; the text before the
  // cut keeps its places, so the marks stay on their words, and a mark of a
  // word cut off does not colour the ellipsis.
  QFont bold = font;
  bold.setWeight(QFont::Bold);
  // Bold metrics are used because marked words are bold and wider, so measuring in bold keeps the
  // last line from overflowing.
  const QFontMetricsF fm(bold);
  QString cut = fm.elidedText(text.mid(secondStart), Qt::ElideRight, width - fm.horizontalAdvance(QStringLiteral("…")));
  // The ellipsis of elidedText is removed here and added after `kept` is counted, so no mark range
  // can reach it.
  if (cut.endsWith(QChar(0x2026))) cut.chop(1);
  while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
  // For example, with maxLines 2 and text that would take 4 lines, the first line is kept whole
  // and the rest is cut to one line.
  text = text.left(secondStart) + cut;
  const int kept = static_cast<int>(text.size());
  return {text + QChar(0x2026), markFormats(s, kept)};
}

namespace {
void drawSnippet(QPainter *p, const QRectF &box, const MarkedSnippet &s, const QFont &font, const QColor &color,
                 int maxLines) {
  const DrawnSnippet fitted = fitSnippet(s, font, box.width(), maxLines);
  QTextLayout layout(fitted.text, font);
  layout.setTextOption(snippetOption(fitted.text));
  layout.setFormats(fitted.marks);
  layoutLines(layout, box.width(), maxLines);
  p->save();
  p->setPen(color);
  // The clip keeps any line taller than the box from painting into the next row.
  p->setClipRect(box);
  double y = box.top();
  for (int i = 0; i < layout.lineCount(); ++i) {
    QTextLine line = layout.lineAt(i);
    // Lines are stacked from the top of the box, each one below the last.
    line.setPosition(QPointF(0, y - box.top()));
    y += line.height();
  }
  layout.draw(p, box.topLeft());
  p->restore();
}
}  // namespace

void SearchResultDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
  const auto *model = qobject_cast<const SearchResultModel *>(index.model());
  if (!model) return;
  p->save();
  const QRect r = option.rect;
  // The hover tint is drawn first so that the title and snippet lie on top of it.
  if (option.state & QStyle::State_MouseOver) p->fillRect(r, QColor(0xFFF2FAF8));
  const QRectF inner = QRectF(r).adjusted(16, 8, -16, -8);
  const QFont titleFont = sans(14, true);
  const QFontMetricsF titleMetrics(titleFont);
  p->setFont(titleFont);
  p->setPen(QColor(0xDD000000));
  // Absolute: the painter would mirror a plain right alignment in a right-to-left view.
  const Qt::Alignment align = Qt::AlignAbsolute | (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  p->drawText(QRectF(inner.left(), inner.top(), inner.width(), titleMetrics.height()), align | Qt::AlignVCenter,
              model->rows().at(index.row()).title);
  const QFont body = reader_style::family(family_, 14);
  const QRectF snippetBox(inner.left(), inner.top() + titleMetrics.height() + 4, inner.width(),
                          inner.bottom() - (inner.top() + titleMetrics.height() + 4));
  drawSnippet(p, snippetBox, model->snippet(index.row()), body, QColor(0xDD000000), 2);
  if (index.row() + 1 < model->rowCount()) {
    p->setPen(QColor(0xFFE0E0E0));
    p->drawLine(QPointF(r.left(), r.bottom() + 0.5), QPointF(r.right(), r.bottom() + 0.5));
  }
  p->restore();
  // The keyboard ring is drawn after restore(), so it is not affected by the title and snippet pen
  // settings.
  if (list_keys::ringShown(qobject_cast<const QAbstractItemView *>(option.widget), index))
    list_keys::paintRing(p, QRectF(r));
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
  const QFontMetricsF title(sans(14, true));
  const QFontMetricsF body(reader_style::family(family_, 14));
  // Height = 8 top margin + title + 4 gap + two body lines + 10. It does not depend on the row,
  // which allows the list's uniform item sizes.
  return QSize(200, static_cast<int>(std::ceil(8 + title.height() + 4 + 2 * body.lineSpacing() + 10)));
}

// ---------------------------------------------------------------- search drawer

SearchDrawer::SearchDrawer(const QString &label, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("readerSearchDrawer"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 16, 0, 0);
  box->setSpacing(0);

  auto *row = new QHBoxLayout;
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(8);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("readerSearchField"));
  field_->setPlaceholderText(label);
  field_->setFont(sans(15));
  field_->setMinimumHeight(48);
  field_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid black; border-radius: 4px; padding: 0 8px; "
                                       "background: white; color: #DD000000; }"));
  // The close icon inside the field emits closeClicked, which clears `asked_` further down.
  QAction *close = field_->addAction(reader_icons::icon("close", QColor(0x8A000000), 16), QLineEdit::TrailingPosition);
  close->setObjectName(QStringLiteral("readerSearchClose"));
  connect(close, &QAction::triggered, this, &SearchDrawer::closeClicked);
  row->addWidget(field_, 1);
  search_ = new QToolButton(this);
  search_->setObjectName(QStringLiteral("readerSearchButton"));
  search_->setIcon(reader_icons::icon("search", reader_style::kBrand, 26));
  search_->setIconSize(QSize(26, 26));
  search_->setFixedSize(44, 44);
  search_->setAutoRaise(true);
  search_->setCursor(Qt::PointingHandCursor);
  row->addWidget(search_);
  box->addLayout(row);

  auto *counts = new QVBoxLayout;
  counts->setContentsMargins(16, 8, 16, 8);
  counts->setSpacing(2);
  hits_ = new QLabel(this);
  hits_->setObjectName(QStringLiteral("readerSearchHits"));
  pages_ = new QLabel(this);
  pages_->setObjectName(QStringLiteral("readerSearchPages"));
  // Both count lines stay hidden until setResults reports a positive number.
  for (QLabel *l : {hits_, pages_}) {
    l->setFont(sans(14));
    l->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    l->hide();
    counts->addWidget(l);
  }
  box->addLayout(counts);
  auto *divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
  box->addWidget(divider);

  body_ = new QStackedWidget(this);
  // Says nothing until a search has been asked for.
  empty_ = new QLabel;
  empty_->setObjectName(QStringLiteral("readerSearchEmpty"));
  empty_->setFont(sans(16));
  empty_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  empty_->setMargin(16);
  model_ = new SearchResultModel(this);
  delegate_ = new SearchResultDelegate(this);
  list_ = new QListView;
  list_->setObjectName(QStringLiteral("readerSearchResults"));
  list_->setModel(model_);
  list_->setItemDelegate(delegate_);
  list_->setUniformItemSizes(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  // Rows are not selected; a click emits resultClicked with the row number.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setCursor(Qt::PointingHandCursor);
  connect(list_, &QListView::clicked, this, [this](const QModelIndex &i) { Q_EMIT resultClicked(i.row()); });
  // Down from the field reaches the results, Up from the first goes back.
  list_keys::attach(list_, [this](const QModelIndex &i) { Q_EMIT resultClicked(i.row()); }, field_);
  // The field's key presses are filtered so that Down can jump into the results.
  field_->installEventFilter(this);
  body_->addWidget(empty_);
  body_->addWidget(list_);
  box->addWidget(body_, 1);

  connect(search_, &QToolButton::clicked, this, [this] {
    // Submitting an empty field does not count as a search, so the empty label then stays silent.
    asked_ = !field_->text().isEmpty();
    Q_EMIT searchClicked(field_->text());
  });
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    asked_ = !field_->text().isEmpty();
    Q_EMIT submitted(field_->text());
  });
  // textEdited fires only for the user's edits, so clearing the field from code does not emit
  // fieldEmptied.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) {
    if (!text.isEmpty()) return;
    asked_ = false;
    Q_EMIT fieldEmptied();
  });
  // Before the readers hear it: their cleared results show no verdict.
  connect(this, &SearchDrawer::closeClicked, this, [this] { asked_ = false; });
}

bool SearchDrawer::eventFilter(QObject *watched, QEvent *event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const auto *e = static_cast<QKeyEvent *>(event);
    // Down moves into the list only when the list is showing and has rows; the key is consumed
    // then.
    if (e->key() == Qt::Key_Down && !(e->modifiers() & ~Qt::KeypadModifier) && body_->currentWidget() == list_ &&
        model_->rowCount() > 0) {
      list_->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SearchDrawer::setResults(QList<SearchRow> rows, int hitCount, int pageCount) {
  // A count of 0 hides its line rather than showing ": 0".
  hits_->setVisible(hitCount > 0);
  hits_->setText(loc::t("found_items_count") + QStringLiteral(": ") + QString::number(hitCount));
  pages_->setVisible(pageCount > 0);
  pages_->setText(loc::t("found_pages_count") + QStringLiteral(": ") + QString::number(pageCount));
  const bool any = !rows.isEmpty();
  // The empty label's text is refreshed for the current `asked_`, so an empty list says "no
  // result" only after a real search.
  setSearched(asked_);
  model_->setRows(std::move(rows));
  body_->setCurrentWidget(any ? static_cast<QWidget *>(list_) : empty_);
}

void SearchDrawer::setSearched(bool searched) {
  asked_ = searched;
  empty_->setText(asked_ ? loc::t("no_result_found") : QString());
}

void SearchDrawer::setSnippetFamily(const QString &logical) {
  delegate_->setSnippetFamily(logical);
  // The list caches a single item size because of uniform item sizes, so a font change has to lay
  // the items out again.
  list_->doItemsLayout();
  list_->viewport()->update();
}

void SearchDrawer::clickClose() {
  // Triggering the action takes the same path as a user click, so `asked_` is cleared and
  // closeClicked is emitted.
  if (auto *close = field_->findChild<QAction *>(QStringLiteral("readerSearchClose"))) close->trigger();
}
