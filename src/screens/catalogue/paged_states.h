#pragma once
// States of the catalogue's paged lists. Each holder has a family of its own
// (a tag type tells them apart); every state but the first names the filter
// it belongs to, so a screen draws only the states of its own list.
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <variant>

// Where a success leaves the list: what the view needs to append the new
// items to the cards it shows, or to build them anew.
struct PagedListShape {
  quint64 generation = 0;  // changes when the list was replaced (a page 1)
  bool atEnd = false;      // no page follows
};

// The four search lists: the filter is the search expression.
template <class Tag>
struct SearchListInitial {};
template <class Tag>
struct SearchListLoading {
  QString params;
};
template <class Tag>
struct SearchListSuccess {
  QString params;
  QJsonArray data;  // every item fetched so far, without repeats
  PagedListShape shape;
};
template <class Tag>
struct SearchListError {
  QString params;
};
template <class Tag>
using SearchListState = std::variant<SearchListInitial<Tag>, SearchListLoading<Tag>, SearchListSuccess<Tag>, SearchListError<Tag>>;

// One entity with its documents: the filter is the kind and the id.
template <class Tag>
struct EntityInitial {};
template <class Tag>
struct EntityLoading {
  QString kind;  // as the service names it ("categories", "authors", "producer")
  QString id;
};
template <class Tag>
struct EntitySuccess {
  QString kind;
  QString id;
  QJsonValue entity;    // the entity reply's "data", as it came
  QJsonArray documents;
  PagedListShape shape;
};
template <class Tag>
struct EntityError {
  QString kind;
  QString id;
};
template <class Tag>
using EntityState = std::variant<EntityInitial<Tag>, EntityLoading<Tag>, EntitySuccess<Tag>, EntityError<Tag>>;
