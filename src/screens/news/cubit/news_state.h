#pragma once
// States of the news page: nothing yet, loading, the blog posts as the
// service listed them, or a failure.
#include <QJsonArray>
#include <variant>

struct NewsInitial {};
struct NewsLoadingState {};
struct NewsSuccessState {
  QJsonArray data;  // the posts, in reply order
};
struct NewsErrorState {};

using NewsState = std::variant<NewsInitial, NewsLoadingState, NewsSuccessState, NewsErrorState>;
