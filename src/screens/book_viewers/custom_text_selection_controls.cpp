/*
 * Runs the floating toolbar for a text selection in the reader. showToolbar takes the selection's
 * text and corrected offsets from the PageTextView and places a dark card in the owner's window.
 * The card's buttons open a search menu or the highlight sheet, copy the selection with the page's
 * footnotes, or share a quotation card, handing the results to the callbacks, database and
 * document in Inputs. The card and the menu are held by guarded pointers, and each new show, each
 * hide and each finished action removes them. The quotation sharer is a single process-wide
 * function that setQuotationSharer replaces.
 */
#include "screens/book_viewers/custom_text_selection_controls.h"

#include "core/localization.h"
#include "screens/book_viewers/highlight_bottom_sheet.h"
#include "screens/book_viewers/page_dialogs.h"
#include "screens/book_viewers/page_text_view.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "screens/book_viewers/reader_icons.h"
#include "services/book_database.h"
#include "widgets/dynamic_image_generator_text.h"
#include "widgets/rounded_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Placement uses these assumed toolbar sizes, not the card's real ones: a 300 by 85 box kept kEdge
// pixels from the window's edges and lifted kLift pixels above the anchor.
constexpr int kAssumedWidth = 300;   // the placement rule's toolbar size
constexpr int kAssumedHeight = 85;
constexpr int kEdge = 8;
constexpr int kLift = 95;

// A flat 48-pixel square with a white 24-pixel icon; with NoFocus, a click on it does not take the
// keyboard focus.
QToolButton *toolButton(const char *icon, const QString &tip, const QString &name, QWidget *parent) {
  auto *b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(reader_icons::icon(icon, Qt::white, 24));
  b->setIconSize(QSize(24, 24));
  b->setFixedSize(48, 48);
  b->setAutoRaise(true);
  b->setToolTip(tip);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                  "QToolButton:hover { background: rgba(255, 255, 255, 30); border-radius: 24px; }"));
  return b;
}

// The note strip under the buttons: a line along its top and "note ...".
class NoteStrip final : public QWidget {
public:
  explicit NoteStrip(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("toolbarNote"));
    setFixedSize(150, 36);
    setCursor(Qt::PointingHandCursor);
  }
  std::function<void()> onTap;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), QColor(0xFF616161));
    p.setPen(Qt::white);
    p.setFont(reader_style::sans(14));
    p.drawText(rect().adjusted(0, 1, 0, 0), Qt::AlignCenter, loc::t("note") + QStringLiteral(" ..."));
  }
  void mouseReleaseEvent(QMouseEvent *e) override {
    // A tap counts only when the left button is released over the strip and a handler is set.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
  }
};

// The dark card of the toolbar, kept above the page in its window.
class ToolbarCard final : public RoundedPanel {
public:
  explicit ToolbarCard(QWidget *window) : RoundedPanel(QColor(0xFF424242), 8, window) {
    setObjectName(QStringLiteral("selectionToolbar"));
    // The panel paints itself, so the styled background is turned off.
    setAttribute(Qt::WA_StyledBackground, false);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
  }

protected:
  // Accepted presses stop here and do not pass on to the window behind the card.
  void mousePressEvent(QMouseEvent *e) override { e->accept(); }
};

// A field counts as text when it is set, not null, convertible to QString and not a map, so a
// nested object fails.
bool hasText(const QVariant &v) { return v.isValid() && !v.isNull() && v.canConvert<QString>() && v.typeId() != QMetaType::QVariantMap; }

CustomTextSelectionControls::QuotationSharer &sharer() {
  // One sharer for the whole process; it is empty until setQuotationSharer is called, and
  // shareQuotation falls back to shareCard while it is empty.
  static CustomTextSelectionControls::QuotationSharer s;
  return s;
}

// The quotation card, shown in the share panel; it returns when the panel closes.
QCoro::Task<> shareCard(QWidget *context, QuotationCard card) {
  // card is taken by value, so its texts stay in the coroutine frame for the whole await.
  auto task = DynamicImageGeneratorText().generateAndShareImage(context, card.cover, card.title, card.producer,
                                                                card.publisher, card.webId, card.quotation, card.page);
  co_await std::move(task);
}
}  // namespace

CustomTextSelectionControls::CustomTextSelectionControls(Inputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs)) {}

CustomTextSelectionControls::~CustomTextSelectionControls() {
  // The card lives in the window, not in the reader: hidden now, so a reader
  // that closes with a selection leaves no toolbar (or its shadow) behind.
  hideToolbar();
  if (menu_) menu_->deleteLater();
}

void CustomTextSelectionControls::setQuotationSharer(QuotationSharer s) { sharer() = std::move(s); }

QPoint CustomTextSelectionControls::toolbarPosition(QPoint anchor, QSize window) {
  int x = anchor.x();
  // The anchor point is clamped so that the assumed 300 by 85 box stays 8 pixels inside the
  // window. For example, anchor (700, 60) in an 800 by 600 window: 700 + 300 + 8 > 800 gives x =
  // 492, and 60 − 95 = −35 rises to y = 8. For x the left rule is applied last and wins in a
  // narrow window; for y the bottom rule is applied last and wins.
  if (x + kAssumedWidth + kEdge > window.width()) x = window.width() - kAssumedWidth - kEdge;
  if (x < kEdge) x = kEdge;
  int y = anchor.y() - kLift;
  if (y < kEdge) y = kEdge;
  if (y + kAssumedHeight + kEdge > window.height()) y = window.height() - kAssumedHeight - kEdge;
  return {x, y};
}

QMenu *CustomTextSelectionControls::searchMenu() const { return menu_; }

// Counts only a visible card, so a hidden card waiting to be deleted reads as no toolbar.
QWidget *CustomTextSelectionControls::toolbar() const { return toolbar_ && toolbar_->isVisible() ? toolbar_.data() : nullptr; }

void CustomTextSelectionControls::showToolbar(const QRect &textRegion, const QPoint &midpoint, PageTextView *owner) {
  // Without an owner that has a page, nothing happens, and any toolbar already shown stays as it
  // is.
  if (!owner || !owner->page()) return;
  hideToolbar();
  owner_ = owner;
  // Everything is taken afresh from the selection as it is now.
  const QString &base = owner->page()->model().selectionText();
  // The offsets are clamped to the text, with the end kept at or after the start: start 12 and end
  // 5 in a 40-character text give an empty selection at 12.
  const int s = std::clamp(owner->selectionStart(), 0, static_cast<int>(base.size()));
  const int e = std::clamp(owner->selectionEnd(), s, static_cast<int>(base.size()));
  selectedText_ = base.mid(s, e - s);
  shownText_ = owner->selectedShownText();
  // The highlight sheet gets newlineCorrection's values for s and e, while selectedText_ is cut
  // with the raw ones.
  correctedStart_ = page::newlineCorrection(base, s);
  correctedEnd_ = page::newlineCorrection(base, e);
  // singleWord_ decides whether the search menu gets its two extra entries.
  singleWord_ = page::isSingleWord(shownText_);

  QWidget *window = owner->window();
  auto *card = new ToolbarCard(window);
  auto *column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto *row = new QHBoxLayout;
  row->setSpacing(0);
  row->setContentsMargins(0, 0, 0, 0);
  auto *search = toolButton("search", loc::t("search"), QStringLiteral("toolbarSearch"), card);
  auto *highlight = toolButton("edit", loc::t("highlight"), QStringLiteral("toolbarHighlight"), card);
  auto *copy = toolButton("copy", loc::t("copy"), QStringLiteral("toolbarCopy"), card);
  auto *share = toolButton("share", loc::t("sharing"), QStringLiteral("toolbarShare"), card);
  for (QToolButton *b : {search, highlight, copy, share}) row->addWidget(b);
  column->addLayout(row);
  auto *strip = new NoteStrip(card);
  column->addWidget(strip, 0, Qt::AlignHCenter);
  connect(search, &QToolButton::clicked, this, &CustomTextSelectionControls::openSearchMenu);
  connect(highlight, &QToolButton::clicked, this, &CustomTextSelectionControls::openHighlightSheet);
  connect(copy, &QToolButton::clicked, this, [this] { copyWithFootnotes(); });
  connect(share, &QToolButton::clicked, this, [this] { shareQuotation(); });
  strip->onTap = [this] { openHighlightSheet(); };

  card->adjustSize();
  // adjustSize gives the card its layout size before it is shown, but the placement still works
  // with the assumed size against the window's size.
  card->move(toolbarPosition(textRegion.topLeft() + midpoint, window->size()));
  card->show();
  card->raise();
  toolbar_ = card;
}

void CustomTextSelectionControls::hideToolbar() {
  // Closing the menu deletes it, since it deletes itself on close. The card is hidden at once and
  // deleted from the event loop, because this can run from one of the card's own button clicks.
  if (menu_) menu_->close();
  if (toolbar_) {
    toolbar_->hide();
    toolbar_->deleteLater();
  }
  toolbar_ = nullptr;
}

QStringList CustomTextSelectionControls::searchEntries() const {
  // runSearch receives the index of the chosen entry, so these entries and its list of callbacks
  // must stay in the same order.
  QStringList out{loc::t("search_the_book"), loc::t("search_on_google")};
  if (singleWord_) out << loc::t("search_in_islamic_reform") << loc::t("searching_in_dictionaries_and_thesauruses");
  return out;
}

void CustomTextSelectionControls::openSearchMenu() {
  // Needs a live card. Any earlier menu is deleted, and the new one pops up under the search
  // button, or at the card's corner if the button is not found.
  if (!toolbar_) return;
  if (menu_) menu_->deleteLater();
  auto *menu = new QMenu(toolbar_);
  menu->setObjectName(QStringLiteral("toolbarSearchMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setFont(reader_style::sans(14));
  menu->setStyleSheet(QStringLiteral("QMenu { background: white; border: none; padding: 8px 0; }"
                                     "QMenu::item { color: rgba(0, 0, 0, 221); min-height: 48px; padding: 0 24px; }"
                                     "QMenu::item:selected { background: #EEEEEE; }"));
  const QStringList entries = searchEntries();
  for (int i = 0; i < entries.size(); ++i) {
    QAction *a = menu->addAction(entries.at(i));
    connect(a, &QAction::triggered, this, [this, i] { runSearch(i); });
  }
  menu_ = menu;
  QWidget *button = toolbar_->findChild<QWidget *>(QStringLiteral("toolbarSearch"));
  menu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : toolbar_->mapToGlobal(QPoint(0, 0)));
}

void CustomTextSelectionControls::runSearch(int entry) {
  // Choosing an entry only hands the text on; the toolbar stays.
  const std::function<void(const QString &)> *callbacks[] = {&inputs_.onSearchInBook, &inputs_.onSearchOnline,
                                                             &inputs_.onThesaurus, &inputs_.onDictionary};
  // An index outside 0 to 3 does nothing, and neither does an empty callback.
  if (entry < 0 || entry >= 4) return;
  if (*callbacks[entry]) (*callbacks[entry])(shownText_);
}

void CustomTextSelectionControls::openHighlightSheet() {
  // Works only while the owner exists. The toolbar is hidden first, and the sheet gets the
  // corrected offsets together with the raw selected text.
  QWidget *context = owner_ ? owner_->window() : nullptr;
  if (!context) return;
  hideToolbar();
  HighlightBottomSheet::Inputs in;
  in.documentId = inputs_.documentId;
  in.pageHtml = inputs_.pageHtml;
  in.pageNumber = inputs_.pageNumber;
  in.start = correctedStart_;
  in.end = correctedEnd_;
  in.selectedText = selectedText_;
  in.db = inputs_.db;
  QPointer<CustomTextSelectionControls> self(this);
  // The guarded pointer covers a save that comes after these controls are gone; the toolbar is
  // hidden again after the callback runs.
  in.onSaved = [self] {
    if (!self) return;
    if (self->inputs_.onHighlightSaved) self->inputs_.onHighlightSaved();
    self->hideToolbar();
  };
  HighlightBottomSheet::show(context, std::move(in));
}

QCoro::Task<> CustomTextSelectionControls::copyWithFootnotes() {
  QPointer self(this);
  BookDatabase *db = inputs_.db;
  // Needs a database and an owner. The text is taken before the await, so a new selection made
  // meanwhile does not change what is copied.
  if (!db || !owner_) co_return;
  const QString selected = shownText_;
  auto task = db->getExtraTextRows(inputs_.bookId, inputs_.pageNumber);
  const DbResult<QList<DbRow>> rows = co_await std::move(task);
  if (!self) co_return;
  if (!rows.ok()) {
    // Nothing copied; the toolbar stays.
    qWarning() << "copy: footnotes of page" << inputs_.pageNumber << ":" << rows.error();
    co_return;
  }
  // By footnote number, rising; a row without a number is equal to any
  // other. An insertion sort stays well-defined with such a comparison.
  QList<DbRow> sorted = rows.value();
  // Returns false for a value that does not convert. A null value sets 0 but also returns false,
  // since ok stays false.
  auto number = [](const DbRow &r, qint64 *out) {
    const QVariant v = r.value(QStringLiteral("pavaragh_number"));
    bool ok = false;
    *out = v.isNull() ? 0 : v.toLongLong(&ok);
    return ok;
  };
  // An insertion sort: row j moves left while both rows have numbers and the left one is greater,
  // so 3, 1, 2 becomes 1, 2, 3. A row without a number stops the move, so 3, (none), 1 stays as it
  // is.
  for (int i = 1; i < sorted.size(); ++i) {
    for (int j = i; j > 0; --j) {
      qint64 a = 0, b = 0;
      if (!number(sorted.at(j - 1), &a) || !number(sorted.at(j), &b) || a <= b) break;
      sorted.swapItemsAt(j - 1, j);
    }
  }
  QString notes;
  // The footnote titles go one per line, trimmed at both ends; with none, only the selection is
  // copied, otherwise a blank line separates the selection from the notes.
  for (const DbRow &r : sorted) notes += r.value(QStringLiteral("title")).toString() + QLatin1Char('\n');
  notes = notes.trimmed();
  const QString copied = notes.isEmpty() ? selected : selected + QStringLiteral("\n\n") + notes;
  QApplication::clipboard()->setText(copied);
  // The notice is shown only if owner_ is still set after the await.
  if (owner_) page_dialogs::plainNotice(owner_, loc::t("copied_to_clipboard"));
  hideToolbar();
}

QString CustomTextSelectionControls::shownPage() const {
  // Pages show one higher when chapters are counted: pageNumber 4 shows as 5.
  return QString::number(inputs_.countsChapters ? inputs_.pageNumber + 1 : inputs_.pageNumber);
}

QCoro::Task<> CustomTextSelectionControls::shareQuotation() {
  QPointer self(this);
  const QVariantMap &doc = inputs_.document;
  const QVariantMap producer = doc.value(QStringLiteral("producer")).toMap();
  const QVariantMap publisher = doc.value(QStringLiteral("publisher")).toMap();
  // The five texts the card needs: cover image, title, producer's title, publisher's title and web
  // id.
  const QVariant fields[] = {doc.value(QStringLiteral("image")), doc.value(QStringLiteral("title")),
                             producer.value(QStringLiteral("title")), publisher.value(QStringLiteral("title")),
                             doc.value(QStringLiteral("web_id"))};
  for (const QVariant &f : fields) {
    // A record without one of the card's texts (the offline list's) shares nothing.
    if (!hasText(f)) co_return;
  }
  QWidget *context = owner_ ? owner_->window() : nullptr;
  if (!context) co_return;
  QuotationCard card{fields[0].toString(), fields[1].toString(), fields[2].toString(), fields[3].toString(),
                     fields[4].toString(), shownText_,          shownPage()};
  // The sharer that was set, if any, else shareCard.
  QuotationSharer share = sharer() ? sharer() : QuotationSharer(&shareCard);
  auto task = share(context, std::move(card));
  co_await std::move(task);
  // The toolbar is hidden only if these controls still exist once the share panel closes.
  if (!self) co_return;
  hideToolbar();
}
