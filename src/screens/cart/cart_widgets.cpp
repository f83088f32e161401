/*
 * Builds the cart page's widgets and the rules they display. CartItemRow lays out one document as
 * a rounded cover, a title, an author line, a publisher, a remove box and its prices. It also
 * follows the application-wide AddToCartCubit: while an operation is loading, the remove box is
 * swapped for an animation, and on success the row asks CartCubit to reload. CartInvoice shows an
 * item count, one payable amount on two lines and a pay button, all refreshed through update().
 * payableOf sums the digital prices with overflow checks, and the four error functions check the
 * gift form, returning an empty string when the text passes.
 */
#include "screens/cart/cart_widgets.h"

#include "core/app_scope.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/network_image.h"
#include "screens/book_details/document_style.h"
#include "screens/cart/cubit/add_to_cart_cubit.h"
#include "screens/cart/cubit/cart_cubit.h"
#include "utils/price.h"
#include "utils/utils.h"
#include "widgets/fitted_label.h"
#include "widgets/key_activation.h"
#include "widgets/welcome_loading_animation.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

using namespace docpage;

namespace cartpage {

namespace {
// One red serves the remove box's border, its text and the highlight passed to the key activation
// helper.
const QColor kRed = QColor(0xFFF44336);

// A cover in rounded corners: cropped to its box, or stretched to fill it.
class Cover final : public QWidget {
public:
  // The load starts from the constructor. Until it finishes, paintEvent fills the rounded box with
  // plain grey.
  Cover(const QString &address, bool stretch, QWidget *parent) : QWidget(parent), stretch_(stretch) { load(address); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    if (image_.isNull()) {
      p.fillRect(rect(), QColor(0xFFEEEEEE));
      return;
    }
    // Stretch mode is chosen for mobile rows, and it draws the whole image squeezed to the box's
    // shape.
    if (stretch_) {
      p.drawImage(rect(), image_);
      return;
    }
    const QSizeF box = size();
    const QSizeF src = image_.size();
    // The larger of the two ratios makes the image cover the box, and the centred source rectangle
    // is what remains. For a 100×150 box and a 200×200 image, the ratios are 0.5 and 0.75, so the
    // scale is 0.75. The shown size is then about 133×200, taken from x≈33, y=0, so the middle of
    // the image fills the box undistorted.
    const double scale = std::max(box.width() / src.width(), box.height() / src.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF from((src.width() - shown.width()) / 2, (src.height() - shown.height()) / 2, shown.width(), shown.height());
    p.drawImage(QRectF(rect()), image_, from);
  }

private:
  // The address is taken by value so it outlives the suspension. The QPointer detects a Cover
  // destroyed while the image loads, and the bundled icon path is the fallback given to loadOr.
  QCoro::Task<void> load(QString address) {
    QPointer<Cover> self(this);
    QCoro::Task<ImageResult> task = NetworkImage::shared().loadOr(address, QStringLiteral(":/assets/icons/main_icon.png"));
    const ImageResult result = co_await task;
    if (!self) co_return;
    image_ = result.image;
    update();
  }
  bool stretch_;
  QImage image_;
};

// A box with a red border and red text, the row's remove control.
class RemoveBox final : public QWidget {
public:
  // A tap reaches onTap by two routes: keyboard activation through makeActivatable, or a
  // left-button release over the box.
  RemoveBox(const QSize &size, bool small, QWidget *parent) : QWidget(parent), small_(small) {
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("removeFromCart"));
    keys::makeActivatable(this, [this] {
      if (onTap) onTap();
    }, 8, kRed, 3);
  }
  std::function<void()> onTap;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kRed, 1.5));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    // A longer translation gets a smaller size rather than run over the border.
    QFont f = docpage::font("sans", small_ ? 10.5 : 13);
    // The 8 pixels taken from the width keep the fitted text clear of the rounded border.
    const QString text = fitText(f, loc::t("remove_from_cart"), width() - 8);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, text);
  }
  void mousePressEvent(QMouseEvent *event) override {
    // Only a left press arms the box, so a release counts as a tap only when its press also began
    // here.
    pressed_ = event->button() == Qt::LeftButton;
  }
  // The second press of a double-click is no second tap: the row below may
  // have moved up under the mouse by then.
  void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent *event) override {
    // Dragging off the box before releasing cancels the tap, because the release point must still
    // lie inside rect().
    const bool tapped = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (tapped && onTap) onTap();
  }

private:
  bool small_;
  bool pressed_ = false;
};

// A one-pixel grey separator; the invoice adds it under its title on mobile only.
QFrame *hline(QWidget *parent) {
  auto *line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: #E0E0E0; border: none;"));
  return line;
}
}  // namespace

// ---------------------------------------------------------------- rules

std::optional<qint64> payableOf(const QJsonArray &items, qint64 discount) {
  // An empty array gives a sum of 0, so the result is 0 less the discount, clamped to 0.
  qint64 sum = 0;
  for (const QJsonValue &item : items) {
    const std::optional<qint64> amount = price::amount(json::object(item).value(QStringLiteral("digital_price")));
    // One price that cannot be paid makes the whole sum unknown.
    if (!amount) return std::nullopt;
    // A sum that overflows qint64 is treated like an unpayable price: the total becomes unknown.
    if (__builtin_add_overflow(sum, *amount, &sum)) return std::nullopt;
  }
  qint64 left = 0;
  // Both an overflowing subtraction and a negative remainder end at 0. For example, prices 300 and
  // 200 with a discount of 600 give 500 − 600 = −100, so 0 is returned.
  if (__builtin_sub_overflow(sum, discount, &left)) left = 0;
  return std::max<qint64>(0, left);
}

PriceTexts priceTexts(const QJsonObject &doc) {
  // Only the price and the struck text of price::Texts are kept, formatted with the Unit suffix.
  const price::Texts t = price::of(doc, price::Suffix::Unit);
  return {t.price, t.struck};
}

QString emailError(const QString &text) {
  if (text.isEmpty()) return QStringLiteral("ایمیل را وارد کنید");
  static const QRegularExpression re(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
  return re.match(text).hasMatch() ? QString() : QStringLiteral("ایمیل وارد شده نامعتبر است");
}

QString phoneError(const QString &text) {
  if (text.isEmpty()) return QStringLiteral("شماره تلفن را وارد کنید");
  // Only 10 to 15 ASCII digits pass, so a leading plus sign, spaces or dashes fail. "0123456789"
  // passes and "12345" does not.
  static const QRegularExpression re(QStringLiteral("^[0-9]{10,15}$"));
  return re.match(text).hasMatch() ? QString() : QStringLiteral("شماره تلفن وارد شده نامعتبر است");
}

// The name and the message are only checked for emptiness, so text of spaces alone passes.
QString nameError(const QString &text) { return text.isEmpty() ? QStringLiteral("نام را وارد کنید") : QString(); }

QString messageError(const QString &text) { return text.isEmpty() ? QStringLiteral("پیام را وارد کنید") : QString(); }

// ---------------------------------------------------------------- row

CartItemRow::CartItemRow(const QJsonObject &doc, bool mobile, bool rtl, QWidget *parent)
    : QWidget(parent), id_(json::text(doc, QStringLiteral("id"))), mobile_(mobile) {
  setObjectName(QStringLiteral("cartRow"));
  setFixedHeight(mobile ? 160 : 195);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(12);

  // The cover stretches on mobile and crops on desktop, and it takes 1 part of the width against
  // the text's 2 (mobile) or 5 (desktop).
  auto *cover = new Cover(json::text(doc, QStringLiteral("image")), mobile, this);
  row->addWidget(cover, 1);

  auto *text = new QWidget(this);
  auto *col = new QVBoxLayout(text);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  // On mobile one line cut with an ellipsis, so a long title keeps to the
  // row's width instead of widening every row.
  QLabel *title = mobile ? new FittedLabel(json::text(doc, QStringLiteral("title")), text)
                         : new QLabel(json::text(doc, QStringLiteral("title")), text);
  title->setObjectName(QStringLiteral("cartRowTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(!mobile);
  title->setFont(mobile ? docpage::font("sans", 16) : docpage::font("sans", 20, true));
  title->setAlignment(start(rtl) | Qt::AlignTop);
  // The wrapped desktop title is capped at two lines of its font. The extra 2 pixels leave room
  // for rounding.
  title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
  col->addWidget(title);

  QStringList authors;
  // Authors come from doc.authors.data[].title. When the list is missing, the line is empty but
  // still takes its place.
  for (const QJsonValue &a : json::array(json::object(doc, QStringLiteral("authors")), QStringLiteral("data")))
    authors << json::text(json::object(a), QStringLiteral("title"));
  auto *authorLine = new FittedLabel(authors.join(QStringLiteral(", ")), text);
  authorLine->setFont(docpage::font("sans", 13));
  authorLine->setAlignment(start(rtl));
  col->addWidget(authorLine);

  auto *publisher = new QLabel(json::text(json::object(doc, QStringLiteral("publisher")), QStringLiteral("title")), text);
  publisher->setTextFormat(Qt::PlainText);
  publisher->setFont(docpage::font("sans", 13));
  publisher->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
  publisher->setAlignment(start(rtl));
  col->addWidget(publisher);
  col->addStretch(1);

  // The remove control at one end, the prices at the other.
  auto *bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  // The box size depends on both layout and direction: 90×35 on mobile, 130×50 for right-to-left
  // desktop, and 160×40 otherwise.
  const QSize boxSize = mobile ? QSize(90, 35) : (rtl ? QSize(130, 50) : QSize(160, 40));
  auto *box = new RemoveBox(boxSize, mobile, text);
  removeBox_ = box;
  box->onTap = [this] { Q_EMIT removeTapped(); };
  auto *anim = new WelcomeLoadingAnimation(brand, 25, text);
  anim->setObjectName(QStringLiteral("removingAnimation"));
  removing_ = anim;
  bottom->addWidget(box, 0, Qt::AlignVCenter);
  bottom->addWidget(anim, 0, Qt::AlignVCenter);
  bottom->addStretch(1);

  const PriceTexts prices = priceTexts(doc);
  auto *priceBox = new QWidget(text);
  // On mobile the struck price sits above the price. On desktop the two stand side by side, 10
  // pixels apart.
  QBoxLayout *pl = mobile ? static_cast<QBoxLayout *>(new QVBoxLayout(priceBox)) : new QHBoxLayout(priceBox);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(mobile ? 0 : 10);
  auto *struck = new QLabel(Utils::inInterfaceDirection(prices.struck), priceBox);
  struck->setObjectName(QStringLiteral("struckPrice"));
  QFont sf = docpage::font("sans", mobile ? 12 : 14);
  sf.setStrikeOut(true);
  struck->setFont(sf);
  struck->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
  // Without a struck cover price the label is hidden, leaving just the price.
  struck->setVisible(!prices.struck.isEmpty());
  auto *price = new QLabel(Utils::inInterfaceDirection(prices.price), priceBox);
  price->setObjectName(QStringLiteral("price"));
  price->setFont(docpage::font("sans", mobile ? 14 : 18, true));
  price->setStyleSheet(QStringLiteral("color: #009883;"));
  pl->addWidget(struck, 0, Qt::AlignCenter);
  pl->addWidget(price, 0, Qt::AlignCenter);
  bottom->addWidget(priceBox, 0, Qt::AlignBottom);
  col->addLayout(bottom);
  row->addWidget(text, mobile ? 2 : 5);

  AddToCartCubit *operation = AppScope::instance().get<AddToCartCubit>();
  // The current state is read first, so a row built while an operation is already loading shows
  // the animation at once.
  showRemoving(operation && std::holds_alternative<AddToCartLoadingState>(operation->state()));
  if (operation) {
    // Every row listens to the one shared operation, so any add or remove anywhere toggles every
    // row's box. Every row also calls getData on success; CartCubit's generation counter keeps
    // only the last of those reloads.
    operation->listen(
        [this](const AddToCartState &state) {
          showRemoving(std::holds_alternative<AddToCartLoadingState>(state));
          // Each row reloads the page's cart after a change went through.
          if (std::holds_alternative<AddToCartSuccessState>(state))
            if (auto *cart = AppScope::instance().get<CartCubit>()) cart->getData();
        },
        this);
  }
}

// isVisibleTo(this) judges the box relative to the row, so the answer holds even before the row
// itself is shown.
QWidget *CartItemRow::removeControl() const { return removeBox_->isVisibleTo(this) ? removeBox_ : nullptr; }

void CartItemRow::showRemoving(bool removing) {
  // Exactly one of the box and the animation is visible at any time.
  removeBox_->setVisible(!removing);
  removing_->setVisible(removing);
}

void CartItemRow::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The 2-pixel inset leaves room for the mobile shadow, which is drawn 2 pixels lower behind the
  // white card.
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
  if (mobile_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 18));
    p.drawRoundedRect(r.translated(0, 2), 10, 10);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(r, 10, 10);
}

// ---------------------------------------------------------------- invoice

CartInvoice::CartInvoice(bool mobile, bool rtl, QWidget *parent) : QWidget(parent), mobile_(mobile) {
  setObjectName(QStringLiteral("invoice"));
  setFixedHeight(mobile ? 155 : 200);
  // Mobile always uses the sans family; desktop picks the family that matches the text direction.
  const char *fam = mobile ? "sans" : family(rtl);
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(16, mobile ? 10 : 14, 16, mobile ? 10 : 14);
  col->setSpacing(mobile ? 4 : 8);
  auto *title = new QLabel(loc::t("factor"), this);
  title->setFont(docpage::font(fam, 16, true));
  title->setAlignment(start(rtl));
  col->addWidget(title);
  if (mobile) col->addWidget(hline(this));

  // Each call adds a row with a description on the left and a bold, named amount label on the
  // right. The labels are handed back through the reference parameters.
  auto line = [&](QLabel *&left, QLabel *&right, const QString &name) {
    auto *row = new QHBoxLayout;
    left = new QLabel(this);
    left->setFont(docpage::font(fam, 14));
    right = new QLabel(this);
    right->setObjectName(name);
    right->setFont(docpage::font(fam, 14, true));
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(right);
    col->addLayout(row);
  };
  QLabel *payLabel = nullptr;
  line(total_, totalAmount_, QStringLiteral("totalAmount"));
  // Only the payable line gets fixed text here; total_'s text depends on the count and is set in
  // update().
  line(payLabel, payableAmount_, QStringLiteral("payableAmount"));
  payLabel->setText(loc::t("price_for_pay"));
  col->addStretch(1);

  auto *pay = new FilledButton(QString(), docpage::font(fam, 15, true), this);
  pay->setObjectName(QStringLiteral("payButton"));
  pay->setFixedHeight(mobile ? 40 : 50);
  pay->setCursor(Qt::PointingHandCursor);
  connect(pay, &QAbstractButton::clicked, this, &CartInvoice::payTapped);
  pay_ = pay;
  col->addWidget(pay);
  // The initial call shows a count of 0 and an amount of 0, which also hides the pay button.
  update(0, qint64(0), false);
}

void CartInvoice::update(int count, std::optional<qint64> payable, bool busy) {
  total_->setText(loc::t("total") + QStringLiteral(" (") + QString::number(count) + QLatin1Char(' ') + loc::t("title") +
                  QLatin1Char(')'));
  // A nullopt payable shows a dash on both amount lines. Otherwise both lines show the same
  // formatted number with a trailing space, for example 125000 formatted by formatMoneyNumber.
  const QString amount = payable ? Utils::formatMoneyNumber(QString::number(*payable)) + QLatin1Char(' ') : QStringLiteral("—");
  totalAmount_->setText(amount);
  payableAmount_->setText(amount);
  // An unknown sum is never a free cart.
  pay_->setText(payable.value_or(-1) != 0 ? loc::t("pay") : loc::t("faq_title_4"));
  pay_->setEnabled(!busy);
  // Nothing in the cart, nothing to check out.
  pay_->setVisible(count > 0);
  // update(int, …) hides QWidget::update, so the repaint request has to be qualified.
  QWidget::update();
}

void CartInvoice::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (mobile_) {
    // Top corners rounded, a soft shadow above.
    for (int i = 6; i > 0; --i) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 5));
      p.drawRoundedRect(QRectF(rect()).adjusted(0, -i, 0, 24), 24, 24);
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 24), 24, 24);
    p.fillPath(path, Qt::white);
    return;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()), 12, 12);
}

}  // namespace cartpage
