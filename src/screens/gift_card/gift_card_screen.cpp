/*
 * Builds the gift-card redemption panel, shown as a dialog on an overlay. It draws a card with a
 * sample serial and a code field, and below it an action area that stacks the submit button, a
 * loading animation and a result box. Submitting hands the code to the panel's own cubit, and
 * onState picks the stack page for each state the cubit emits. A sent or error outcome schedules a
 * return to the initial state after resetDelayMs. actionState and resultText read back what the
 * action area shows.
 */
#include "screens/gift_card/gift_card_screen.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "core/settings.h"
#include "screens/book_details/document_style.h"
#include "widgets/welcome_loading_animation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The card's code field, centred. A centred field hides its hint while it
// has focus, and this one opens focused: it draws the hint itself until a
// character is typed.
class CodeField final : public QLineEdit {
public:
  using QLineEdit::QLineEdit;

protected:
  void paintEvent(QPaintEvent *event) override {
    QLineEdit::paintEvent(event);
    // The base class draws the hint when the field is empty and unfocused. Here it is drawn only
    // in the case that remains, empty and focused, and never when there is no hint.
    if (!text().isEmpty() || !hasFocus() || placeholderText().isEmpty()) return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    QPainter p(this);
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.setFont(font());
    // The style's contents rect puts the hint where typed text would sit.
    p.drawText(style()->subElementRect(QStyle::SE_LineEditContents, &option, this), Qt::AlignCenter, placeholderText());
  }
};

const QColor kGreen = QColor(0xFF4CAF50);
const QColor kRed = QColor(0xFFF44336);

// The card's face: a deep brand gradient with soft rings, rounded by 20;
// `bottom` draws the strip under it with only its lower corners rounded.
class CardFace final : public QWidget {
public:
  CardFace(bool bottom, QWidget *parent) : QWidget(parent), bottom_(bottom) {}

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r(rect());
    // The strip's path reaches 20 above its rect, and the clip below cuts that part off, so only
    // the lower corners show round.
    if (bottom_) path.addRoundedRect(r.adjusted(0, -20, 0, 0), 20, 20);
    else path.addRoundedRect(r, 20, 20);
    p.setClipRect(r);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, bottom_ ? QColor(0xFF0B5D52) : QColor(0xFF00A08A));
    g.setColorAt(1, bottom_ ? QColor(0xFF063F38) : QColor(0xFF015247));
    p.fillPath(path, g);
    if (!bottom_) {
      // The rings are clipped to the rounded face, so they never spill past its corners.
      p.setClipPath(path);
      p.setPen(QPen(QColor(255, 255, 255, 28), 18));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(r.width() * 0.85, r.height() * 0.2), 120, 120);
      p.drawEllipse(QPointF(r.width() * 0.1, r.height() * 0.95), 90, 90);
    }
  }

private:
  bool bottom_;
};

QLabel *white(const QString &text, double size, bool bold, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setFont(docpage::font("sans", size, bold));
  // A transparent background lets the gradient show behind the text.
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  return label;
}

// One grey-bordered box of the sample serial.
QLabel *digitBox(const QString &digit, QWidget *parent) {
  auto *box = new QLabel(digit, parent);
  box->setFixedSize(45, 45);
  box->setAlignment(Qt::AlignCenter);
  box->setFont(docpage::font("sans", 18, true));
  box->setStyleSheet(QStringLiteral("color: #9E9E9E; border: 1px solid #9E9E9E; border-radius: 8px; background: transparent;"));
  return box;
}
}  // namespace

// The outcome in place of the button: green or red, white text.
class ResultBox final : public QWidget {
public:
  // The same size as the submit button, so switching pages does not move the action area.
  explicit ResultBox(QWidget *parent) : QWidget(parent) { setFixedSize(300, 50); }
  void set(const QColor &color, const QString &text) {
    color_ = color;
    text_ = text;
    update();
  }
  [[nodiscard]] QString text() const { return text_; }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setPen(Qt::white);
    p.setFont(docpage::font("sans", 15, true));
    // The text is inset by 8 at each side and wraps onto more lines when it is long.
    p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap, text_);
  }

private:
  QColor color_;
  QString text_;
};

GiftCardScreen::GiftCardScreen(QWidget *parent) : QWidget(parent), giftCardCubit_(new GiftCardCubit(this)) {
  setObjectName(QStringLiteral("giftCardScreen"));
  // The card (290 and its strip of 125), 18 of room, the action area; 12 around.
  setFixedSize(480 + 24, 290 + 125 + 18 + 50 + 24);
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(0);
  col->addWidget(card());
  col->addSpacing(18);

  auto *area = new QWidget(this);
  area->setFixedSize(480, 50);
  // The pages are added in the order button, loading, result; onState relies on the result being
  // index 2.
  actions_ = new QStackedLayout(area);
  auto *button = new docpage::FilledButton(loc::t("submit"), docpage::font("sans", 15, true), area);
  button->setObjectName(QStringLiteral("giftSubmit"));
  button->setFixedSize(300, 50);
  connect(button, &QAbstractButton::clicked, this, &GiftCardScreen::submit);
  // Each page is a holder that fills the area and centres its widget.
  auto wrapCentred = [area](QWidget *w) {
    auto *holder = new QWidget(area);
    auto *l = new QHBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(w, 0, Qt::AlignCenter);
    return holder;
  };
  button_ = wrapCentred(button);
  loading_ = wrapCentred(new WelcomeLoadingAnimation(docpage::brand, 25, area));
  result_ = new ResultBox(area);
  actions_->addWidget(button_);
  actions_->addWidget(loading_);
  actions_->addWidget(wrapCentred(result_));
  col->addWidget(area, 0, Qt::AlignHCenter);
  col->addStretch(1);

  // `this` as context ties the listener to the panel's lifetime.
  giftCardCubit_->listen([this](const GiftCardState &state) { onState(state); }, this);
}

GiftCardScreen::~GiftCardScreen() {
  // The typed code does not outlive the panel.
  if (codeController_) codeController_->clear();
}

GiftCardScreen *GiftCardScreen::show(QWidget *context) {
  Overlay *overlay = Overlay::of(context);
  // Without an overlay around the context, no panel is made and null is returned.
  if (!overlay) return nullptr;
  auto *panel = new GiftCardScreen;
  DialogOptions options;
  options.transparentBackground = true;
  options.radius = 20;
  overlay->showDialog(panel, options);
  return panel;
}

QWidget *GiftCardScreen::card() {
  auto *card = new QWidget(this);
  card->setFixedSize(480, 290 + 125);
  auto *col = new QVBoxLayout(card);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto *face = new CardFace(false, card);
  face->setFixedSize(480, 290);
  auto *fl = new QVBoxLayout(face);
  fl->setContentsMargins(24, 24, 24, 24);
  fl->setSpacing(8);
  fl->addWidget(white(loc::t("gift_card"), 16, true, face));
  fl->addWidget(white(loc::t("gift_card_source_sample"), 12, false, face));
  fl->addStretch(1);
  fl->addWidget(white(loc::t("serial_number"), 14, false, face));
  // A number reads left to right in every language: the row is not mirrored.
  auto *serial = new QWidget(face);
  serial->setObjectName(QStringLiteral("giftSerial"));
  serial->setLayoutDirection(Qt::LeftToRight);
  auto *digits = new QHBoxLayout(serial);
  digits->setContentsMargins(0, 0, 0, 0);
  digits->setSpacing(8);
  digits->addStretch(1);
  // Fixed sample digits, shown only as an example of a serial.
  for (const char *d : {"5", "2", "4", "7", "1"}) digits->addWidget(digitBox(QString::fromLatin1(d), serial));
  digits->addStretch(1);
  fl->addWidget(serial);
  fl->addStretch(1);
  col->addWidget(face);

  auto *strip = new CardFace(true, card);
  strip->setFixedSize(480, 125);
  auto *sl = new QVBoxLayout(strip);
  sl->setContentsMargins(16, 8, 16, 8);
  sl->setSpacing(6);
  auto *label = white(loc::t("gift_card"), 13, true, strip);
  // AlignAbsolute keeps the label at the right even in a right-to-left layout.
  label->setAlignment(Qt::AlignAbsolute | Qt::AlignRight);
  sl->addWidget(label);
  auto *row = new QHBoxLayout;
  row->setSpacing(16);
  row->addStretch(1);
  // submit reads this field. The constructor calls card() before the submit button is connected,
  // so the field exists by then.
  codeController_ = new CodeField(strip);
  codeController_->setObjectName(QStringLiteral("giftCodeField"));
  codeController_->setFixedSize(355, 40);
  codeController_->setAlignment(Qt::AlignCenter);
  codeController_->setFont(docpage::font("sans", 22, true));
  codeController_->setPlaceholderText(QStringLiteral("a123456789"));
  codeController_->setStyleSheet(QStringLiteral(
      "QLineEdit { color: white; background: transparent; border: 1.5px solid #9BB4AF; border-radius: 8px; "
      "selection-background-color: #009883; }"));
  QPalette pal = codeController_->palette();
  // This is the colour that CodeField's own paintEvent uses to draw the hint.
  pal.setColor(QPalette::PlaceholderText, QColor(0xFF9E9E9E));
  codeController_->setPalette(pal);
  row->addWidget(codeController_);
  auto *icon = new QLabel(strip);
  icon->setPixmap(QPixmap(QStringLiteral(":/assets/icons/main_icon.png")).scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  row->addWidget(icon);
  row->addStretch(1);
  sl->addLayout(row);
  // The bottom line: the support telephone at one end, the site at the other.
  auto *bottom = new QHBoxLayout;
  auto *phone = white(settings::supportPhone(), 11, false, strip);
  phone->setObjectName(QStringLiteral("giftSupportPhone"));
  // Only the host part of the site's address is shown.
  auto *site = white(QUrl(settings::siteUrl()).host(), 11, false, strip);
  site->setObjectName(QStringLiteral("giftSiteHost"));
  bottom->addWidget(phone);
  bottom->addStretch(1);
  bottom->addWidget(site);
  sl->addLayout(bottom);
  col->addWidget(strip);
  return card;
}

void GiftCardScreen::submit() {
  // Only from the button; a code of 3 characters or fewer is not sent.
  if (actions_->currentWidget() != button_) return;
  const QString code = codeController_->text();
  // "abc" is not sent; "abcd" is.
  if (code.size() <= 3) return;
  // The task is not awaited. The coroutine carries on alone, guarded by its own check on the
  // cubit.
  giftCardCubit_->setGift(code);
}

void GiftCardScreen::resetState() {
  QPointer<GiftCardCubit> cubit(giftCardCubit_);
  // With the cubit as the timer's context, the callback does not run once the cubit is gone.
  QTimer::singleShot(resetDelayMs, giftCardCubit_, [cubit] {
    if (cubit) cubit->resetState();
  });
}

void GiftCardScreen::onState(const GiftCardState &state) {
  if (std::holds_alternative<GiftCardInitial>(state)) {
    actions_->setCurrentWidget(button_);
  } else if (std::holds_alternative<GiftCardLoadingState>(state)) {
    actions_->setCurrentWidget(loading_);
  } else if (std::holds_alternative<GiftCardSentState>(state)) {
    result_->set(kGreen, loc::t("code_submitted"));
    actions_->setCurrentIndex(2);
    // The outcome stays visible for resetDelayMs, after which the initial state brings the button
    // back.
    resetState();
  } else if (const auto *error = std::get_if<GiftCardErrorState>(&state)) {
    const QString &key = error->messageKey;
    // Any key other than the three named ones shows the general error text.
    result_->set(kRed, key == QLatin1String("wrong_code")               ? loc::t("wrong_code")
                       : key == QLatin1String("gift_card_not_redeemed")  ? loc::t("gift_card_not_redeemed")
                       : key == QLatin1String("gift_card_outcome_unknown") ? loc::t("gift_card_outcome_unknown")
                                                                          : loc::t("an_error_occurred"));
    actions_->setCurrentIndex(2);
    resetState();
  }
}

QString GiftCardScreen::actionState() const {
  const QWidget *w = actions_->currentWidget();
  if (w == button_) return QStringLiteral("button");
  if (w == loading_) return QStringLiteral("loading");
  // The result page alone cannot tell sent from error, so the cubit's state decides. The cubit
  // keeps that state until the delayed reset.
  return std::holds_alternative<GiftCardSentState>(giftCardCubit_->state()) ? QStringLiteral("sent") : QStringLiteral("error");
}

QString GiftCardScreen::resultText() const { return result_->text(); }
