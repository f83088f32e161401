#pragma once
// States of the credit top-up dialog: none yet, loading the packages, the
// packages, or a failure.
#include <QJsonArray>
#include <variant>

struct CreditInitial {};
struct CreditLoadingState {};
struct CreditSuccessState {
  QJsonArray packages;  // in the service's order
};
struct CreditErrorState {};

using CreditState = std::variant<CreditInitial, CreditLoadingState, CreditSuccessState, CreditErrorState>;
