#pragma once
// States of the profile's holder: nothing yet, loading, the user with the
// form's lists, sessions and transactions, the stored user while offline, or
// a failure.
#include <QJsonArray>
#include <QJsonObject>
#include <optional>
#include <variant>

struct ProfileInitial {};
struct ProfileLoadingState {};
struct ProfileSuccessState {
  QJsonObject user;  // "data" of "/v1/auth/check"
  // Each "data" list as sent; nullopt when a reply had none.
  std::optional<QJsonArray> cities;
  std::optional<QJsonArray> degrees;
  std::optional<QJsonArray> jobs;
  std::optional<QJsonArray> sessions;
  std::optional<QJsonArray> transactions;
};
struct ProfileOfflineState {
  QJsonObject user;  // the preference "user"
};
struct ProfileErrorState {};

using ProfileState =
    std::variant<ProfileInitial, ProfileLoadingState, ProfileSuccessState, ProfileOfflineState, ProfileErrorState>;
