#pragma once
// States of the questions and answers: nothing yet, loading, the service's
// flat list of entries with the language it was asked in, or a failure.
#include <QJsonArray>
#include <QString>
#include <optional>
#include <variant>

struct FAQInitial {};
struct FAQLoadingState {};
struct FAQSuccessState {
  QJsonArray data;                  // the entries, raw, in reply order
  std::optional<QString> lang;      // the preference "lang" the load sent; unset when none was stored
};
struct FAQErrorState {};

using FAQState = std::variant<FAQInitial, FAQLoadingState, FAQSuccessState, FAQErrorState>;
