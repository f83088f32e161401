#include "screens/catalogue/document_grid.h"

#include "screens/catalogue/contributor_card.h"
#include "services/favorite_service.h"

#include <QJsonObject>

namespace {
// A list continues the one shown when it is of the same generation and no
// shorter; anything else is a list of its own.
bool continues(quint64 shownGeneration, qsizetype shownCount, quint64 generation, qsizetype count) {
  return generation == shownGeneration && count >= shownCount;
}
}  // namespace

DocumentGrid::DocumentGrid(const QJsonArray &data, quint64 generation, const GridCardStyle &style, Layout layout,
                           QWidget *parent)
    : PagedGrid(
          [&] {
            layout.overhang = GridCardStyle::overhang;
            return layout;
          }(),
          [this](int index) -> QWidget * {
            return new GridDocumentCard(data_.at(index).toObject(), style_, favorites_);
          },
          parent),
      data_(data), style_(style), generation_(generation) {
  setObjectName(QStringLiteral("documentGrid"));
  // Cards start from the copy kept of the favourites; the fresh list comes
  // with the notifier.
  if (style_.bookmarkActs) {
    favorites_ = FavoriteService::storedFavorites();
    connect(&FavoriteNotifier::instance(), &FavoriteNotifier::changed, this,
            [this](const QJsonArray &list) { favorites_ = list; });
  }
  reset(static_cast<int>(data_.size()));
}

void DocumentGrid::setData(const QJsonArray &data, quint64 generation) {
  const bool more = continues(generation_, data_.size(), generation, data.size());
  data_ = data;
  generation_ = generation;
  if (more) append(static_cast<int>(data_.size()));
  else reset(static_cast<int>(data_.size()));
}

QList<GridDocumentCard *> DocumentGrid::cards() const {
  QList<GridDocumentCard *> out;
  for (QWidget *w : cells())
    if (auto *card = qobject_cast<GridDocumentCard *>(w)) out << card;
  return out;
}

ContributorGrid::ContributorGrid(const QJsonArray &data, quint64 generation, const QString &routePrefix, QWidget *parent)
    : PagedGrid(Layout{&PagedGrid::sixFourTwo, 0.85, 12, 7.5, GridCardStyle::overhang},
                [this](int index) -> QWidget * { return new ContributorCard(data_.at(index).toObject(), routePrefix_); },
                parent),
      data_(data), routePrefix_(routePrefix), generation_(generation) {
  setObjectName(QStringLiteral("contributorGrid"));
  reset(static_cast<int>(data_.size()));
}

void ContributorGrid::setData(const QJsonArray &data, quint64 generation) {
  const bool more = continues(generation_, data_.size(), generation, data.size());
  data_ = data;
  generation_ = generation;
  if (more) append(static_cast<int>(data_.size()));
  else reset(static_cast<int>(data_.size()));
}
