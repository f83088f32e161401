/*
 * Builds the reader's chrome controls: the app bar, the page slider, the bottom bar, the side page
 * tabs and the bookmark toggle. The app bar makes one button per configured action, each emitting
 * actionTriggered with its action. On each resize fitLabels decides whether every label still
 * fits, and if not all buttons drop to icons with tool tips. The bottom bar's update() pushes
 * range, position and colours into the slider and its three buttons. The slider reports a position
 * only when the mouse is released, through released, which the bottom bar forwards as
 * sliderReleased. Side tabs and the bookmark toggle each emit clicked.
 */
#include "screens/book_viewers/reader_chrome/reader_bars.h"

#include "core/localization.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "screens/book_viewers/reader_icons.h"
#include "widgets/fitted_label.h"
#include "widgets/key_activation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using reader_style::kBrand;
using reader_style::sans;

namespace {
// Pairs an action with the name used in its button's object name.
struct ActionLook {
  ReaderAction action;
  const char *name;
};
const ActionLook kActionNames[] = {{ReaderAction::Search, "search"},         {ReaderAction::Settings, "settings"},
                                   {ReaderAction::Bookmarks, "bookmarks"},   {ReaderAction::Highlights, "highlights"},
                                   {ReaderAction::Contents, "contents"},     {ReaderAction::Back, "back"}};

// Gives an empty name for an action missing from the table.
const char *nameOf(ReaderAction a) {
  for (const ActionLook &l : kActionNames)
    if (l.action == a) return l.name;
  return "";
}

QToolButton *barButton(QWidget *parent) {
  auto *b = new QToolButton(parent);
  // Auto-raise gives a flat button that shows its frame only on hover.
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  // Tab reaches it; a click leaves the keyboard with the text.
  b->setFocusPolicy(Qt::TabFocus);
  b->setStyleSheet(reader_style::kBarButtonStyle);
  keys::markKeyboardFocus(b);
  return b;
}
}  // namespace

// ---------------------------------------------------------------- app bar

ReaderAppBar::ReaderAppBar(const ReaderChromeOptions &options, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("readerAppBar"));
  setFixedHeight(kHeight);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 12, 0);
  row->setSpacing(8);
  // The menu button exists only when a start drawer can be built.
  if (options.buildStartDrawer) {
    menu_ = barButton(this);
    menu_->setObjectName(QStringLiteral("readerMenu"));
    menu_->setIcon(reader_icons::fromPath(options.menuIcon, Qt::white, 24));
    menu_->setIconSize(QSize(24, 24));
    menu_->setFixedSize(48, 48);
    connect(menu_, &QToolButton::clicked, this, &ReaderAppBar::menuClicked);
    row->addWidget(menu_);
  }
  title_ = new FittedLabel(QString(), this);
  title_->setObjectName(QStringLiteral("readerTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(sans(20, true));
  title_->setStyleSheet(QStringLiteral("color: white;"));
  title_->setMinimumWidth(0);
  // The Ignored policy with stretch 1 lets a long title give up width instead of pushing the
  // actions off the bar.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Without the menu, 8 px keeps the title off the edge; fitLabels subtracts the same 8.
  row->addSpacing(menu_ ? 0 : 8);
  row->addWidget(title_, 1);

  actions_ = new QWidget(this);
  auto *acts = new QHBoxLayout(actions_);
  acts->setContentsMargins(0, 0, 0, 0);
  acts->setSpacing(2);
  for (ReaderAction a : options.actions) {
    // The highlights action needs a showAllHighlights builder, or it is left out.
    if (a == ReaderAction::Highlights && !options.showAllHighlights) continue;
    QString label;
    QIcon drawn;
    switch (a) {
    case ReaderAction::Search:
      drawn = reader_icons::fromPath(options.searchIcon, Qt::white, 24);
      label = loc::t("search");
      break;
    case ReaderAction::Settings:
      drawn = reader_icons::fromPath(options.settingsIcon, Qt::white, 24);
      label = loc::t("settings");
      break;
    case ReaderAction::Bookmarks:
      drawn = reader_icons::fromPath(options.bookmarksIcon, Qt::white, 24);
      // The key comes from the options, so the EPUB readers can label this action "pages".
      label = Localization::instance().text(options.bookmarksLabelKey);
      break;
    case ReaderAction::Highlights:
      drawn = reader_icons::icon("list", Qt::white, 24);
      label = loc::t("highlights");
      break;
    case ReaderAction::Contents:
      drawn = reader_icons::fromPath(options.contentsIcon, Qt::white, 24);
      label = loc::t("roster");
      break;
    case ReaderAction::Back:
      drawn = reader_icons::fromPath(options.backIcon, Qt::white, 24);
      label = loc::t("back");
      break;
    }
    QToolButton *b = barButton(actions_);
    b->setObjectName(QStringLiteral("readerAction_") + QLatin1String(nameOf(a)));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(drawn);
    b->setIconSize(QSize(24, 24));
    b->setText(label);
    b->setFont(sans(12));
    b->setMinimumHeight(52);
    connect(b, &QToolButton::clicked, this, [this, a] { Q_EMIT actionTriggered(a); });
    buttons_.insert(a, b);
    labels_.insert(a, label);
    // What the button takes beside its word: its padding and the style's margins.
    besides_.insert(a, std::max(0, b->sizeHint().width() - QFontMetrics(b->font()).horizontalAdvance(label)));
    acts->addWidget(b);
  }
  row->addWidget(actions_);
  // Starts unloaded: menu and actions hidden, title empty.
  setLoaded(false, QString());
}

void ReaderAppBar::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  fitLabels();
}

void ReaderAppBar::fitLabels() {
  if (buttons_.isEmpty()) return;
  // The room the row leaves the actions when the title takes none: its
  // margins, the menu button and the gaps between the row's items.
  const QMargins margins = layout()->contentsMargins();
  // Worked numbers: width 600, margins 8 + 12 → 580 − 24 = 556, minus a 48 px menu = 508. For five
  // buttons each gets (508 − 8) / 5 = 100.
  int room = width() - margins.left() - margins.right() - 3 * 8;
  room -= menu_ ? menu_->sizeHint().width() : 8;
  const int count = static_cast<int>(buttons_.size());
  // 2 px is the actions layout's spacing; the division is integer, so each slot rounds down.
  const int each = (room - 2 * (count - 1)) / count;
  QHash<ReaderAction, QFont> fonts;
  bool whole = true;
  for (auto it = labels_.cbegin(); it != labels_.cend(); ++it) {
    QFont font = sans(12);
    // whole stays true only while fitText returns every label unchanged for its slot minus its
    // besides_ width; std::max keeps that width at least 1 on a very narrow bar. The font, as
    // fitText leaves it, is kept for the button.
    whole = whole && fitText(font, it.value(), std::max(1, each - besides_.value(it.key()))) == it.value();
    fonts.insert(it.key(), font);
  }
  // A word that would still be cut leaves every button its icon alone, the
  // words in their tool tips.
  for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it) {
    it.value()->setToolButtonStyle(whole ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    it.value()->setFont(fonts.value(it.key()));
    it.value()->setToolTip(whole ? QString() : labels_.value(it.key()));
  }
}

void ReaderAppBar::setLoaded(bool loaded, const QString &title) {
  // The menu only appears once the book is loaded.
  if (menu_) menu_->setVisible(loaded);
  // At the start of the bar whatever the title's own script.
  title_->setAlignment((isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
  title_->setText(loaded ? title : QString());
  actions_->setVisible(loaded);
}

QString ReaderAppBar::title() const { return title_->fullText(); }

void ReaderAppBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), kBrand);
}

// ---------------------------------------------------------------- slider

int readerPercent(int current, int first, int last) {
  // span counts the positions; a last below first returns 100. Current 5 of 1..10 gives 5 / 10 →
  // 50; truncation makes position 1 of 1..3 read 33.
  const double span = static_cast<double>(last) - first + 1;
  if (span <= 0) return 100;
  return static_cast<int>(std::trunc((static_cast<double>(current) - first + 1) / span * 100.0));
}

QString readerPosition(int current, int last, bool rightToLeft) {
  // In left-to-right text the word is wrapped in a right-to-left isolate (U+2067 … U+2069), so it
  // keeps its own direction between the two numbers.
  const QString of = rightToLeft ? QStringLiteral(" از ") : QStringLiteral(" \u2067از\u2069 ");
  return loc::t("page") + QLatin1Char(' ') + QString::number(current) + of + QString::number(last);
}

PageSlider::PageSlider(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("readerSlider"));
  // The slider takes no keyboard focus and is worked by mouse only.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(44);
}

void PageSlider::setRange(int minimum, int maximum) {
  min_ = minimum;
  // A maximum below the minimum collapses the range to the single value minimum.
  max_ = std::max(minimum, maximum);
  update();
}

void PageSlider::setValue(int value) {
  // The clamp uses the range in force now; the bottom bar calls setRange before setValue for that
  // reason.
  value_ = std::clamp(value, min_, max_);
  update();
}

// The track is inset 14 px on each side, 4 px tall and 16 px above the bottom, with at least 1 px
// of width.
QRectF PageSlider::track() const { return QRectF(14, height() - 16, std::max(1, width() - 28), 4); }

int PageSlider::xOf(int value) const {
  const QRectF t = track();
  // A one-value range puts every value at the track's start side (its right end when right to
  // left). Range 1..11 with value 6 gives f = 0.5.
  const double f = max_ > min_ ? static_cast<double>(value - min_) / (max_ - min_) : 0.0;
  const double x = layoutDirection() == Qt::RightToLeft ? t.right() - f * t.width() : t.left() + f * t.width();
  return static_cast<int>(std::lround(x));
}

// Inverse of xOf. With track left 14, width 200 and x = 114, f = 0.5, so 1..11 gives 6; in right
// to left f is mirrored first.
int PageSlider::valueAt(int x) const {
  if (max_ <= min_) return min_;
  const QRectF t = track();
  double f = (x - t.left()) / t.width();
  if (layoutDirection() == Qt::RightToLeft) f = 1.0 - f;
  f = std::clamp(f, 0.0, 1.0);
  return min_ + static_cast<int>(std::lround(f * (max_ - min_)));
}

void PageSlider::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF t = track();
  // With one position the slider draws greyed and ignores presses.
  const bool enabled = max_ > min_;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x9E, 0x9E, 0x9E, enabled ? 0x88 : 0x44));
  p.drawRoundedRect(t, 2, 2);
  const int thumbX = xOf(value_);
  if (enabled) {
    // The filled part runs from the thumb to the start side, which is the right end when right to
    // left.
    const QRectF active = layoutDirection() == Qt::RightToLeft ? QRectF(QPointF(thumbX, t.top()), t.bottomRight())
                                                               : QRectF(t.topLeft(), QPointF(thumbX, t.bottom()));
    p.setBrush(kBrand);
    p.drawRoundedRect(active.adjusted(0, -1, 0, 1), 3, 3);
    // One stop per position, when they are far enough apart to be seen.
    if (divisions() > 0 && t.width() / divisions() >= 8) {
      p.setBrush(QColor(255, 255, 255, 0xAA));
      for (int v = min_; v <= max_; ++v) p.drawEllipse(QPointF(xOf(v), t.center().y()), 1.2, 1.2);
    }
  }
  p.setBrush(enabled ? kBrand : QColor(0xFFBDBDBD));
  p.drawEllipse(QPointF(thumbX, t.center().y()), 8, 8);
  // The bubble with the value label shows only while the mouse is held down.
  if (dragging_ && !label_.isEmpty()) {
    QFont f = sans(12, true);
    p.setFont(f);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(label_) + 16;
    QRectF bubble(thumbX - w / 2.0, 0, w, 22);
    // The bubble is clamped so it stays inside the widget near either end.
    bubble.moveLeft(std::clamp(bubble.left(), 0.0, std::max(0.0, width() - bubble.width())));
    p.setBrush(kBrand);
    p.drawRoundedRect(bubble, 11, 11);
    p.setPen(Qt::white);
    p.drawText(bubble, Qt::AlignCenter, label_);
  }
}

void PageSlider::mousePressEvent(QMouseEvent *e) {
  // A press only marks the drag; the value comes from where the mouse is released.
  if (e->button() != Qt::LeftButton || max_ <= min_) return;
  dragging_ = true;
  update();
}

void PageSlider::mouseReleaseEvent(QMouseEvent *e) {
  if (!dragging_ || e->button() != Qt::LeftButton) return;
  dragging_ = false;
  update();
  // The thumb is not moved here; it moves when update() next sets the value.
  Q_EMIT released(valueAt(e->position().toPoint().x()));
}

// ---------------------------------------------------------------- bottom bar

ReaderBottomBar::ReaderBottomBar(bool themedLabels, QWidget *parent) : QWidget(parent), themedLabels_(themedLabels) {
  setObjectName(QStringLiteral("readerBottomBar"));
  setFixedHeight(kHeight);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(12, 4, 12, 12);
  column->setSpacing(4);
  slider_ = new PageSlider(this);
  column->addWidget(slider_);
  connect(slider_, &PageSlider::released, this, &ReaderBottomBar::sliderReleased);

  auto *row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  previous_ = new QPushButton(this);
  previous_->setObjectName(QStringLiteral("readerPrevious"));
  next_ = new QPushButton(this);
  next_->setObjectName(QStringLiteral("readerNext"));
  for (QPushButton *b : {previous_, next_}) {
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    b->setFixedHeight(30);
    keys::markKeyboardFocus(b);
  }
  pageBox_ = new QPushButton(this);
  pageBox_->setObjectName(QStringLiteral("readerPageBox"));
  pageBox_->setCursor(Qt::PointingHandCursor);
  pageBox_->setFocusPolicy(Qt::TabFocus);
  keys::markKeyboardFocus(pageBox_);
  pageBox_->setFixedHeight(30);
  pageBox_->setFont(sans(13));
  pageBox_->setIcon(reader_icons::icon("arrow_drop_up", Qt::white, 20));
  pageBox_->setIconSize(QSize(20, 20));
  // The keyFocus rule adds a 2 px border and cuts the padding by 2, so the text does not shift.
  pageBox_->setStyleSheet(QStringLiteral("QPushButton { background: #009883; color: white; border: none; "
                                         "border-radius: 4px; padding: 0 8px; }"
                                         "QPushButton:hover { background: #0A8A78; }"
                                         "QPushButton[keyFocus=\"true\"] { border: 2px solid #00564A; padding: 0 6px; }"));
  row->addWidget(previous_);
  row->addWidget(pageBox_);
  row->addWidget(next_);
  row->addStretch(1);
  column->addLayout(row);

  connect(previous_, &QPushButton::clicked, this, &ReaderBottomBar::previousClicked);
  connect(next_, &QPushButton::clicked, this, &ReaderBottomBar::nextClicked);
  connect(pageBox_, &QPushButton::clicked, this, &ReaderBottomBar::goToToggled);
  // Starts as a single-position range on a white page with black text, until the reader's first
  // update.
  update(1, 1, 1, 1, 1, Qt::white, Qt::black);
}

void ReaderBottomBar::update(int first, int last, int current, int shownCurrent, int shownLast,
                             const QColor &background, const QColor &text) {
  background_ = background;
  slider_->setRange(first, last);
  slider_->setValue(current);
  // The slider's label shows the on-screen number, not the stored position.
  slider_->setValueLabel(loc::t("page") + QLatin1Char(' ') + QString::number(shownCurrent));

  previous_->setText(loc::t("previous_page"));
  next_->setText(loc::t("next_page"));
  // The default dark labels would vanish on the night page: light ones there.
  const QString label = themedLabels_              ? text.name(QColor::HexArgb)
                        : background.lightness() < 128 ? QStringLiteral("#DEFFFFFF")
                                                       : QStringLiteral("#DD000000");
  previous_->setFont(sans(13));
  next_->setFont(sans(13));
  // Absolute corners: the previous button's right ones, the next button's left ones.
  const QString base = QStringLiteral("QPushButton { color: %1; background: transparent; border: 0.75px solid #9E9E9E; "
                                      "padding: 0 12px; %2 }"
                                      "QPushButton:hover { background: rgba(0, 152, 131, 0.10); }"
                                      "QPushButton[keyFocus=\"true\"] { border: 2px solid #009883; padding: 0 11px; }")
                           .arg(label);
  previous_->setStyleSheet(base.arg(QStringLiteral("border-top-right-radius: 6px; border-bottom-right-radius: 6px;")));
  next_->setStyleSheet(base.arg(QStringLiteral("border-top-left-radius: 6px; border-bottom-left-radius: 6px;")));

  const bool rtl = isRightToLeft();
  const QString position = readerPosition(shownCurrent, shownLast, rtl);
  // The sign comes before the number, for example "%50".
  const QString percent = QStringLiteral("%") + QString::number(readerPercent(current, first, last));
  // A button draws its icon first: the box runs against the interface so the
  // arrow comes last, and its text sits in an isolate of the interface's
  // direction.
  pageBox_->setLayoutDirection(rtl ? Qt::LeftToRight : Qt::RightToLeft);
  // The isolate keeps position and percent, three spaces apart, in the interface's direction
  // inside the reversed box.
  pageBox_->setText(QChar(rtl ? 0x2067 : 0x2066) + position + QStringLiteral("   ") + percent + QChar(0x2069));
  // The base class's update is named in full, since this class's own update takes arguments; the
  // call repaints the new background.
  QWidget::update();
}

void ReaderBottomBar::mousePressEvent(QMouseEvent *e) {
  // Only the bar's own free area reaches here: the controls take their clicks.
  if (e->button() == Qt::LeftButton) Q_EMIT goToToggled();
}

void ReaderBottomBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // The background is the one last given to update().
  p.fillRect(rect(), background_);
}

// ---------------------------------------------------------------- side tabs

SideTab::SideTab(Edge edge, QWidget *parent) : QWidget(parent), edge_(edge) {
  // The right-edge tab goes back a page and the other edge's tab goes forward.
  setObjectName(edge == Edge::Right ? QStringLiteral("readerTabPrevious") : QStringLiteral("readerTabNext"));
  setFixedSize(30, 60);
  setCursor(Qt::PointingHandCursor);
  setToolTip(loc::t(edge == Edge::Right ? "previous_page" : "next_page"));
}

void SideTab::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const QRectF r = rect();
  // Rounded towards the page, square against the window's edge.
  if (edge_ == Edge::Right) {
    path.moveTo(r.topRight());
    // The ellipse is twice the tab's width and only its left half is drawn, so the tab is round at
    // the page side and square at its right edge; the other edge mirrors this with a rect shifted
    // left and a −180° sweep.
    path.arcTo(QRectF(r.left(), r.top(), r.width() * 2, r.height()), 90, 180);
  } else {
    path.moveTo(r.topLeft());
    path.arcTo(QRectF(r.left() - r.width(), r.top(), r.width() * 2, r.height()), 90, -180);
  }
  path.closeSubpath();
  QColor fill = kBrand;
  fill.setAlphaF(0.3);
  p.fillPath(path, fill);
  // Back and forward arrows turn with the interface's direction.
  const bool back = (edge_ == Edge::Right) != isRightToLeft();
  const QIcon icon = reader_icons::icon(back ? "arrow_back" : "arrow_forward", kBrand, 20);
  // The icon is centred vertically, 8 px or 2 px from the tab's left side.
  const QRect iconRect(edge_ == Edge::Right ? 8 : 2, (height() - 20) / 2, 20, 20);
  icon.paint(&p, iconRect);
}

void SideTab::mouseReleaseEvent(QMouseEvent *e) {
  // Fires only when released inside the tab, so dragging off cancels the click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
}

// ---------------------------------------------------------------- bookmark toggle

BookmarkToggle::BookmarkToggle(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("readerBookmarkToggle"));
  setFixedSize(40, 40);
  setCursor(Qt::PointingHandCursor);
  setToolTip(loc::t("bookmark"));
  // Tab reaches it and Enter or Space toggle it, as a click does.
  keys::makeActivatable(this, [this] { Q_EMIT clicked(); });
}

void BookmarkToggle::setBookmarked(bool on) {
  // An unchanged state causes no repaint.
  if (on_ == on) return;
  on_ = on;
  update();
}

void BookmarkToggle::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // Filled yellow when bookmarked, a brand-coloured outline otherwise.
  const QIcon icon = on_ ? reader_icons::icon("bookmark", reader_style::kYellow, 40)
                         : reader_icons::icon("bookmark_border", kBrand, 40);
  icon.paint(&p, rect());
}

void BookmarkToggle::mouseReleaseEvent(QMouseEvent *e) {
  // As with the side tabs, a release outside the widget does not count as a click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
}
