#pragma once
// States of one competition's page: nothing yet, loading, the competition
// as the service sent it, or a failure.
#include <QJsonObject>
#include <variant>

struct CompetitionDetailInitial {};
struct CompetitionDetailLoadingState {};
struct CompetitionDetailSuccessState {
  QJsonObject data;  // the competition: "image", "title", "description", "documents", "awards", "winners"
};
struct CompetitionDetailErrorState {};

using CompetitionDetailState = std::variant<CompetitionDetailInitial, CompetitionDetailLoadingState,
                                            CompetitionDetailSuccessState, CompetitionDetailErrorState>;
