/*
 * Builds the reader chrome's small panels: a go-to-page box, a bookmarks list and a settings
 * sheet. parseGoToNumber turns the box's typed text into an int or nothing. GoToBox only emits the
 * raw text it holds. BookmarksSheet emits the stored position of the row tapped. SettingsSheet
 * keeps its own copy of ReaderSettings. Each control changes that copy through the bounded step
 * functions, redraws every control from it and emits the whole copy. Its constructor must create
 * every control before its closing redraw, which reads all of them.
 */
#include "screens/book_viewers/reader_chrome/reader_panels.h"

#include "core/localization.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "screens/book_viewers/reader_icons.h"
#include "utils/utils.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

using reader_style::kBrand;
using reader_style::sans;

// ---------------------------------------------------------------- go-to box

std::optional<int> parseGoToNumber(const QString &text) {
  // Digits as a Persian or Arabic keyboard types them count as well.
  const QString t = Utils::asciiDigits(text);
  // Empty input has no number. Any other character after the conversion rejects the whole text.
  if (t.isEmpty()) return std::nullopt;
  QString ascii;
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar c = t.at(i);
    // A sign counts only as the first character: "-3" gives -3, while "3-" and "+-3" are rejected.
    if (i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'))) {
      ascii += c;
    } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      ascii += c;
    } else {
      return std::nullopt;
    }
  }
  bool ok = false;
  const qlonglong n = ascii.toLongLong(&ok);
  // A lone "+" fails toLongLong. "3000000000" parses as a qlonglong but is above the int maximum,
  // so it yields nothing rather than a wrapped value.
  if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(n);
}

GoToBox::GoToBox(bool enterSubmits, QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("readerGoToBox"));
  // The paint below draws only the card, so this effect supplies its shadow.
  auto *shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(14);
  shadow->setOffset(0, 2);
  shadow->setColor(QColor(0, 0, 0, 90));
  setGraphicsEffect(shadow);

  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(10, 10, 10, 10);
  box->setSpacing(0);
  title_ = new QLabel(loc::t("jump_to_page"), this);
  title_->setObjectName(QStringLiteral("readerGoToTitle"));
  title_->setFont(sans(14));
  box->addWidget(title_);
  box->addSpacing(8);

  auto *row = new QHBoxLayout;
  row->setSpacing(0);
  go_ = new QPushButton(loc::t("go_to"), this);
  go_->setObjectName(QStringLiteral("readerGoToButton"));
  go_->setCursor(Qt::PointingHandCursor);
  go_->setFont(sans(14));
  // The 82 here is repeated in the width sum below; change both together.
  go_->setFixedSize(82, 35);
  styleGoButton();
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("readerGoToField"));
  field_->setFixedHeight(35);
  field_->setPlaceholderText(loc::t("page"));
  field_->setInputMethodHints(Qt::ImhDigitsOnly);
  field_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont typed = sans(16, true);
  field_->setFont(typed);
  field_->setStyleSheet(QStringLiteral("QLineEdit { color: #009883; background: transparent; border: 1.5px solid #009883; "
                                       "padding: 0 6px; selection-background-color: #B2DFDB; }"));
  QPalette pal = field_->palette();
  pal.setColor(QPalette::PlaceholderText, reader_style::kGrey);
  field_->setPalette(pal);
  // The button is added first, so it stands at the start side: left in left-to-right layouts,
  // right in right-to-left ones.
  row->addWidget(go_);
  row->addWidget(field_, 1);
  box->addLayout(row);
  // The hint reads whole in every language ("Страница" is twice "Page"):
  // the box grows past its usual width when the field needs it. Beside the
  // text the field holds its padding, border and own margins.
  const int fieldWidth = QFontMetrics(typed).horizontalAdvance(field_->placeholderText()) + 22;
  setFixedWidth(std::max(kWidth, 20 + 82 + fieldWidth));

  connect(go_, &QPushButton::clicked, this, [this] { Q_EMIT submitted(field_->text()); });
  // The button always submits; Enter in the field submits only when the caller asks for it. Both
  // emit the unparsed text.
  if (enterSubmits) connect(field_, &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(field_->text()); });
}

void GoToBox::styleGoButton() {
  // Only the corners away from the field are rounded, so the button joins the field's square
  // border on its inner side.
  const QString side = isRightToLeft() ? QStringLiteral("right") : QStringLiteral("left");
  go_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #009688; border: none; "
                                    "border-top-%1-radius: 8px; border-bottom-%1-radius: 8px; }"
                                    "QPushButton:hover { background: #00897B; }")
                         .arg(side));
}

void GoToBox::changeEvent(QEvent *event) {
  QFrame::changeEvent(event);
  // The corners depend on layout direction, so a switch of direction must restyle them.
  if (event->type() == QEvent::LayoutDirectionChange) styleGoButton();
}

void GoToBox::setColors(const QColor &background, const QColor &title) {
  background_ = background;
  // The title colour goes through a style sheet, and the background is kept for paintEvent;
  // update() makes a new background show at once.
  title_->setStyleSheet(QStringLiteral("color: %1;").arg(title.name(QColor::HexArgb)));
  update();
}

void GoToBox::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 0, 0, 0x22), 1));
  p.setBrush(background_);
  // Insetting by half a pixel keeps the 1-pixel outline inside the widget, so its edges are not
  // clipped. The 8 radius matches the go button's corners.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---------------------------------------------------------------- bookmarks sheet

BookmarksSheet::BookmarksSheet(const QList<int> &positions, const QList<int> &shown, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("readerBookmarksSheet"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(16, 16, 16, 16);
  box->setSpacing(0);
  auto *title = new QLabel(loc::t("favorites"), this);
  title->setObjectName(QStringLiteral("readerBookmarksTitle"));
  title->setFont(sans(20, true));
  box->addWidget(title);
  box->addSpacing(35);

  auto *list = new QWidget;
  auto *rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (qsizetype i = 0; i < positions.size(); ++i) {
    const int position = positions.at(i);
    // A row shows shown[i], or the position itself when shown is shorter. Positions {4, 9} with
    // shown {5} read "5" and "9".
    auto *row = new QPushButton(loc::t("page") + QLatin1Char(' ') + QString::number(shown.value(i, position)), list);
    row->setObjectName(QStringLiteral("readerBookmarkRow"));
    row->setFont(sans(15));
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(48);
    row->setIcon(reader_icons::icon("bookmark", reader_style::kBrand, 20));
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-bottom: 1px solid #EEEEEE; "
                                      "padding: 0 8px; color: #DD000000; background: transparent; }"
                                      "QPushButton:hover { background: #F2FAF8; }"));
    // The click sends the stored position, not the number shown: the row reading 5 above emits 4.
    connect(row, &QPushButton::clicked, this, [this, position] { Q_EMIT rowClicked(position); });
    rows->addWidget(row);
    rows_ << row;
  }
  rows->addStretch(1);
  auto *scroll = new QScrollArea(this);
  scroll->setWidget(list);
  // The list follows the scroll area's width, and horizontal scrolling is off, so long rows never
  // scroll sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->addWidget(scroll, 1);
}

// ---------------------------------------------------------------- settings sheet

namespace {
// The label sits at the start and the control is pushed to the far end by the stretch.
QWidget *settingsRow(QWidget *parent, const QString &label, QWidget *control) {
  auto *row = new QWidget(parent);
  auto *line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto *text = new QLabel(label, row);
  text->setFont(sans(15));
  line->addWidget(text);
  line->addStretch(1);
  line->addWidget(control);
  return row;
}

QToolButton *stepButton(QWidget *parent, const char *icon, const char *name) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setIcon(reader_icons::icon(icon, QColor(0xDD000000), 20));
  b->setIconSize(QSize(20, 20));
  b->setFixedSize(40, 40);
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoRaise(true);
  // A 20-pixel radius on a 40-pixel square makes the hover background a circle.
  b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 20px; }"
                                  "QToolButton:hover { background: #EEEEEE; }"
                                  "QToolButton:disabled { background: transparent; }"));
  return b;
}
}  // namespace

SettingsSheet::SettingsSheet(const ReaderSettings &settings, const QList<ReaderFont> &fonts, bool themedToggle,
                             QWidget *parent)
    : QWidget(parent), settings_(settings) {
  setObjectName(QStringLiteral("readerSettingsSheet"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(16, 16, 16, 16);
  box->setSpacing(0);
  auto *title = new QLabel(loc::t("settings"), this);
  title->setFont(sans(20, true));
  box->addWidget(title);
  box->addSpacing(8);
  auto *divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
  box->addWidget(divider);
  box->addSpacing(12);

  // Theme: day, night, sepia, the current one selected.
  auto *toggle = new QWidget(this);
  toggle->setObjectName(QStringLiteral("readerThemeToggle"));
  auto *toggleRow = new QHBoxLayout(toggle);
  toggleRow->setContentsMargins(0, 0, 0, 0);
  toggleRow->setSpacing(0);
  struct Look {
    ThemeMode theme;
    const char *key;
    int width;
    const char *fill;
    const char *text;
  };
  // Each button's group id is its ThemeMode as an int, and themes_ is filled in this order.
  // themeButton and redraw index themes_ by that int, so the rows must stay in the order of
  // ThemeMode's values.
  const Look looks[] = {{ThemeMode::day, "day", 60, "#FFFFFF", "#DD000000"},
                        {ThemeMode::night, "night", 60, "#DD000000", "#FFFFFF"},
                        {ThemeMode::sepia, "sepinta", 80, "#F5E6C4", "#B3000000"}};
  auto *group = new QButtonGroup(this);
  for (const Look &l : looks) {
    auto *b = new QPushButton(loc::t(l.key), toggle);
    b->setObjectName(QStringLiteral("readerTheme_") + QLatin1String(l.key));
    b->setCheckable(true);
    b->setFixedSize(l.width, 38);
    b->setFont(sans(14));
    b->setCursor(Qt::PointingHandCursor);
    const QString border = themedToggle ? QStringLiteral("#9E9E9E") : QStringLiteral("#BDBDBD");
    const QString chosen = themedToggle ? QStringLiteral("#2196F3") : QStringLiteral("#009883");
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; }"
                                    "QPushButton:checked { border: 2px solid %4; }")
                         .arg(QLatin1String(l.fill), QLatin1String(l.text), border, chosen));
    // idClicked then passes this id to reader_theme::fromIndex to get the theme back.
    group->addButton(b, static_cast<int>(l.theme));
    toggleRow->addWidget(b);
    themes_ << b;
  }
  group->setExclusive(true);
  // A theme pick emits themeChanged, not settingsChanged; the two signals are kept apart.
  connect(group, &QButtonGroup::idClicked, this, [this](int id) {
    settings_.theme = reader_theme::fromIndex(id);
    redraw();
    Q_EMIT themeChanged(settings_);
  });
  box->addWidget(settingsRow(this, loc::t("theme_mode"), toggle));
  box->addSpacing(16);

  // Builds a minus, value, plus row and writes the three widgets into the member pointers passed
  // by reference, which later handlers and redraw use.
  auto stepper = [this](QToolButton *&minus, QLabel *&value, QToolButton *&plus, const char *minusName,
                        const char *plusName) {
    auto *w = new QWidget(this);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    minus = stepButton(w, "remove", minusName);
    plus = stepButton(w, "add", plusName);
    value = new QLabel(w);
    value->setFont(sans(15));
    value->setAlignment(Qt::AlignCenter);
    value->setMinimumWidth(44);
    row->addWidget(minus);
    row->addWidget(value);
    row->addWidget(plus);
    return w;
  };
  QWidget *size = stepper(sizeMinus_, sizeLabel_, sizePlus_, "readerFontSizeMinus", "readerFontSizePlus");
  box->addWidget(settingsRow(this, loc::t("font_size"), size));
  box->addSpacing(16);
  QWidget *line = stepper(lineMinus_, lineLabel_, linePlus_, "readerLineHeightMinus", "readerLineHeightPlus");
  box->addWidget(settingsRow(this, loc::t("line_spacing"), line));
  box->addSpacing(16);
  // Every change redraws first, so the enabled buttons and labels match the values before
  // listeners see the emitted settings.
  auto change = [this] {
    redraw();
    Q_EMIT settingsChanged(settings_);
  };
  connect(sizeMinus_, &QToolButton::clicked, this, [this, change] {
    // The step functions never go past the bounds. At the minimum, the step returns the same size,
    // and redraw has already disabled the button.
    settings_.fontSize = ReaderSettings::stepFontSize(settings_.fontSize, -1);
    change();
  });
  connect(sizePlus_, &QToolButton::clicked, this, [this, change] {
    settings_.fontSize = ReaderSettings::stepFontSize(settings_.fontSize, 1);
    change();
  });
  connect(lineMinus_, &QToolButton::clicked, this, [this, change] {
    settings_.lineHeight = ReaderSettings::stepLineHeight(settings_.lineHeight, -1);
    change();
  });
  connect(linePlus_, &QToolButton::clicked, this, [this, change] {
    settings_.lineHeight = ReaderSettings::stepLineHeight(settings_.lineHeight, 1);
    change();
  });

  fontBox_ = new QComboBox(this);
  fontBox_->setObjectName(QStringLiteral("readerFontBox"));
  fontBox_->setMinimumWidth(140);
  fontBox_->setFont(sans(15));
  for (const ReaderFont &f : fonts) {
    fontBox_->addItem(f.title, f.value);
    // Each list item is shown in its own font, which lets the user see each choice before picking
    // it.
    fontBox_->setItemData(fontBox_->count() - 1, reader_style::family(f.value, 16), Qt::FontRole);
  }
  connect(fontBox_, &QComboBox::activated, this, [this, change](int index) {
    const QString value = fontBox_->itemData(index).toString();
    // Reselecting the current font, or an item with no value, emits nothing.
    if (value.isEmpty() || value == settings_.fontFamily) return;
    settings_.fontFamily = value;
    change();
  });
  box->addWidget(settingsRow(this, loc::t("font_type"), fontBox_));
  // Sets the initial checked theme, labels, button states and font choice from the given settings;
  // the constructor must build every control before this call.
  redraw();
}

// Indexes themes_ by the theme's int value; an index outside the list gives a null pointer.
QPushButton *SettingsSheet::themeButton(ThemeMode theme) const { return themes_.value(static_cast<int>(theme)); }

void SettingsSheet::redraw() {
  for (int i = 0; i < themes_.size(); ++i) themes_.at(i)->setChecked(i == static_cast<int>(settings_.theme));
  // Values show one decimal, so a font size of 18 reads "18.0" and a line height of 1.5 reads
  // "1.5".
  sizeLabel_->setText(QString::number(settings_.fontSize, 'f', 1));
  lineLabel_->setText(QString::number(settings_.lineHeight, 'f', 1));
  sizeMinus_->setEnabled(settings_.fontSize > ReaderSettings::kMinFontSize);
  sizePlus_->setEnabled(settings_.fontSize < ReaderSettings::kMaxFontSize);
  lineMinus_->setEnabled(settings_.lineHeight > ReaderSettings::kMinLineHeight);
  linePlus_->setEnabled(settings_.lineHeight < ReaderSettings::kMaxLineHeight);
  // A family the box does not offer gives -1: the box then shows no choice and keeps its previous
  // font.
  const int index = fontBox_->findData(settings_.fontFamily);
  fontBox_->setCurrentIndex(index);
  if (index >= 0) fontBox_->setFont(reader_style::family(settings_.fontFamily, 15));
}
