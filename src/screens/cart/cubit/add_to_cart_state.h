#pragma once
// States of the application-wide cart operation holder: none yet, an add or
// remove under way, and how the last one ended.
#include <variant>

struct AddToCartInitial {};
struct AddToCartLoadingState {};
struct AddToCartSuccessState {};
struct AddToCartErrorState {};

using AddToCartState = std::variant<AddToCartInitial, AddToCartLoadingState, AddToCartSuccessState, AddToCartErrorState>;
