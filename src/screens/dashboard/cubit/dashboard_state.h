#pragma once
// States of the home page's holder: nothing yet, loading, the two lists with
// the language they were asked in, or a failure.
#include <QJsonArray>
#include <QString>
#include <variant>

struct DashboardInitial {};
struct DashboardLoadingState {};
struct DashboardSuccessState {
  QJsonArray data;        // the home sections, as the service sent them
  QJsonArray publishers;  // the publishers of the strip
  QString lang;           // the preference "lang" the load sent; empty when unset
};
struct DashboardErrorState {};

using DashboardState = std::variant<DashboardInitial, DashboardLoadingState, DashboardSuccessState, DashboardErrorState>;
