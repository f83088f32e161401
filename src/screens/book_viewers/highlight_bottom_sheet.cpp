/*
 * Shows a bottom sheet that turns a text selection into a stored highlight. The sheet holds the
 * quoted text, one colour dot per palette entry, a note field and a submit button, all in a scroll
 * area. Clicking a dot calls chooseColor, which stores the id and emits colorChosen; every dot
 * then re-checks itself against the chosen id. Submit corrects the selection offsets with the
 * page's <br> positions and inserts one highlight row. On success it closes the enclosing overlay
 * and then calls onSaved; on failure it warns and leaves the sheet, and the note, as they are.
 */
#include "screens/book_viewers/highlight_bottom_sheet.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/page_dialogs.h"
#include "screens/book_viewers/page_model.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "services/book_database.h"
#include "services/message_service.h"
#include "widgets/fit_scroll_area.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// One palette colour: a disc 36 pixels across with a 2-pixel ring, black
// when it is the chosen colour.
class ColorDot final : public QAbstractButton {
public:
  // The colour is looked up once from the palette id. The id is appended to the object name so
  // each dot can be found by name.
  ColorDot(const QString &id, QWidget *parent) : QAbstractButton(parent), color_(page::paletteColor(id)) {
    setObjectName(QStringLiteral("colorDot") + id);
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
    // The dot is checkable because its checked state is what draws the black ring in paintEvent.
    setCheckable(true);
    setAccessibleName(id);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(isChecked() ? QPen(Qt::black, 2) : Qt::NoPen);
    p.setBrush(color_);
    // The ellipse is inset by one pixel on each side so that the 2-pixel pen, which is centred on
    // the outline, stays inside the 36-pixel widget.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }

private:
  QColor color_;
};
}  // namespace

HighlightBottomSheet::HighlightBottomSheet(Inputs inputs, QWidget *parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("highlightSheet"));
  auto *content = new QWidget;
  auto *box = new QVBoxLayout(content);
  box->setContentsMargins(16, 16, 16, 0);
  box->setSpacing(0);

  auto *title = new QLabel(loc::t("highlighting") + QLatin1Char(':'), content);
  title->setFont(reader_style::sans(18, true));
  box->addWidget(title);
  box->addSpacing(10);

  auto *quote = new QLabel(inputs_.selectedText, content);
  quote->setObjectName(QStringLiteral("highlightSheetText"));
  // Plain text format keeps the selected text from being read as rich-text markup.
  quote->setTextFormat(Qt::PlainText);
  quote->setWordWrap(true);
  quote->setFont(reader_style::sans(14));
  quote->setMargin(12);
  quote->setStyleSheet(QStringLiteral("QLabel { background: #EEEEEE; border-radius: 8px; color: #000000; }"));
  box->addWidget(quote);
  box->addSpacing(10);

  auto *pick = new QLabel(loc::t("highlight_color_selection") + QLatin1Char(':'), content);
  pick->setFont(reader_style::sans(14));
  box->addWidget(pick);
  box->addSpacing(8);

  auto *dots = new QHBoxLayout;
  dots->setSpacing(8);
  for (const auto &entry : page::palette()) {
    const QString id = QString::fromLatin1(entry.id);
    auto *dot = new ColorDot(id, content);
    // color_ starts as "1", so the dot with id "1" starts checked.
    dot->setChecked(id == color_);
    connect(dot, &QAbstractButton::clicked, this, [this, id] { chooseColor(id); });
    // Every dot follows colorChosen, so a chooseColor call made from outside the sheet also moves
    // the ring. An id that is not in the palette leaves no dot checked.
    connect(this, &HighlightBottomSheet::colorChosen, dot, [dot, id](const QString &chosen) { dot->setChecked(id == chosen); });
    dots->addWidget(dot);
  }
  dots->addStretch(1);
  box->addLayout(dots);
  box->addSpacing(16);

  note_ = new QLineEdit(content);
  note_->setObjectName(QStringLiteral("highlightNoteField"));
  note_->setPlaceholderText(loc::t("note"));
  note_->setFont(reader_style::sans(14));
  note_->setMinimumHeight(48);
  note_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid black; border-radius: 4px; padding: 0 12px; "
                                      "background: white; color: black; }"));
  box->addWidget(note_);
  box->addSpacing(16);

  submit_ = new QPushButton(loc::t("submit_highlight"), content);
  submit_->setObjectName(QStringLiteral("highlightSubmit"));
  submit_->setFont(reader_style::sans(14, true));
  submit_->setMinimumHeight(44);
  submit_->setCursor(Qt::PointingHandCursor);
  // Dark brown on the light sand of the button: white there could not be read.
  submit_->setStyleSheet(QStringLiteral("QPushButton { color: #4E342E; background: #E9D0B7; border: none; border-radius: 20px; "
                                        "padding: 0 24px; } QPushButton:disabled { color: #A1887F; }"));
  // The returned task is not kept. submit runs up to its first co_await and resumes when the
  // insert finishes.
  connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
  box->addWidget(submit_);
  box->addSpacing(16);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new FitScrollArea(content, this));
}

// Returns null, without creating a sheet, when context has no overlay. The sheet may take the full
// height and has square corners, and the note field gets focus once the sheet is shown.
OverlayHandle *HighlightBottomSheet::show(QWidget *context, Inputs inputs) {
  Overlay *overlay = Overlay::of(context);
  if (!overlay) return nullptr;
  SheetOptions o;
  o.maxHeightFraction = 1.0;
  o.radius = 0;
  auto *sheet = new HighlightBottomSheet(std::move(inputs));
  OverlayHandle *h = overlay->showBottomSheet(sheet, o);
  sheet->note_->setFocus();
  return h;
}

void HighlightBottomSheet::chooseColor(const QString &id) {
  color_ = id;
  Q_EMIT colorChosen(id);
}

std::pair<int, int> HighlightBottomSheet::storedOffsets() const {
  // The <br> positions are computed once from the page HTML, and both ends are corrected against
  // that same list.
  const QList<int> brs = page::brPositions(inputs_.pageHtml);
  return {page::brCorrection(brs, inputs_.start), page::brCorrection(brs, inputs_.end)};
}

QCoro::Task<> HighlightBottomSheet::submit() {
  // storing_ stops a second insert, for example from a double click, while one is still running;
  // the button is disabled as well.
  if (storing_) co_return;
  QPointer self(this);
  BookDatabase *db = inputs_.db;
  // Without a database nothing is stored, and the button stays enabled.
  if (!db) co_return;
  storing_ = true;
  submit_->setEnabled(false);
  const auto [start, end] = storedOffsets();
  HighlightRangeArgs args;
  args.bookID = inputs_.documentId;
  args.color = color_;
  args.endIndex = end;
  args.highlightText = inputs_.selectedText;
  args.note = note_->text();
  args.pageNumber = inputs_.pageNumber;
  args.startIndex = start;
  auto task = db->insertHighlightRange(args);
  const DbResult<void> stored = co_await std::move(task);
  // The sheet may be destroyed while the insert runs, so the QPointer is checked before any member
  // is touched.
  if (!self) co_return;
  storing_ = false;
  submit_->setEnabled(true);
  if (!stored.ok()) {
    // Nothing was stored: say so and keep what the reader wrote.
    qWarning() << "highlight not stored:" << stored.error();
    MessageService::errorMsg(this, loc::t("an_error_occurred"));
    co_return;
  }
  // onSaved is copied first so that it survives if closing the overlay destroys the sheet, and
  // inputs_ with it.
  const auto onSaved = inputs_.onSaved;
  // If the sheet is not inside an overlay handle, nothing is closed, but onSaved still runs.
  if (OverlayHandle *h = OverlayHandle::containing(this)) h->close();
  if (onSaved) onSaved();
}
