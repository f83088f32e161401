#pragma once
// States of LorvendaneCubit: nothing yet, page 1 loading, the free and
// discounted documents so far, or a failure.
#include "screens/catalogue/paged_states.h"

#include <QJsonArray>
#include <variant>

struct LorvendaneInitial {};
struct LorvendaneLoadingState {};
struct LorvendaneSuccessState {
  QJsonArray data;
  PagedListShape shape;
};
struct LorvendaneErrorState {};

using LorvendaneState = std::variant<LorvendaneInitial, LorvendaneLoadingState, LorvendaneSuccessState, LorvendaneErrorState>;
