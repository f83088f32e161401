/*
 * Builds the form pieces of the sign-in screens: phone-number helpers, a bottom notice, the
 * outlined text field, the white button with its busy page, the link, layout helpers and the
 * four-digit code form that combines them. AuthTextField writes every edit through to a string the
 * caller owns and shows a validator's outcome only when validate() is called. AuthButton keeps a
 * face page and a spinner page in one stacked layout and ignores both clicks and keyboard
 * activation while loading. Outlines, prefix fills and button faces are painted by hand in paint
 * events, not left to the style.
 */
#include "screens/auth/auth_widgets.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/auth/welcome_widgets.h"
#include "screens/main_view/shell_widgets.h"
#include "widgets/digits_validator.h"
#include "widgets/key_activation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace auth {
QString internationalPhone(const QString &nationalNumber) {
  // Example: "09123456789" becomes "9123456789" after mid(1), then "989123456789"; an empty number
  // gives just "98".
  return QStringLiteral("98") + nationalNumber.mid(1);
}

QString sentPhone(const QString &requestedPhone, const QString &typedPhone) {
  // The requested number wins whenever it is non-empty; otherwise only an 11-character typed
  // number is converted, so a 10-character entry yields an empty string.
  return !requestedPhone.isEmpty() ? requestedPhone
         : typedPhone.size() == 11 ? internationalPhone(typedPhone)
                                   : QString();
}

void notice(QWidget *context, const QString &text, const QColor &background, int durationMs,
            const QString &fontFamily) {
  Overlay *overlay = Overlay::of(context);
  // With no overlay found for the context, the notice is dropped without any other signal.
  if (!overlay) return;
  NoticeOptions o;
  o.background = background;
  o.durationMs = durationMs;
  // An empty family leaves NoticeOptions' own font in place.
  if (!fontFamily.isEmpty()) o.fontFamily = fonts::interfaceFamily(fontFamily);
  overlay->showNotice(text, o);
}
}  // namespace auth

// ---------------------------------------------------------------- field

AuthTextField::AuthTextField(const AuthFieldStyle &style, QString *text, QWidget *parent)
    : QWidget(parent), style_(style), text_(text) {
  // Fixed vertically so the height follows the 56-pixel box plus the error label, which appears
  // and disappears under it.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  box_ = new QWidget(this);
  box_->setFixedHeight(fieldHeight);
  col->addWidget(box_);
  auto *row = new QHBoxLayout(box_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto *prefix = new QLabel(box_);
  // The label's width must match prefixWidth, since paintEvent fills the same width in white
  // behind it.
  prefix->setFixedSize(prefixWidth, fieldHeight);
  prefix->setAlignment(Qt::AlignCenter);
  const int iconSize = style.prefixIconSize;
  prefix->setPixmap(shell::picture(style.prefixIcon, QSize(iconSize, iconSize), devicePixelRatioF()));
  row->addWidget(prefix);

  edit_ = new QLineEdit(box_);
  edit_->setFrame(false);
  edit_->setFont(shell::font(style.fontFamily, 16, style.bold));
  edit_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The edit stays left to right whatever the page direction, so digits and hidden text keep one
  // order.
  edit_->setLayoutDirection(Qt::LeftToRight);
  edit_->setPlaceholderText(style.hint);
  if (style.digitsOnly) {
    // The validator keeps the limit: the line edit's own would cut a pasted
    // number before its blanks are dropped.
    edit_->setValidator(new DigitsValidator(style.maxLength, edit_));
    edit_->setInputMethodHints(Qt::ImhDigitsOnly);
  } else if (style.maxLength > 0) {
    edit_->setMaxLength(style.maxLength);
  }
  QPalette pal = edit_->palette();
  pal.setColor(QPalette::Text, Qt::white);
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 150));
  pal.setColor(QPalette::Highlight, QColor(255, 255, 255, 90));
  pal.setColor(QPalette::HighlightedText, Qt::white);
  edit_->setPalette(pal);
  // Some platform themes paint a line edit's base white whatever its palette
  // says, which hid the white text under a real X server.
  edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none;"
                                      " selection-background-color: rgba(255, 255, 255, 90);"
                                      " selection-color: white; }"));
  // text_ may be null, in which case the field keeps its text alone; when set, the string must
  // outlive the field because every change is written through it.
  if (text_) edit_->setText(*text_);
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString &t) {
    if (text_) *text_ = t;
  });
  row->addWidget(edit_, 1);

  // Only password fields get the eye; otherwise eye_ stays null, which setObscured and eventFilter
  // both check.
  if (style.password) {
    eye_ = new QLabel(box_);
    eye_->setObjectName(QStringLiteral("eyeButton"));
    eye_->setCursor(Qt::PointingHandCursor);
    eye_->setFixedSize(28, 28);
    eye_->installEventFilter(this);
    // Activating the eye only emits eyeToggled; the owner has to call setObscured to flip the
    // text.
    keys::makeActivatable(eye_, [this] { Q_EMIT eyeToggled(); }, 14, Qt::white);
    row->addWidget(eye_);
    // Password fields start with their text hidden.
    setObscured(true);
  }

  // Room at the end side, which follows the reading direction.
  row->addSpacing(4);

  errorLabel_ = new QLabel(this);
  errorLabel_->setObjectName(QStringLiteral("fieldError"));
  errorLabel_->setFont(shell::font("yekan", 13));
  errorLabel_->setStyleSheet(QStringLiteral("color: #FFCDD2; background: transparent;"));
  errorLabel_->setWordWrap(true);
  // Stays hidden until setError is given a non-empty message.
  errorLabel_->hide();
  col->addWidget(errorLabel_);
}

QString AuthTextField::text() const { return edit_->text(); }

bool AuthTextField::validate() {
  // Without a validator the field counts as valid and any earlier error is cleared.
  setError(validator_ ? validator_(edit_->text()) : std::nullopt);
  return !error_.has_value();
}

void AuthTextField::setError(std::optional<QString> message) {
  error_ = std::move(message);
  errorLabel_->setText(error_.value_or(QString()));
  // An empty message still sets error_, so the outline changes colour while the label stays
  // hidden.
  errorLabel_->setVisible(error_ && !error_->isEmpty());
  // Repaints so paintEvent picks the outline colour for the new error state.
  update();
}

void AuthTextField::setObscured(bool obscured) {
  obscured_ = obscured;
  edit_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
  if (eye_) {
    // An open eye while the text is hidden, a struck-out one while it shows.
    const QString icon = obscured ? QStringLiteral(":/assets/icons/eye_icon.svg") : QStringLiteral(":/assets/icons/eye_off_icon.svg");
    eye_->setPixmap(shell::picture(icon, QSize(24, 24), devicePixelRatioF()));
  }
}

void AuthTextField::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by half the 1.5-pixel pen so the whole stroke lands inside the box's geometry.
  const QRectF r = QRectF(box_->geometry()).adjusted(0.75, 0.75, -0.75, -0.75);
  constexpr qreal radius = 8;
  // The prefix box fills the field's start side; its outer corners follow the outline.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF prefix = rtl ? QRectF(r.right() - prefixWidth, r.top(), prefixWidth, r.height())
                            : QRectF(r.left(), r.top(), prefixWidth, r.height());
  QPainterPath box;
  box.addRoundedRect(r, radius, radius);
  QPainterPath start;
  start.addRect(prefix);
  // Intersecting the rounded outline with the prefix rectangle rounds only the outer corners of
  // the white fill; its inner edge stays straight.
  p.fillPath(box.intersected(start), Qt::white);
  // Any error, even one without a message, switches to the style's invalid colour.
  const QColor outline = error_ ? style_.invalidOutline : QColor(Qt::white);
  p.setPen(QPen(outline, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, radius, radius);
}

bool AuthTextField::eventFilter(QObject *watched, QEvent *event) {
  if (watched == eye_ && event->type() == QEvent::MouseButtonRelease) {
    Q_EMIT eyeToggled();
    // The release is consumed so it reaches no other handler.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- button

namespace {
class ButtonFace final : public QWidget {
public:
  explicit ButtonFace(QWidget *parent) : QWidget(parent) {}
  QString text;
  QPixmap icon;

protected:
  // Centres the icon and text as one group. Example: width 365 with a 24-pixel icon gives room 365
  // - 24 - 8 - 16 = 317; a 200-pixel advance makes the group 232 wide, so x = 66, the icon at 66
  // and the text at 98 in left-to-right order.
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    const QFont f = shell::font("yekan", 18);
    p.setFont(f);
    p.setPen(auth::brand);
    const QFontMetrics fm = p.fontMetrics();
    const int gap = icon.isNull() ? 0 : 8;
    const int iconW = icon.isNull() ? 0 : qRound(icon.width() / icon.devicePixelRatio());
    const int room = width() - iconW - gap - 16;
    const int advance = fm.horizontalAdvance(text) + 2;
    const int textW = qMin(advance, room);
    const int total = iconW + gap + textW;
    int x = (width() - total) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRect iconRect, textRect;
    // Right to left, the text comes first from the left and the icon after it, which puts the icon
    // on the reading start side.
    if (!rtl) {
      iconRect = QRect(x, 0, iconW, height());
      textRect = QRect(x + iconW + gap, 0, textW, height());
    } else {
      textRect = QRect(x, 0, textW, height());
      iconRect = QRect(x + textW + gap, 0, iconW, height());
    }
    if (!icon.isNull()) {
      const QSize s = icon.size() / icon.devicePixelRatio();
      p.drawPixmap(QPoint(iconRect.left(), (height() - s.height()) / 2), icon);
    }
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
               advance <= room ? text : fm.elidedText(text, Qt::ElideRight, textW));
  }
};
}  // namespace

AuthButton::AuthButton(const QString &text, QSize size, const QString &icon, QWidget *parent)
    : QWidget(parent), text_(text) {
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
  // Page 0 is the face and is shown first; the busy page holds the spinner between two stretches.
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  face_ = new ButtonFace(this);
  stack_->addWidget(face_);
  busy_ = new QWidget(this);
  busy_->setObjectName(QStringLiteral("buttonBusy"));
  auto *busyRow = new QHBoxLayout(busy_);
  busyRow->setContentsMargins(0, 0, 0, 0);
  busyRow->setSpacing(10);
  busyRow->addStretch(1);
  busyRow->addWidget(new ShellSpinner(28, Qt::white, busy_));
  busyRow->addStretch(1);
  stack_->addWidget(busy_);
  // Fills the face's text and icon before the first paint.
  setText(text, icon);
  // The ring inside the white face, in the brand colour of its text.
  keys::makeActivatable(this, [this] {
    // Keyboard activation is blocked while loading, just like the mouse path.
    if (!loading_) Q_EMIT clicked();
  }, 6, auth::brand, 3);
}

void AuthButton::setText(const QString &text, const QString &icon) {
  text_ = text;
  auto *face = static_cast<ButtonFace *>(face_);
  face->text = text;
  // The icon is rendered once at the current pixel ratio; an empty path leaves a null pixmap,
  // which also removes the 8-pixel gap from the layout.
  face->icon = icon.isEmpty() ? QPixmap() : shell::picture(icon, QSize(24, 24), devicePixelRatioF());
  face_->update();
}

void AuthButton::setLoadingExtra(QWidget *extra) {
  auto *row = static_cast<QHBoxLayout *>(busy_->layout());
  extra->setParent(busy_);
  // Index 2 falls after the leading stretch and the spinner, so the extra control sits just after
  // the spinner; a second call would put its control before the first one.
  row->insertWidget(2, extra);
}

void AuthButton::setLoading(bool loading) {
  loading_ = loading;
  stack_->setCurrentWidget(loading ? busy_ : face_);
  // The stack raises the page it shows; the keyboard's ring stays above it.
  if (auto *ring = findChild<QWidget *>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly); ring && ring->isVisible())
    ring->raise();
  // The arrow cursor signals that the busy button takes no click.
  setCursor(loading ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// Intentionally empty: the stacked pages draw everything.
void AuthButton::paintEvent(QPaintEvent *) {}

void AuthButton::mouseReleaseEvent(QMouseEvent *event) {
  QWidget::mouseReleaseEvent(event);
  // Only a left release still inside the button counts, so dragging off before releasing cancels
  // the click.
  if (!loading_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

// ---------------------------------------------------------------- link

AuthLink::AuthLink(const QString &text, const QColor &color, bool underline, QFont font, QWidget *parent)
    : QLabel(text, parent) {
  font.setUnderline(underline);
  setFont(font);
  setCursor(Qt::PointingHandCursor);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, color);
  setPalette(pal);
  // The ring in the link's own colour, which reads on what the link stands on.
  keys::makeActivatable(this, [this] { Q_EMIT clicked(); }, 4, color);
}

void AuthLink::mouseReleaseEvent(QMouseEvent *event) {
  QLabel::mouseReleaseEvent(event);
  // As with the button, a release outside the label is ignored.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

// ---------------------------------------------------------------- layout helpers

namespace authui {
QWidget *title(const QString &text, QWidget *parent) {
  QFont f = shell::font("yekan", 36);
  f.setWordSpacing(2);
  auto *t = new FittedText(text, f, Qt::white, parent);
  t->setObjectName(QStringLiteral("formTitle"));
  // A fixed 321 by 51 box, which every form centres.
  t->setFixedSize(321, 51);
  return t;
}

QWidget *labelled(const QString &label, int labelSize, QWidget *field, QWidget *parent) {
  auto *block = new QWidget(parent);
  auto *col = new QVBoxLayout(block);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  auto *l = new QLabel(label, block);
  l->setFont(shell::font("yekan", labelSize));
  l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  // AlignLeading follows the layout direction, putting the label at the reading start.
  l->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  col->addWidget(l);
  // The field is reparented into the block, and the caller's pointer to it stays usable.
  field->setParent(block);
  col->addWidget(field);
  return block;
}

QWidget *linkRow(const QString &text, AuthLink *link, QWidget *parent) {
  auto *row = new QWidget(parent);
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  // Stretches on both sides keep the text and link centred as a pair.
  h->addStretch(1);
  auto *t = new QLabel(text, row);
  t->setFont(shell::font("yekan", 18));
  t->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  h->addWidget(t);
  link->setParent(row);
  h->addWidget(link);
  h->addStretch(1);
  return row;
}

AuthTextField *phoneField(QString *text, QWidget *parent, const QColor &invalidOutline) {
  AuthFieldStyle s;
  s.invalidOutline = invalidOutline;
  s.prefixIcon = QStringLiteral(":/assets/icons/phone_icon.svg");
  s.hint = QString::fromLatin1(auth::phoneHint);
  // With digitsOnly set, the constructor hands this limit to DigitsValidator rather than to the
  // line edit.
  s.maxLength = 11;
  s.digitsOnly = true;
  auto *field = new AuthTextField(s, text, parent);
  field->setObjectName(QStringLiteral("phoneField"));
  // Only the length is checked; an empty text marks it without a message.
  field->setValidator([](const QString &t) -> std::optional<QString> {
    if (t.size() == 11) return std::nullopt;
    return QString();
  });
  return field;
}
QWidget *brandScroll(QWidget *content, QWidget *parent) {
  auto *scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  // No stop of its own: Tab brings each field and button into view.
  scroll->setFocusPolicy(Qt::NoFocus);
  // A resizable widget lets the content grow to the viewport's height, so its stretches still work
  // on tall windows.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area, its viewport and the content are all filled, so no strip of another colour
  // shows around or below short content.
  for (QWidget *w : {static_cast<QWidget *>(scroll), scroll->viewport(), content}) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, auth::brand);
    w->setPalette(pal);
  }
  scroll->setWidget(content);
  return scroll;
}
}  // namespace authui

// ---------------------------------------------------------------- code form

CodeForm::CodeForm(const Options &options, QString *code, QWidget *parent)
    : QWidget(parent), autofocus_(options.autofocus) {
  setObjectName(QStringLiteral("codeForm"));
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // On desktop this leading stretch and the trailing one centre the form vertically; the mobile
  // form starts at the top.
  if (!options.mobile) col->addStretch(1);
  col->addSpacing(18);
  col->addWidget(authui::title(options.title, this), 0, Qt::AlignHCenter);
  col->addSpacing(18);

  AuthFieldStyle s;
  s.prefixIcon = options.mobile ? QStringLiteral(":/assets/icons/message_icon.svg") : QStringLiteral(":/assets/icons/key_icon.svg");
  s.hint = QStringLiteral("1234");
  s.maxLength = 4;
  s.digitsOnly = true;
  // White keeps the outline unchanged on error, so this field reports failures only through its
  // message and the notice.
  s.invalidOutline = Qt::white;
  if (options.mobile) {
    s.fontFamily = "yekan";
  }
  field_ = new AuthTextField(s, code, this);
  field_->setObjectName(QStringLiteral("codeField"));
  field_->setValidator([](const QString &t) -> std::optional<QString> {
    if (t.size() == 4) return std::nullopt;
    // The message that validate() shows under the field.
    return loc::t("code_is_not_correct");
  });
  auto *block = authui::labelled(loc::t("confirm_code"), 22, field_, this);
  block->setFixedWidth(365);
  col->addWidget(block, 0, Qt::AlignHCenter);
  col->addSpacing(15);

  confirm_ = new AuthButton(loc::t("confirm_the_code"), QSize(365, 56), {}, this);
  confirm_->setObjectName(QStringLiteral("confirmButton"));
  // The button only emits submitted; the receiver decides whether to call validate().
  connect(confirm_, &AuthButton::clicked, this, &CodeForm::submitted);
  col->addSpacing(16);
  col->addWidget(confirm_, 0, Qt::AlignHCenter);
  if (!options.mobile) col->addSpacing(8);

  // Mobile gets a yellow underlined link, desktop a dark grey one without an underline.
  change_ = new AuthLink(loc::t("change_number"), options.mobile ? auth::linkYellow : QColor(0xFF222222), options.mobile,
                         shell::font("yekan", 18), this);
  change_->setObjectName(QStringLiteral("changeNumber"));
  connect(change_, &AuthLink::clicked, this, &CodeForm::changeNumber);
  auto *row = authui::linkRow(loc::t("wrong_number_submit"), change_, this);
  row->setFixedWidth(365);
  col->addSpacing(12);
  col->addWidget(row, 0, Qt::AlignHCenter);
  col->addStretch(1);
}

bool CodeForm::validate() {
  // On failure, field_->validate() has already put the message under the field.
  if (field_->validate()) return true;
  // Every failed attempt tells it again.
  auth::notice(this, loc::t("code_is_not_correct"), QColor(0xFF323232), 4000, QStringLiteral("yekan"));
  return false;
}
