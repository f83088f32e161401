#pragma once
// States of the competitions list: nothing yet, loading, the competitions as
// the service listed them, or a failure.
#include <QJsonArray>
#include <variant>

struct CompetitionsInitial {};
struct CompetitionsLoadingState {};
struct CompetitionsSuccessState {
  QJsonArray data;  // the competitions, in reply order
};
struct CompetitionsErrorState {};

using CompetitionsState =
    std::variant<CompetitionsInitial, CompetitionsLoadingState, CompetitionsSuccessState, CompetitionsErrorState>;
