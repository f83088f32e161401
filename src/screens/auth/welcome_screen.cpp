/*
 * Builds the welcome page. On wide screens it is a grey page with a brand card (title, text and
 * logo) and a round start button placed over it. On mobile it is a white page with the logo, the
 * title and a loading animation. WelcomeArea positions the card and the button by hand with one
 * scale factor, so they keep their relative places at any width. Clicking inside the button's
 * circle, or activating it through makeActivatable, pushes /login onto the router.
 */
#include "screens/auth/welcome_screen.h"

#include "core/assets.h"
#include "core/justify.h"
#include "core/localization.h"
#include "core/router.h"
#include "screens/auth/welcome_widgets.h"
#include "screens/main_view/shell_widgets.h"
#include "widgets/key_activation.h"
#include "widgets/responsive.h"
#include "widgets/welcome_loading_animation.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// An ARGB colour: the page background of the wide layout.
const QColor kLightGrey(0xFFF1F5F7);

// The round start button: no hover, focus or press tint of its own.
class StartButton final : public QWidget {
public:
  explicit StartButton(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("welcomeStart"));
    setCursor(Qt::PointingHandCursor);
    // Round, so its ring is a circle; white and inside the edge, so it shows
    // on the brand colour.
    keys::makeActivatable(this, [] { start(); }, 1000, Qt::white, 6);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0x5A000000));
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(10);
    setGraphicsEffect(shadow);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(4);
    row->addStretch(1);
    // The arrow's direction follows the layout direction read here; changeEvent redraws it when
    // the direction changes later.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    arrow_ = new QLabel(this);
    arrow_->setPixmap(shell::arrowIcon(Qt::white, 35, rtl, devicePixelRatioF()));
    row->addWidget(arrow_);
    text_ = new FittedText(loc::t("welcome_start"), shell::font("yekan", 44), Qt::white, this);
    text_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(text_);
    row->addStretch(1);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(shell::brand);
    p.drawEllipse(QRectF(rect()));
  }
  // Starts only for a left-button release inside the circle, using width / 2 as the radius.
  // Example: on a 100-wide button, a release at (95, 50) is 45 from the centre, and 45² = 2025 ≤
  // 2500 starts; a release at (5, 5) gives 45² + 45² = 4050 > 2500 and is ignored.
  void mouseReleaseEvent(QMouseEvent *event) override {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Anywhere inside the circle.
    const QPointF c = QRectF(rect()).center();
    const QPointF d = event->position() - c;
    if (d.x() * d.x() + d.y() * d.y() > (width() / 2.0) * (width() / 2.0)) return;
    start();
  }
  void changeEvent(QEvent *event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
      arrow_->setPixmap(shell::arrowIcon(Qt::white, 35, layoutDirection() == Qt::RightToLeft, devicePixelRatioF()));
  }

private:
  static void start() {
    if (Router *r = Router::instance()) r->push(QStringLiteral("/login"));
  }
  QLabel *arrow_;
  FittedText *text_;
};

// Lays out the card's contents: a text column and the logo, in stretch 6 to 4. The title row is
// fixed at 51 px, the height of its icon.
QWidget *welcomeCardContent(QWidget *card) {
  auto *row = new QHBoxLayout(card);
  row->setContentsMargins(40, 40, 40, 40);
  row->setSpacing(24);
  auto *textPart = new QWidget(card);
  auto *col = new QVBoxLayout(textPart);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto *titleRow = new QWidget(textPart);
  titleRow->setFixedHeight(51);
  auto *titleBox = new QHBoxLayout(titleRow);
  titleBox->setContentsMargins(0, 0, 0, 0);
  titleBox->setSpacing(12);
  // Decoded on a worker while the card is laid out, not in its first paint.
  const QString titleIcon = QStringLiteral(":/assets/icons/lorvenda_ic_rec.png");
  FittedPicture::prefetch(titleIcon);
  titleBox->addWidget(new FittedPicture(titleIcon, QSizeF(51, 51), titleRow));
  QFont titleFont = shell::font("yekan", 31);
  titleFont.setWordSpacing(8);
  auto *title = new FittedText(loc::t("welcome_title"), titleFont, Qt::white, titleRow);
  title->setObjectName(QStringLiteral("welcomeTitle"));
  title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  titleBox->addWidget(title, 1);
  col->addWidget(titleRow);
  col->addSpacing(48);
  auto *body = new QLabel(loc::t("welcome_text"), textPart);
  body->setObjectName(QStringLiteral("welcomeText"));
  body->setWordWrap(true);
  body->setFont(shell::font("yekan", 16));
  // The alignment is chosen from the text itself by justify::alignmentFor, then combined with top
  // alignment.
  body->setAlignment(justify::alignmentFor(body->text(), Qt::AlignTop));
  body->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  col->addWidget(body, 1);
  row->addWidget(textPart, 6);
  row->addWidget(new FittedPicture(QString::fromLatin1(assets::mainIcon), QSizeF(360, 334.56), card), 4);
  return textPart;
}
}  // namespace

// The card and the button are children with no layout; resizeEvent sets both geometries. The
// button is created after the card, so it is drawn on top of it.
WelcomeArea::WelcomeArea(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("welcomeArea"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setMaximumWidth(areaWidth);
  card_ = new BrandCard(24, this);
  card_->setObjectName(QStringLiteral("welcomeCard"));
  welcomeCardContent(card_);
  start_ = new StartButton(this);
}

// The height is in proportion to the width by areaHeight / areaWidth, plus shadowRoom kept free
// below for the shadow.
int WelcomeArea::heightForWidth(int width) const { return width * areaHeight / areaWidth + shadowRoom; }

void WelcomeArea::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // One scale for the whole area so the button keeps its place on the card.
  const qreal s = qMin(qreal(width()) / areaWidth, qreal(height() - shadowRoom) / areaHeight);
  const qreal w = areaWidth * s;
  const qreal x0 = (width() - w) / 2;
  const qreal y0 = (height() - shadowRoom - areaHeight * s) / 2;
  card_->setGeometry(QRectF(x0, y0, w, cardHeight * s).toRect());
  const qreal d = buttonSize * s;
  // The button is a square buttonSize·s wide, buttonLeft·s from the area's left edge, with its
  // bottom on the scaled area's bottom edge.
  start_->setGeometry(QRectF(x0 + buttonLeft * s, y0 + areaHeight * s - d, d, d).toRect());
}

WelcomeScreen::WelcomeScreen(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("welcomeScreen"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  responsive_ = new Responsive([this] { return mobileMainWidget_(); }, [this] { return tablet_(); },
                               [this] { return desktop_(); }, this);
  box->addWidget(responsive_);
}

QWidget *WelcomeScreen::desktop_() { return mainWidget_(); }

QWidget *WelcomeScreen::tablet_() { return mainWidget_(); }

// Builds the wide layout: the WelcomeArea is centred between stretches on a light grey page.
QWidget *WelcomeScreen::mainWidget_() {
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("welcomeWide"));
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, kLightGrey);
  page->setPalette(pal);
  auto *box = new QVBoxLayout(page);
  box->setContentsMargins(12, 12, 12, 12);
  box->addStretch(1);
  box->addWidget(new WelcomeArea(page), 0, Qt::AlignHCenter);
  box->addStretch(1);
  // The area keeps its proportions inside whatever room the page has.
  auto *area = page->findChild<WelcomeArea *>();
  area->setMinimumSize(320, 320 * WelcomeArea::areaHeight / WelcomeArea::areaWidth);
  area->setFixedHeight(WelcomeArea::areaHeight + WelcomeArea::shadowRoom);
  return page;
}

// Builds the mobile layout: the logo and the title centred between stretches, and the loading dots
// at the foot of the page.
QWidget *WelcomeScreen::mobileMainWidget_() {
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("welcomeMobile"));
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, Qt::white);
  page->setPalette(pal);
  auto *col = new QVBoxLayout(page);
  col->setContentsMargins(16, 0, 16, 10);
  col->addStretch(1);
  col->addWidget(new FittedPicture(QString::fromLatin1(assets::mainIcon), QSizeF(225, 225), page), 0, Qt::AlignHCenter);
  auto *title = new FittedText(loc::t("welcome_title"), shell::font("sans", 20), shell::brand, page);
  title->setObjectName(QStringLiteral("welcomeTitle"));
  col->addWidget(title);
  col->addStretch(1);
  auto *dots = new WelcomeLoadingAnimation(shell::brand, 18, page);
  col->addWidget(dots, 0, Qt::AlignHCenter);
  return page;
}
