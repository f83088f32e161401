/*
 * Builds the sign-in card. A fixed-height strip has margins around a rounded, shadowed panel in
 * the brand colour. The panel is split into two equal halves: a column with a white title, a hint
 * and an outlined login button, and a picture scaled to fit. Pressing the button pushes the login
 * route through the Router singleton. The button is also kept in login_ for loginButton().
 */
#include "widgets/login_needed_widget.h"

#include "core/assets.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "core/router.h"
#include "widgets/rounded_panel.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {
const QColor kBrand(0xFF009883);
constexpr int kCardHeight = 240;
constexpr int kMargin = 16;
constexpr int kRadius = 16;


// A picture scaled to fit inside the space it gets, keeping its proportions.
class FittedSvg final : public QWidget {
public:
  FittedSvg(const QString &path, QWidget *parent) : QWidget(parent), renderer_(path, this) {
    // Ignored in both directions lets the layout give any size, even zero, rather than the
    // picture's own size; paintEvent fits the drawing into whatever it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    // A missing or unreadable file draws nothing, leaving the card's colour showing.
    if (!renderer_.isValid()) return;
    // Example: a 100 × 50 picture in a 200 × 200 widget scales to 200 × 100 and is placed at y =
    // 50, centred on both axes.
    const QSizeF fitted = QSizeF(renderer_.defaultSize()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0, fitted.width(),
                        fitted.height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    renderer_.render(&p, target);
  }

private:
  QSvgRenderer renderer_;
};

QLabel *whiteText(const QString &text, int pixelSize, bool bold, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
  QFont f = label->font();
  f.setFamily(fonts::family(QStringLiteral("sans")));
  // A pixelSize of 0 keeps the label's own font size, as the hint does.
  if (pixelSize > 0) f.setPixelSize(pixelSize);
  f.setBold(bold);
  label->setFont(f);
  // The colour goes through the palette's WindowText role, which QLabel draws its text with.
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(pal);
  return label;
}
}  // namespace

LoginNeededWidget::LoginNeededWidget(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loginNeededWidget"));
  // The card plus a margin above and below: 240 + 2 × 16 = 272 pixels.
  setFixedHeight(kCardHeight + 2 * kMargin);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

  auto *card = new RoundedPanel(kBrand, kRadius, this);
  // The outer kMargin on every side leaves room around the card for the shadow's 10-pixel blur and
  // 3-pixel downward offset.
  auto *shadow = new QGraphicsDropShadowEffect(card);
  shadow->setColor(QColor::fromRgba(0x5A000000));
  shadow->setOffset(0, 3);
  shadow->setBlurRadius(10);
  card->setGraphicsEffect(shadow);
  outer->addWidget(card);

  auto *row = new QHBoxLayout(card);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto *first = new QWidget(card);
  auto *column = new QVBoxLayout(first);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(0);
  auto *title = whiteText(loc::t("login_to_lorvenda"), 18, true, first);
  title->setObjectName(QStringLiteral("loginNeededTitle"));
  column->addWidget(title);
  column->addSpacing(15);
  auto *hint = whiteText(loc::t("you_should_login"), 0, false, first);
  hint->setObjectName(QStringLiteral("loginNeededHint"));
  column->addWidget(hint);
  column->addSpacing(35);

  auto *button = new QPushButton(loc::t("login"), first);
  button->setObjectName(QStringLiteral("loginNeededButton"));
  button->setFixedSize(85, 30);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(fonts::font(QStringLiteral("sans")));
  button->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background: transparent; border: 1.5px solid white; border-radius: 15px; }"
      "QPushButton:hover { background: rgba(255, 255, 255, 0.12); }"
      "QPushButton:pressed { background: rgba(255, 255, 255, 0.24); }"));
  column->addWidget(button, 0, Qt::AlignHCenter);
  column->addStretch(1);
  login_ = button;
  // The lambda captures nothing; if Router::instance() returns null, the click does nothing.
  connect(button, &QPushButton::clicked, this, [] {
    // Always a push, also when a login page is already on the stack.
    if (Router *router = Router::instance()) router->push(QStringLiteral("/login"));
  });

  auto *picture = new FittedSvg(QString::fromLatin1(assets::bookIcWhite), card);
  picture->setObjectName(QStringLiteral("loginNeededPicture"));
  // Equal stretch factors give the text column and the picture half of the card's width each; the
  // picture's Ignored policy keeps its own size from tipping the split.
  row->addWidget(first, 1);
  row->addWidget(picture, 1);
}
