#pragma once
// The item builders of the catalogue's lists: a PagedGrid over a list that
// grows page by page. A list that continues the one shown (the same
// generation) adds cards after the last; another one starts the grid anew.
#include "screens/catalogue/grid_document_card.h"
#include "screens/catalogue/paged_grid.h"

#include <QJsonArray>

class DocumentGrid : public PagedGrid {
  Q_OBJECT
public:
  DocumentGrid(const QJsonArray &data, quint64 generation, const GridCardStyle &style, Layout layout,
               QWidget *parent = nullptr);

  void setData(const QJsonArray &data, quint64 generation);
  [[nodiscard]] const QJsonArray &data() const { return data_; }
  [[nodiscard]] quint64 generation() const { return generation_; }
  [[nodiscard]] const GridCardStyle &style() const { return style_; }
  // The favourites that cards made from now on start from; cards already
  // made follow every change by themselves.
  void setFavorites(const QJsonArray &ids) { favorites_ = ids; }
  [[nodiscard]] const QJsonArray &favorites() const { return favorites_; }
  [[nodiscard]] QList<GridDocumentCard *> cards() const;

private:
  QJsonArray data_;
  GridCardStyle style_;
  QJsonArray favorites_;
  quint64 generation_ = 0;
};

class ContributorGrid : public PagedGrid {
  Q_OBJECT
public:
  // Cells of 0.85, columns 6, 4, 2; a tap opens `routePrefix` + "web_id".
  ContributorGrid(const QJsonArray &data, quint64 generation, const QString &routePrefix, QWidget *parent = nullptr);
  void setData(const QJsonArray &data, quint64 generation);
  [[nodiscard]] const QJsonArray &data() const { return data_; }

private:
  QJsonArray data_;
  QString routePrefix_;
  quint64 generation_ = 0;
};
