/*
 * Builds the branded document grid: a fixed card style passed to DocumentGrid with the seven, five
 * or three column layout and a cell ratio of 0.53, then a fetch of the reader's favourites that is
 * not awaited.
 */
#include "screens/lorvendane/lorvendane_builder_widget.h"

#include "services/favorite_service.h"

#include <QPointer>

GridCardStyle LorvendaneBuilderWidget::cardStyle() {
  GridCardStyle s;
  s.clipped = false;
  s.titleBlock = 40;
  s.bookmarkActs = true;
  s.struck = GridCardStyle::Struck::Discount;
  // Both directions share a struck size of 12; only the price size differs, 14 against 12.
  s.struckSizeRtl = s.struckSizeLtr = 12;
  s.priceSizeRtl = 14;
  s.priceSizeLtr = 12;
  s.cartHeight = 24;
  return s;
}

LorvendaneBuilderWidget::LorvendaneBuilderWidget(const QJsonArray &data, quint64 generation, QWidget *parent)
    : DocumentGrid(data, generation, cardStyle(), Layout{&PagedGrid::sevenFiveThree, 0.53}, parent) {
  setObjectName(QStringLiteral("lorvendaneBuilder"));
  getFavorites();
}

QCoro::Task<void> LorvendaneBuilderWidget::getFavorites() {
  // The service stores the list and tells every card; a failure leaves the
  // bookmarks as they are.
  FavoriteService service;
  QCoro::Task<std::optional<QJsonArray>> task = service.getAllFav();
  co_await task;
}
