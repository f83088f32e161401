/*
 * Builds the cart page's payment-method panel from the user record given at construction and the
 * live state of the CartScreen it points to. The constructor sets up a fixed outer column and
 * calls refresh. Each refresh replaces the content widget with a new one: title, credit total, an
 * optional scrolling list of publisher credits, the gift recipient, then the buttons. Buttons only
 * call back into the page, so the page must call refresh again whenever its busy, paying or gift
 * state changes.
 */
#include "screens/cart/payment_method_dialog.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/book_details/document_style.h"
#include "screens/cart/cart_screen.h"
#include "screens/cart/cart_widgets.h"
#include "utils/price.h"
#include "utils/utils.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

using namespace docpage;

namespace {
// Prefers the whole-number reading, so a value price::wholeNumber accepts prints as plain digits;
// anything else falls back to the trimmed JSON text, which formatMoneyNumber then formats.
QString amountText(const QJsonValue &v) {
  if (const std::optional<qint64> n = price::wholeNumber(v)) return QString::number(*n);
  return json::text(v).trimmed();
}

// Keeps a child centred in the widget it watches.
class CentreOnResize final : public QObject {
public:
  // Parented to the spinner, so the filter goes with it, and installed on the button, so it hears
  // the button's resizes: a 300 by 42 button with a 22 spinner puts the spinner at (139, 10).
  // Returning false still lets the button handle the resize.
  explicit CentreOnResize(QWidget *child) : QObject(child), child_(child) {}
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Resize) {
      auto *w = static_cast<QWidget *>(watched);
      child_->move((w->width() - child_->width()) / 2, (w->height() - child_->height()) / 2);
    }
    return false;
  }

private:
  QWidget *child_;
};

QLabel *line(const QString &text, QWidget *parent, bool bold = false) {
  auto *label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(docpage::font("sans", 14, bold));
  return label;
}
}  // namespace

PaymentMethodDialog::PaymentMethodDialog(CartScreen *page, QJsonObject user, QWidget *parent)
    : QWidget(parent), page_(page), user_(std::move(user)) {
  setObjectName(QStringLiteral("paymentMethodDialog"));
  setMinimumWidth(360);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(24, 20, 24, 20);
  refresh();
}

// A whole-number credit is compared exactly as an integer; otherwise it is read as a double with
// NaN as the fallback, so a credit that yields no finite number never covers.
bool PaymentMethodDialog::creditCovers(const QJsonObject &user, qint64 payable) {
  const QJsonValue credit = user.value(QStringLiteral("credit"));
  if (const std::optional<qint64> whole = price::wholeNumber(credit)) return *whole >= payable;
  const double d = json::number(credit, std::nan(""));
  return std::isfinite(d) && d >= double(payable);
}

void PaymentMethodDialog::refresh() {
  // Without the page there is no state to show, so the old content is left as it is.
  if (!page_) return;
  // deleteLater lets a refresh start from one of the old buttons' own click handlers without
  // deleting that button under it; the new content is added before the old one goes.
  if (content_) content_->deleteLater();
  content_ = new QWidget(this);
  column_->addWidget(content_);
  auto *col = new QVBoxLayout(content_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  CartScreen &page = *page_;
  const bool busy = page.busy();

  auto *title = line(loc::t("payment_method"), content_, true);
  title->setFont(docpage::font("sans", 18, true));
  col->addWidget(title);

  const QJsonObject details = json::object(user_, QStringLiteral("credit_details"));
  auto *credit = line(loc::t("my_credit") + QStringLiteral(": ") +
                          Utils::formatMoneyNumber(amountText(user_.value(QStringLiteral("credit")))) + QLatin1Char(' ') +
                          json::text(details, QStringLiteral("unit")),
                      content_);
  credit->setObjectName(QStringLiteral("myCredit"));
  col->addWidget(credit);

  const QJsonArray publishers = json::array(details, QStringLiteral("publisher_credits"));
  if (!publishers.isEmpty()) {
    col->addWidget(line(loc::t("details"), content_, true));
    auto *rule = new QWidget(content_);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
    col->addWidget(rule);
    auto *list = new QWidget;
    auto *ll = new QVBoxLayout(list);
    ll->setContentsMargins(0, 0, 0, 0);
    for (const QJsonValue &v : publishers) {
      const QJsonObject entry = v.toObject();
      const QString name = json::text(entry, QStringLiteral("title"));
      auto *header = line(name, list, true);
      header->setStyleSheet(QStringLiteral("color: #009883;"));
      ll->addWidget(header);
      ll->addWidget(line(name + QStringLiteral(" | ") + Utils::formatMoneyNumber(amountText(entry.value(QStringLiteral("credit")))) +
                             QLatin1Char(' ') + json::text(user_, QStringLiteral("unit")),
                         list));
    }
    ll->addStretch(1);
    auto *area = new QScrollArea(content_);
    area->setObjectName(QStringLiteral("publisherCredits"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(list);
    area->setMaximumSize(500, 350);
    plainScrolling(area);
    col->addWidget(area);
  }

  if (page.isGift) {
    // Only a contact kind of exactly "email" shows the e-mail text; any other kind shows the phone
    // text.
    const QString contact = page.contactType == QLatin1String("email") ? page.emailController : page.phoneController;
    auto *gift = line(loc::t("gift_to_someone") + QStringLiteral(": ") + page.nameController + QStringLiteral(" - ") + contact,
                      content_);
    gift->setObjectName(QStringLiteral("giftLine"));
    col->addWidget(gift);
  }

  // Each button starts one request; none can start another while one runs.
  auto button = [&](const char *name, const QString &text, bool spinner, auto onTap) {
    auto *b = new FilledButton(spinner ? QString() : text, docpage::font("sans", 14, true), content_);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedHeight(42);
    b->setEnabled(!busy);
    if (spinner) {
      auto *s = new Spinner(22, b);
      b->installEventFilter(new CentreOnResize(s));
      s->show();
    }
    // The page may go before a click; the guarded pointer turns such a click into nothing, and the
    // connection ends with this panel because the panel is its context.
    QPointer<CartScreen> target(page_);
    QObject::connect(b, &QAbstractButton::clicked, this, [target, onTap] {
      if (target) onTap(*target);
    });
    col->addWidget(b);
  };
  if (page.isGift)
    button("delete_gift", loc::t("delete_gift"), page.isPaying, [](CartScreen &p) { p.deleteGift(); });
  button("pay_from_bank", loc::t("pay_from_bank"), false, [](CartScreen &p) { p.payFromBank(); });
  // The credit button exists only when the credit reaches the payable amount. While the page is
  // paying, it and the gift's delete button show a spinner in place of their text, and while the
  // page is busy every button is disabled.
  if (creditCovers(user_, page.payable)) {
    // Handed on as a guarded pointer, which reads null if this panel is destroyed before the page
    // uses it.
    QPointer<PaymentMethodDialog> self(this);
    button("pay_from_credit", loc::t("pay_from_credit"), page.isPaying, [self](CartScreen &p) {
      if (p.isGift) p.shoppingGiftByCredit(self);
      else p.shoppingByCredit(self);
    });
  }
}
