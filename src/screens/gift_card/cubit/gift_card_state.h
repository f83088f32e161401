#pragma once
// States of the gift-card panel: ready, sending, accepted, refused or failed.
#include <QString>
#include <variant>

struct GiftCardInitial {};
struct GiftCardLoadingState {};
struct GiftCardSentState {};
struct GiftCardErrorState {
  // The translation key shown: "wrong_code" when the service refused the
  // code, "an_error_occurred" when no answer came.
  QString messageKey = QStringLiteral("wrong_code");
};

using GiftCardState = std::variant<GiftCardInitial, GiftCardLoadingState, GiftCardSentState, GiftCardErrorState>;
