#pragma once
// The credit packages the service offers, and the request that turns a
// chosen package into a payment at the bank. Creating a holder starts a load.
#include "core/cubit.h"
#include "screens/credit/cubit/credit_state.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>

class QWidget;

class CreditCubit final : public Cubit<CreditState> {
  Q_OBJECT
public:
  explicit CreditCubit(QObject *parent = nullptr);

  QCoro::Task<void> getData();
  // Asks for a payment reference for the package and opens the bank's page
  // with it. The reply body on 200 or 201, else an empty list. It needs no
  // holder, so it goes on after the dialog (and its holder) have closed.
  // When the answer is lost, the window of `context` says that nothing was
  // paid (no bank page opened).
  static QCoro::Task<QJsonValue> onChargeSubmit(QString packageId, QWidget *context = nullptr);
  // Opens the bank's payment page; false with the reason in *error.
  static bool openPaymentGateway(const QString &refId, QString *error = nullptr);
};
