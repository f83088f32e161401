#pragma once
// States of the cart page's data: none yet, loading, the three replies
// together, or a failure.
#include <QJsonArray>
#include <QJsonObject>
#include <variant>

struct CartInitial {};
struct CartLoadingState {};
struct CartSuccessState {
  QJsonObject cart;     // the "/v1/cart" reply body, owned documents taken out of its "data"
  QJsonArray credits;   // the credit packages
  QJsonObject user;     // the signed-in user's record
};
struct CartErrorState {};

using CartState = std::variant<CartInitial, CartLoadingState, CartSuccessState, CartErrorState>;
