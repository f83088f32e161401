#pragma once
#include <QJsonArray>
#include <QString>
#include <variant>

struct LibraryInitial {};
struct LibraryLoadingState {};
struct LibrarySuccessState {
  QJsonArray library;    // DocumentSummary maps: the bought books
  QJsonArray study;      // reading-list records: "document" and "page"
  QJsonArray favorites;  // favourite records: "id" and "document"
  QString userId;        // "id" of the stored user
};
struct LibraryErrorState {
  bool unreachable = false;  // no reply at all: the service could not be reached
};

using LibraryState = std::variant<LibraryInitial, LibraryLoadingState, LibrarySuccessState, LibraryErrorState>;
