#pragma once
// The related-books holder never changes its state: it only carries the request.
#include <variant>

struct RelatedBooksInitial {};
using RelatedBooksState = std::variant<RelatedBooksInitial>;
