/*
 * States of LanguageCubit: nothing yet, fetching, the parsed languages, or a failure.
 */
#pragma once
#include "data/models/language_model.h"

#include <QList>
#include <variant>

struct LanguageInitial {};
struct LanguageLoadingState {};
struct LanguageLoadedState {
  QList<LanguageModel> data;
};
struct LanguageErrorState {};

using LanguageState = std::variant<LanguageInitial, LanguageLoadingState, LanguageLoadedState, LanguageErrorState>;
