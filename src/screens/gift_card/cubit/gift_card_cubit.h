#pragma once
// Redeems a gift-card code for the signed-in account. Creating a holder loads
// nothing.
#include "core/cubit.h"
#include "screens/gift_card/cubit/gift_card_state.h"

#include <QCoro/QCoroTask>
#include <QString>

class GiftCardCubit final : public Cubit<GiftCardState> {
  Q_OBJECT
public:
  explicit GiftCardCubit(QObject *parent = nullptr);
  // Sends the code as typed: loading, then sent or error. The credit is read
  // before and, when the answer is lost, again, so the credit tells whether
  // the code was redeemed.
  QCoro::Task<void> setGift(QString code);
  void resetState();
};
