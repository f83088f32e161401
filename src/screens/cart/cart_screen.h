#pragma once
// The cart page: the cart's documents, the invoice with the payment button,
// and three sections (charging the wallet, a discount code, the gift form).
// Its data comes from the application's CartCubit; the purchases run on
// fresh holders of their own (cart_purchase.cpp).
//
// One tap, one request: while a payment or a free checkout is under way,
// every control that would start another is disabled. When a payment's
// answer is lost on the way, the page reloads the cart, the credit and the
// user before it says what the service did, and offers nothing to pay
// until that reload has answered.
#include "core/overlay.h"
#include "screens/cart/cart_widgets.h"
#include "screens/cart/cubit/cart_cubit.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class Accordion;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedLayout;
class Responsive;

class CartScreen final : public QWidget {
  Q_OBJECT
public:
  explicit CartScreen(QWidget *parent = nullptr);
  ~CartScreen() override;

  // ---- page state
  QJsonArray items;             // the last success's cart documents
  qint64 payable = 0;           // sum of prices less the discount, never below 0
  bool pricesKnown = true;      // every item's price can be paid; else `payable` is unknown
  qint64 discountAmount = 0;    // granted by the last confirmed code
  bool isCodeLoading = false;
  QString codeController;
  QString emailController, phoneController, nameController, messageController;
  QString contactType = QStringLiteral("email");
  bool isGift = false;
  std::optional<QJsonObject> selectedPackage;
  bool isRTL = true;
  bool isPaying = false;        // a payment from credit is running

  // Recomputes `payable` and shows it.
  void priceCount();
  // Applies a discount code: the reply body, or an empty list on failure.
  QCoro::Task<QJsonValue> onCodeSubmit(QString code);
  // The invoice's payment button.
  QCoro::Task<void> purchaseCart(QJsonObject user, QJsonObject cart);
  // Opens the payment-method dialog over the page.
  void paymentMethod(QJsonObject user, QJsonObject cart);
  // Payment from credit, own and as a gift; `dialogContext` is the dialog's panel.
  QCoro::Task<void> shoppingByCredit(QWidget *dialogContext);
  QCoro::Task<void> shoppingGiftByCredit(QWidget *dialogContext);
  // The dialog's bank button.
  void payFromBank();
  // The dialog's "delete_gift".
  void deleteGift();
  // The gift form's button: validates, flips the gift, opens the dialog.
  void submitGiftForm();
  // The wallet section's "pay".
  void chargeWallet();

  // A payment, a free checkout or a charge is under way, or the reload that
  // learns the outcome of one whose answer was lost.
  [[nodiscard]] bool busy() const { return isPaying || requestsRunning_ > 0; }
  [[nodiscard]] GiftRecord giftRecord() const;
  // The form's messages, empty where a field passes.
  [[nodiscard]] QStringList giftFormErrors() const;

  // For tests: the view of the current state ("initial", "loading", "error",
  // "success" as its "state" property), the invoice, the open dialog.
  [[nodiscard]] QWidget *body() const { return body_; }
  [[nodiscard]] cartpage::CartInvoice *invoice() const { return invoice_; }
  [[nodiscard]] OverlayHandle *dialog() const { return dialog_; }
  [[nodiscard]] QJsonObject user() const { return success_.user; }
  [[nodiscard]] QJsonObject cart() const { return success_.cart; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // What a payment with a lost answer turned out to have done.
  enum class Outcome { Done, NotDone, Unknown };
  enum class Payment { Own, Gift, Charge };

  void onState(const CartState &state);
  // False (with a notice and a reload) while some price cannot be paid.
  bool checkoutAllowed();
  // The ids of the documents a payment would buy now.
  [[nodiscard]] QStringList documentIds() const;
  // Reloads the page's data and reads what a payment for `ids` did.
  QCoro::Task<Outcome> learnOutcome(QStringList ids, bool gift);
  // Tells the reader what a payment with a lost answer did, and settles it
  // here when it went through.
  QCoro::Task<void> afterUnclear(Payment payment, QStringList ids);
  QCoro::Task<void> endAfterUnclear(Payment payment, QStringList ids);
  void showBody(QWidget *body, const char *state);
  // Shows what the fields say: amounts, buttons, the spinner, the dialog.
  void refresh();
  void startRequest();
  void endRequest();
  // The same, after a payment request whose result the service answered:
  // an empty list (a refusal, or a bank page that could not be opened)
  // is told, since nothing else shows that the tap went nowhere;
  // `refusal` holds the service's words when it refused.
  void endRequest(const QJsonValue &result, const std::optional<QString> &refusal = std::nullopt);
  // Tells a refusal in the service's words (or the general error) and
  // reloads what the page shows.
  void refused(const QString &message);
  // Runs a bank action on a fresh holder; the page counts it as running
  // until its outcome is known.
  template <typename Action>
  void runFresh(Payment payment, Action action);
  QCoro::Task<void> creditSucceeded(bool gift);
  // A payment the service settled: what it leaves here, also when `page` has gone.
  static QCoro::Task<void> paid(QPointer<CartScreen> page, bool gift);

  // The page is built again on every answer: the keyboard goes back to the
  // field or button of the same name rather than elsewhere in the window.
  void noteFocus_();
  void restoreFocus_();

  QWidget *desktopWidget();
  QWidget *mobileWidget();
  QWidget *cartWidget(bool mobile);
  QWidget *sideWidget();
  QWidget *mobileHeader();
  Accordion *sections(bool mobile);
  QWidget *walletSection();
  QWidget *discountSection(bool mobile);
  QWidget *giftSection();

  CartCubit *cubit_ = nullptr;
  CartSuccessState success_;
  QStackedLayout *stack_ = nullptr;
  QPointer<QWidget> body_;
  QPointer<Responsive> responsive_;
  QString focusName_;
  QPointer<cartpage::CartInvoice> invoice_;
  QPointer<QWidget> codeSlot_;
  QPointer<QAbstractButton> codeConfirm_;
  QPointer<QWidget> codeSpinner_;
  QPointer<QLineEdit> codeField_;
  QPointer<QAbstractButton> walletPay_;
  QPointer<QAbstractButton> giftButton_;
  QPointer<QWidget> emailBox_, phoneBox_;
  QPointer<QLabel> emailErrorLabel_, phoneErrorLabel_, nameErrorLabel_, messageErrorLabel_;
  QPointer<OverlayHandle> dialog_;
  QPointer<QWidget> dialogPanel_;
  int openSection_ = -1;
  int requestsRunning_ = 0;
  bool showErrors_ = false;
};

template <typename Action>
void CartScreen::runFresh(Payment payment, Action action) {
  startRequest();
  QPointer<CartScreen> self(this);
  const QStringList ids = documentIds();
  CartCubit::startFresh(std::move(action), [self, payment, ids](const QJsonValue &result, const CartCubit::Ending &ending) {
    if (!self) return;
    if (ending.unclear) self->endAfterUnclear(payment, ids);
    else self->endRequest(result, ending.refusal);
  });
}
