#pragma once
// States of the gift-card panel: ready, sending, accepted, refused or failed.
#include <QString>
#include <variant>

struct GiftCardInitial {};
struct GiftCardLoadingState {};
struct GiftCardSentState {};
struct GiftCardErrorState {
  // The translation key shown: "wrong_code" when the service refused the
  // code, "gift_card_not_redeemed" when the answer was lost and the credit
  // shows the code unused, "gift_card_outcome_unknown" when the credit could
  // not be read either, "an_error_occurred" when no answer came at all.
  QString messageKey = QStringLiteral("wrong_code");
};

using GiftCardState = std::variant<GiftCardInitial, GiftCardLoadingState, GiftCardSentState, GiftCardErrorState>;
