/*
 * Feeds PaintedGrid two kinds of cards from JSON arrays. Document cards are built lazily per index
 * and kept; contributor cards are rebuilt from the JSON on every call. Each grid remembers the
 * generation of its list: a list of the same generation that is no shorter is appended, and
 * anything else resets the grid. Document grids whose style lets the bookmark act follow the
 * favourites notifier, and their bookmark taps go to one shared FavoriteService; other taps open
 * the card's route with its web id.
 */
#include "screens/catalogue/document_grid.h"

#include "screens/catalogue/catalogue_links.h"
#include "screens/catalogue/contributor_card.h"
#include "services/favorite_service.h"

#include <QApplication>
#include <QJsonObject>
#include <QPainter>

namespace {
// A list continues the one shown when it is of the same generation and no
// shorter; anything else is a list of its own.
bool continues(quint64 shownGeneration, qsizetype shownCount, quint64 generation, qsizetype count) {
  // With generation 3 and 20 items shown, generation 3 with 40 items appends, while generation 3
  // with 10 items or generation 4 with any count resets.
  return generation == shownGeneration && count >= shownCount;
}

// One service for every grid: a grid may go while its toggle is under way.
FavoriteService &favoriteService() {
  // Function-local static, built on first use and kept until program exit.
  static FavoriteService service;
  return service;
}

PagedGrid::Layout withOverhang(PagedGrid::Layout layout) {
  layout.overhang = GridCardStyle::overhang;
  return layout;
}
}  // namespace

// ---------------------------------------------------------------- documents

DocumentGrid::DocumentGrid(const QJsonArray &data, quint64 generation, const GridCardStyle &style, Layout layout,
                           QWidget *parent)
    : PaintedGrid(withOverhang(std::move(layout)), parent), data_(data), style_(style), generation_(generation) {
  setObjectName(QStringLiteral("documentGrid"));
  // Cards start from the copy kept of the favourites; the fresh list, and
  // every toggle made anywhere, comes with the notifier.
  if (style_.bookmarkActs) {
    favorites_ = FavoriteService::storedFavorites();
    // The grid is the connection's context, so the connection ends when the grid goes.
    connect(&FavoriteNotifier::instance(), &FavoriteNotifier::changed, this,
            [this](const QJsonArray &list) { followFavorites(list); });
  }
  cards_.resize(static_cast<size_t>(data_.size()));
  reset(static_cast<int>(data_.size()));
}

void DocumentGrid::setData(const QJsonArray &data, quint64 generation) {
  const bool more = continues(generation_, data_.size(), generation, data.size());
  data_ = data;
  generation_ = generation;
  // On a continuation the built cards are kept and resize only adds empty slots for the new items;
  // otherwise every card is dropped and built again from the new data on demand.
  if (!more) cards_.clear();
  cards_.resize(static_cast<size_t>(data_.size()));
  if (more)
    append(static_cast<int>(data_.size()));
  else
    reset(static_cast<int>(data_.size()));
}

void DocumentGrid::setFavorites(const QJsonArray &ids) { followFavorites(ids); }

void DocumentGrid::followFavorites(const QJsonArray &ids) {
  // Stored even when the bookmark does not act, so cards built later start from the latest list.
  // Only cards already built whose state differs are updated and repainted.
  favorites_ = ids;
  if (!style_.bookmarkActs) return;
  for (size_t i = 0; i < cards_.size(); ++i) {
    if (!cards_[i]) continue;
    const bool now = FavoriteService::contains(ids, cards_[i]->documentId());
    if (now == cards_[i]->isFavorite()) continue;
    cards_[i]->setFavorite(now);
    repaintCell(static_cast<int>(i));
  }
}

const GridDocumentCard &DocumentGrid::card(int index) const {
  auto &slot = cards_.at(static_cast<size_t>(index));
  // The first call for an index builds its card with the favourites held at that moment; later
  // changes reach it through followFavorites.
  if (!slot) slot.emplace(data_.at(index).toObject(), style_, favorites_);
  return *slot;
}

QRect DocumentGrid::bookmarkRect(int index) const {
  const QRect outer = outerRect(index);
  return card(index).bookmarkRect(QSizeF(outer.size()), rtl()).translated(outer.topLeft());
}

PaintedGrid::CardPaint DocumentGrid::cardPaint(int index) const {
  // The card is copied into each painter, so the painters need nothing from the grid, and the
  // right-to-left flag is read now. The painters are the whole card, the cover with its marks, and
  // the box alone.
  const GridDocumentCard c = card(index);
  const bool right = rtl();
  return {[c, right](QPainter &p, QSizeF size, const QImage &cover) {
            c.paintBox(p, size);
            c.paintCover(p, size, cover);
            c.paintMarks(p, size);
            c.paintPanel(p, size, right);
          },
          [c](QPainter &p, QSizeF size, const QImage &cover) {
            c.paintCover(p, size, cover);
            c.paintMarks(p, size);
          },
          [c](QPainter &p, QSizeF size) { c.paintBox(p, size); }};
}

QString DocumentGrid::imageAddress(int index) const { return card(index).imageAddress(); }

QRectF DocumentGrid::imageRect(QSizeF size) const { return GridDocumentCard::coverRect(size, style_); }

void DocumentGrid::activate(int index, QPointF at) {
  const GridDocumentCard &c = card(index);
  const QSizeF size(outerRect(index).size());
  // A tap within 4 pixels of the bookmark toggles the favourite, or does nothing when the card has
  // no document id. Any other tap opens the route, which does nothing when the route is empty.
  if (style_.bookmarkActs && c.bookmarkRect(size, rtl()).adjusted(-4, -4, 4, 4).contains(at.toPoint())) {
    if (!c.documentId().isEmpty()) favoriteService().addToFavorite(c.documentId(), this);
    return;
  }
  cataloguelinks::open(c.route(), {{QStringLiteral("web_id"), c.webId()}});
}

// With bookmark acts, a card counts as leading somewhere even without a route, since its bookmark
// can still be tapped.
bool DocumentGrid::leadsSomewhere(int index) const { return !card(index).route().isEmpty() || style_.bookmarkActs; }

QString DocumentGrid::accessibleText(int index) const {
  const GridDocumentCard &c = card(index);
  QStringList parts{c.texts().title, c.texts().publisher, c.texts().price};
  // Empty parts are dropped: title "A", no publisher and price "B" read "A, B".
  parts.removeAll(QString());
  return parts.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- contributors

ContributorGrid::ContributorGrid(const QJsonArray &data, quint64 generation, const QString &routePrefix, QWidget *parent)
    : PaintedGrid(Layout{&PagedGrid::sixFourTwo, 0.85, 12, 7.5, GridCardStyle::overhang}, parent), data_(data),
      routePrefix_(routePrefix), generation_(generation) {
  setObjectName(QStringLiteral("contributorGrid"));
  reset(static_cast<int>(data_.size()));
}

void ContributorGrid::setData(const QJsonArray &data, quint64 generation) {
  const bool more = continues(generation_, data_.size(), generation, data.size());
  data_ = data;
  generation_ = generation;
  if (more)
    append(static_cast<int>(data_.size()));
  else
    reset(static_cast<int>(data_.size()));
}

// Each of these accessors builds a ContributorCard from the item's JSON; the contributor grid
// keeps no cards.
QString ContributorGrid::route(int index) const { return ContributorCard(data_.at(index).toObject(), routePrefix_).route(); }

QString ContributorGrid::title(int index) const { return ContributorCard(data_.at(index).toObject(), routePrefix_).title(); }

PaintedGrid::CardPaint ContributorGrid::cardPaint(int index) const {
  const ContributorCard c(data_.at(index).toObject(), routePrefix_);
  // The font and text colour are taken when the painters are made, not when they run.
  const QFont font = QApplication::font(this);
  const QColor color = palette().color(QPalette::WindowText);
  return {[c, font, color](QPainter &p, QSizeF size, const QImage &logo) {
            ContributorCard::paintBox(p, size);
            ContributorCard::paintLogo(p, size, logo);
            p.setRenderHint(QPainter::Antialiasing);
            c.paintTitle(p, size, font, color);
          },
          [](QPainter &p, QSizeF size, const QImage &logo) { ContributorCard::paintLogo(p, size, logo); },
          [](QPainter &p, QSizeF size) { ContributorCard::paintBox(p, size); }};
}

QString ContributorGrid::imageAddress(int index) const {
  return ContributorCard(data_.at(index).toObject(), routePrefix_).logoAddress();
}

QRectF ContributorGrid::imageRect(QSizeF size) const { return ContributorCard::logoRect(size); }

// Where the tap fell does not matter: the whole card opens the contributor's route.
void ContributorGrid::activate(int index, QPointF) {
  const ContributorCard c(data_.at(index).toObject(), routePrefix_);
  cataloguelinks::open(c.route(), {{QStringLiteral("web_id"), c.webId()}});
}

bool ContributorGrid::leadsSomewhere(int index) const { return !route(index).isEmpty(); }

QString ContributorGrid::accessibleText(int index) const { return title(index); }
