#pragma once
// The cart page's data (the cart, the credit packages and the user, asked for
// together) and the purchase requests: the own purchase and the free
// checkout, the gift, and the wallet charge, each of which may hand a
// reference id to the bank's payment page.
//
// Creating a holder starts a load. The purchase actions run on a fresh
// holder each (startFresh), which lives until its action has ended.
#include "core/api_client.h"
#include "core/cubit.h"
#include "screens/cart/cubit/cart_state.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The gift form as it is sent.
struct GiftRecord {
  QString name;
  QString emailPhone;  // the e-mail or the phone text, by the contact kind
  QString text;
  int type = 1;        // 1 e-mail, 2 phone
  QString date;        // Jalali "yyyy/MM/dd HH:mm:ss"

  // From the form's texts; `contactType` "email" or "phone".
  static GiftRecord fromForm(const QString &name, const QString &contactType, const QString &email,
                             const QString &phone, const QString &message, const QString &date);
  [[nodiscard]] ApiFormFields fields() const;
};

class CartCubit final : public Cubit<CartState> {
  Q_OBJECT
public:
  explicit CartCubit(QObject *parent = nullptr);

  // Emits loading, then success or failure; an older load never replaces
  // the outcome of a newer one.
  QCoro::Task<void> getData();

  // The own purchase (GET "/v1/cart/payment/1"). True after a checkout the
  // service settled at once ("status" true, free or brought to 0 by a
  // discount), an empty list on failure, else the reply body; a reply with a
  // reference id opens the payment page.
  QCoro::Task<QJsonValue> onCartSubmit(QWidget *context, bool isFree = false);
  // The gift through the bank: the reply body, or an empty list on failure.
  // A reply with "status" true settles it here as the own purchase does.
  QCoro::Task<QJsonValue> onCartSubmitGift(GiftRecord gift, QWidget *context = nullptr);
  // A credit package bought at the bank: the reply body, or an empty list.
  QCoro::Task<QJsonValue> onChargeSubmit(QString packageId);
  // Opens the bank's payment page; false with the reason in *error.
  static bool openPaymentGateway(const QString &refId, QString *error = nullptr);

  // The reply's "data" "refId" when it is a text; nullopt otherwise.
  static std::optional<QString> refIdOf(const ApiResponse &reply);
  // What a settled purchase leaves in this program: no local cart, a fresh
  // badge, the success notice in the window of `context` (a gift's own: its
  // books go to the one it was bought for, not to this library).
  static QCoro::Task<void> purchaseSettled(QWidget *context, bool gift = false);

  // How the last action's request ended, beside its result. `unclear`: it
  // may have reached the service without an answer saying what it did; the
  // caller reloads to learn it. `refusal`: the service refused it, with its
  // own words when it sent them.
  struct Ending {
    bool unclear = false;
    std::optional<QString> refusal;
  };
  [[nodiscard]] const Ending &lastEnding() const { return ending_; }

  // Runs one action on a holder of its own that goes when the action ends.
  // `action` is called once with the holder and must return the action's
  // task; `done`, when given, hears the result and how the request ended.
  using Done = std::function<void(const QJsonValue &, const Ending &)>;
  template <typename Action>
  static void startFresh(Action action, Done done = {}) {
    auto *cubit = new CartCubit;
    run(cubit, action(*cubit), std::move(done));
  }

private:
  static QCoro::Task<void> run(CartCubit *cubit, QCoro::Task<QJsonValue> action, Done done);
  quint64 generation_ = 0;
  Ending ending_;
};
