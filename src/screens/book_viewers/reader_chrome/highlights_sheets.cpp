/*
 * Builds the two highlights sheets: a list sheet that wraps a HighlightsListView under a title,
 * and an edit sheet for one row's note and colour. The text reader's list also has an empty-state
 * label, and setRows switches between that label and the view. The edit sheet holds one note
 * field: a growing multi-line field for the text reader, or a single-line field for the EPUB
 * reader. Its colour circles come from page::palette(), and chosen_ links each circle's click to
 * the ring drawn by ringChosen. The save button emits saveClicked unless setSaving has marked a
 * save as running.
 */
#include "screens/book_viewers/reader_chrome/highlights_sheets.h"

#include "core/localization.h"
#include "screens/book_viewers/page_model.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace {
// Fields show only an underline, which thickens and takes the brand colour on focus.
const QString kFieldStyle = QStringLiteral(
    "QPlainTextEdit, QLineEdit { border: none; border-bottom: 1px solid #8A000000; background: transparent; "
    "color: #DD000000; padding: 4px 0; } QPlainTextEdit:focus, QLineEdit:focus { border-bottom: 2px solid #009883; }");
const QString kButtonStyle = QStringLiteral(
    "QPushButton { color: white; background: #009883; border: none; border-radius: 4px; padding: 0 20px; } "
    "QPushButton:hover { background: #00806F; } QPushButton:disabled { background: #9E9E9E; }");

// A copy of the widget's font at a pixel size; without bold the weight is left as it is.
QFont fontOf(const QWidget *w, int px, bool bold) {
  QFont f = w->font();
  f.setPixelSize(px);
  if (bold) f.setWeight(QFont::Bold);
  return f;
}

// Plain text, so a caption is never read as rich text; the label has no parent until a layout
// takes it.
QLabel *caption(const QString &text, const QFont &font) {
  auto *label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: #8A000000;"));
  return label;
}

// A note field of any number of lines that grows with its text, up to a
// few lines, then scrolls.
class GrowingNoteField final : public QPlainTextEdit {
public:
  // Tab moves focus instead of typing a tab, and with no horizontal scroll bar long lines wrap;
  // every text change refits the height.
  GrowingNoteField() {
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { fit(); });
    alignLines();
  }
  // Lines start at the reading direction's side, as the window's do.
  void alignLines() {
    QTextOption option = document()->defaultTextOption();
    // AlignAbsolute keeps left and right literal, so the direction check alone decides the side.
    option.setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
    document()->setDefaultTextOption(option);
  }
  void fit() {
    // For a plain text edit the document's height counts laid-out lines; clamped to 1..6, so a
    // nine-line note is six lines tall and scrolls. With line spacing 20, document margin 4 and no
    // contents margins, three lines give 60 + 8 + 0 + 8 = 76 px.
    const int lines = std::clamp(static_cast<int>(document()->size().height()), 1, 6);
    const QMargins m = contentsMargins();
    setFixedHeight(lines * fontMetrics().lineSpacing() + static_cast<int>(2 * document()->documentMargin()) +
                   m.top() + m.bottom() + 8);
  }

protected:
  // A new width rewraps the text, which can change the line count.
  void resizeEvent(QResizeEvent *e) override {
    QPlainTextEdit::resizeEvent(e);
    fit();
  }
  // Keeps the alignment in step when the direction changes after construction.
  void changeEvent(QEvent *e) override {
    QPlainTextEdit::changeEvent(e);
    if (e->type() == QEvent::LayoutDirectionChange) alignLines();
  }
};
}  // namespace

namespace highlights_list {
double listHeightFraction(HighlightsListKind kind) {
  // The text reader's list takes 80 % of the window; the EPUB reader's the
  // toolkit's standard sheet height.
  return kind == HighlightsListKind::TextReader ? 0.8 : 9.0 / 16.0;
}
// The edit sheet takes 60 % of the window in the text reader and half of it in the EPUB reader.
double editHeightFraction(HighlightsListKind kind) { return kind == HighlightsListKind::TextReader ? 0.6 : 0.5; }

// The sheet is built with no parent, so whoever places it must give it one.
HighlightsListSheet *buildHighlightsList(HighlightsListKind kind, QList<HighlightRow> rows) {
  return new HighlightsListSheet(kind, std::move(rows));
}
}  // namespace highlights_list

// ---------------------------------------------------------------- list sheet

HighlightsListSheet::HighlightsListSheet(HighlightsListKind kind, QList<HighlightRow> rows, QWidget *parent)
    : QWidget(parent), kind_(kind) {
  setObjectName(QStringLiteral("highlightsListSheet"));
  auto *column = new QVBoxLayout(this);
  column->setSpacing(0);
  // The view is made before either branch so both layouts add it last with stretch 1.
  view_ = new HighlightsListView(kind, this);
  if (kind == HighlightsListKind::TextReader) {
    column->setContentsMargins(16, 16, 16, 16);
    auto *title = new QLabel(loc::t("highlights"), this);
    title->setObjectName(QStringLiteral("highlightsTitle"));
    title->setFont(reader_style::sans(20, true));
    column->addWidget(title);
    column->addSpacing(16);
    // Only the text reader makes this label; setRows decides from its presence whether to toggle
    // anything.
    empty_ = new QLabel(loc::t("no_highlight"), this);
    empty_->setObjectName(QStringLiteral("noHighlight"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setFont(reader_style::sans(16));
    column->addWidget(empty_, 1);
  } else {
    // No side margins, so the divider spans the sheet's full width; the title carries its own 16
    // px insets instead.
    column->setContentsMargins(0, 16, 0, 0);
    auto *title = new QLabel(loc::t("highlights"), this);
    title->setObjectName(QStringLiteral("highlightsTitle"));
    title->setFont(fontOf(this, 18, true));
    title->setContentsMargins(16, 0, 16, 8);
    column->addWidget(title);
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("highlightsDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #1F000000;"));
    column->addWidget(divider);
  }
  column->addWidget(view_, 1);
  setRows(std::move(rows));
}

void HighlightsListSheet::setRows(QList<HighlightRow> rows) {
  // Emptiness is read before the rows are moved away.
  const bool none = rows.isEmpty();
  view_->setRows(std::move(rows));
  // The EPUB sheet keeps the view and title shown even with no rows.
  if (!empty_) return;
  // The text reader says there is nothing; its title goes with the list.
  empty_->setVisible(none);
  view_->setVisible(!none);
  // The title is not kept as a member, so it is found again by its object name.
  if (QWidget *title = findChild<QWidget *>(QStringLiteral("highlightsTitle"))) title->setVisible(!none);
}

// ---------------------------------------------------------------- colour circle

HighlightColorCircle::HighlightColorCircle(QString id, QString colorText, int diameter, QWidget *parent)
    : QAbstractButton(parent), id_(std::move(id)), colorText_(std::move(colorText)), diameter_(diameter) {
  // Each circle's object name ends in its palette id.
  setObjectName(QStringLiteral("highlightColor") + id_);
  setAccessibleName(colorText_);
  // Checkable so the checked state can carry the ring; only ringChosen sets it.
  setCheckable(true);
  setFixedSize(diameter, diameter);
  setCursor(Qt::PointingHandCursor);
}

void HighlightColorCircle::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen is always 2 px wide, transparent when unchecked, so choosing a circle never changes
  // its drawn size.
  p.setPen(QPen(isChecked() ? QColor(Qt::black) : QColor(Qt::transparent), 2));
  p.setBrush(highlights_list::parseColor_(colorText_));
  // Inset by 1 px so half of the 2 px ring is not clipped at the widget's edge.
  p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// ---------------------------------------------------------------- edit sheet

HighlightEditSheet::HighlightEditSheet(HighlightsListKind kind, const HighlightRow &row, QWidget *parent)
    : QWidget(parent), kind_(kind), row_(row) {
  setObjectName(QStringLiteral("highlightEditSheet"));
  const bool text = kind == HighlightsListKind::TextReader;
  // A null colour falls back to "1" (text reader) or page::kDefaultColor (EPUB); an empty but
  // non-null colour is kept as it is.
  chosen_ = !row.color.isNull() ? row.color : (text ? QStringLiteral("1") : QString::fromLatin1(page::kDefaultColor));

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  auto *title = new QLabel(loc::t("edit_highlight"), this);
  title->setObjectName(QStringLiteral("editHighlightTitle"));
  title->setFont(text ? reader_style::sans(18, true) : fontOf(this, 16, true));
  column->addWidget(title);
  // The field's label sits inside the field's own top padding.
  column->addSpacing(text ? 12 : 8);

  const QFont fieldFont = text ? reader_style::sans(16) : fontOf(this, 16, false);
  column->addWidget(caption(loc::t("note"), fontOf(this, 12, false)));
  // Exactly one of noteArea_ and noteLine_ is set, and field(), fieldText() and setFieldText()
  // depend on that.
  if (text) {
    auto *area = new GrowingNoteField;
    area->setFont(fieldFont);
    area->setStyleSheet(kFieldStyle);
    area->setPlainText(row.note);
    noteArea_ = area;
    area->fit();
  } else {
    noteLine_ = new QLineEdit;
    noteLine_->setFont(fieldFont);
    noteLine_->setStyleSheet(kFieldStyle);
    noteLine_->setText(row.note);
    // Puts the cursor at the start so a long note shows its beginning rather than its end.
    noteLine_->setCursorPosition(0);
  }
  field()->setObjectName(QStringLiteral("highlightNoteEdit"));
  // Taken from the field after it is filled, so any change the field made while showing the note
  // is part of the baseline noteToStore compares against.
  shownNote_ = fieldText();
  column->addWidget(field());
  column->addSpacing(12);

  auto *circles = new QHBoxLayout;
  circles->setContentsMargins(0, 0, 0, 0);
  circles->setSpacing(0);
  for (const page::PaletteEntry &e : page::palette()) {
    // Circles are 36 px in the text reader and 30 px in the EPUB reader.
    HighlightColorCircle *c = colorCircle_(QString::fromLatin1(e.id), QString::fromLatin1(e.color), text ? 36 : 30);
    // Text reader: 8 at the right of each; EPUB reader: 4 on both sides.
    auto *slot = new QWidget(this);
    auto *pad = new QHBoxLayout(slot);
    pad->setContentsMargins(text ? 0 : 4, 0, text ? 8 : 4, 0);
    pad->addWidget(c);
    circles->addWidget(slot);
  }
  // The stretch keeps the circles packed at the start side.
  circles->addStretch(1);
  column->addLayout(circles);
  column->addSpacing(16);

  save_ = new QPushButton(loc::t("save_changes"), this);
  save_->setObjectName(QStringLiteral("highlightSaveButton"));
  save_->setFont(text ? reader_style::sans(14, true) : fontOf(this, 14, true));
  save_->setMinimumHeight(40);
  save_->setCursor(Qt::PointingHandCursor);
  save_->setStyleSheet(kButtonStyle);
  // A click during a save is ignored even if the button was enabled again some other way.
  connect(save_, &QPushButton::clicked, this, [this] {
    if (!saving_) Q_EMIT saveClicked();
  });
  auto *buttonRow = new QHBoxLayout;
  buttonRow->addWidget(save_);
  buttonRow->addStretch(1);
  column->addLayout(buttonRow);
  column->addStretch(1);
  // Rings the starting colour once every circle exists.
  ringChosen();
}

HighlightColorCircle *HighlightEditSheet::colorCircle_(const QString &id, const QString &colorText, int diameter) {
  auto *circle = new HighlightColorCircle(id, colorText, diameter);
  // The id is captured by value, so each circle chooses its own palette entry.
  connect(circle, &QAbstractButton::clicked, this, [this, id] { chooseColor(id); });
  circles_ << circle;
  return circle;
}

void HighlightEditSheet::chooseColor(const QString &id) {
  // Any id is taken as it is; if no circle matches, none is ringed.
  chosen_ = id;
  ringChosen();
}

void HighlightEditSheet::ringChosen() {
  for (HighlightColorCircle *c : circles_) {
    // The text reader rings by id only; the EPUB reader also by colour text.
    const bool ringed = c->id() == chosen_ || (kind_ == HighlightsListKind::EpubReader &&
                                               c->colorText().compare(chosen_, Qt::CaseInsensitive) == 0);
    c->setChecked(ringed);
    c->update();
  }
}

QWidget *HighlightEditSheet::field() const {
  return noteArea_ ? static_cast<QWidget *>(noteArea_) : static_cast<QWidget *>(noteLine_);
}

QString HighlightEditSheet::fieldText() const { return noteArea_ ? noteArea_->toPlainText() : noteLine_->text(); }

void HighlightEditSheet::setFieldText(const QString &text) {
  if (noteArea_)
    noteArea_->setPlainText(text);
  else
    noteLine_->setText(text);
}

QString HighlightEditSheet::noteToStore() const {
  // A field may change a note it only showed (line ends, separators): an
  // untouched field gives back the note as stored.
  const QString now = fieldText();
  // An untouched field returns the stored note, with null turned into an empty string. A null note
  // shown as "" therefore comes back as "", never as null.
  if (now == shownNote_) return row_.note.isNull() ? QString(QLatin1String("")) : row_.note;
  return now;
}

void HighlightEditSheet::setSaving(bool saving) {
  // Disabling the button blocks clicks; the saving_ check in the click handler covers the same
  // case.
  saving_ = saving;
  save_->setEnabled(!saving);
}
