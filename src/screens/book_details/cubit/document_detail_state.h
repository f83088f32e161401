#pragma once
// States of the document page's holder: nothing yet, loading, the document's
// "data" object, or a failure.
#include <QJsonObject>
#include <variant>

struct DocumentDetailInitial {};
struct DocumentDetailLoadingState {};
struct DocumentDetailSuccessState {
  QJsonObject data;  // the DocumentDetail map
};
struct DocumentDetailErrorState {};

using DocumentDetailState =
    std::variant<DocumentDetailInitial, DocumentDetailLoadingState, DocumentDetailSuccessState, DocumentDetailErrorState>;
