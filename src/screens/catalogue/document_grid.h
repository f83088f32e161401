#pragma once
// The item builders of the catalogue's lists: a painted grid over a list
// that grows page by page. A list that continues the one shown (the same
// generation) adds cards after the last; another one starts the grid anew.
#include "screens/catalogue/grid_document_card.h"
#include "screens/catalogue/painted_grid.h"

#include <QJsonArray>
#include <vector>

class DocumentGrid : public PaintedGrid {
  Q_OBJECT
public:
  DocumentGrid(const QJsonArray &data, quint64 generation, const GridCardStyle &style, Layout layout,
               QWidget *parent = nullptr);

  void setData(const QJsonArray &data, quint64 generation);
  [[nodiscard]] const QJsonArray &data() const { return data_; }
  [[nodiscard]] quint64 generation() const { return generation_; }
  [[nodiscard]] const GridCardStyle &style() const { return style_; }
  // The favourites the cards show until the next change arrives.
  void setFavorites(const QJsonArray &ids);
  [[nodiscard]] const QJsonArray &favorites() const { return favorites_; }
  // The card of an item, read from the list when first asked for.
  [[nodiscard]] const GridDocumentCard &card(int index) const;
  // The bookmark of an item's card, in the grid's coordinates.
  [[nodiscard]] QRect bookmarkRect(int index) const;

protected:
  [[nodiscard]] CardPaint cardPaint(int index) const override;
  [[nodiscard]] QString imageAddress(int index) const override;
  [[nodiscard]] QRectF imageRect(QSizeF size) const override;
  void activate(int index, QPointF at) override;
  [[nodiscard]] bool leadsSomewhere(int index) const override;
  [[nodiscard]] QString accessibleText(int index) const override;

private:
  void followFavorites(const QJsonArray &ids);
  [[nodiscard]] bool rtl() const { return layoutDirection() == Qt::RightToLeft; }

  QJsonArray data_;
  GridCardStyle style_;
  QJsonArray favorites_;
  quint64 generation_ = 0;
  // Cards read so far, by item; a new list starts them again.
  mutable std::vector<std::optional<GridDocumentCard>> cards_;
};

class ContributorGrid : public PaintedGrid {
  Q_OBJECT
public:
  // Cells of 0.85, columns 6, 4, 2; a tap opens `routePrefix` + "web_id".
  ContributorGrid(const QJsonArray &data, quint64 generation, const QString &routePrefix, QWidget *parent = nullptr);
  void setData(const QJsonArray &data, quint64 generation);
  [[nodiscard]] const QJsonArray &data() const { return data_; }
  [[nodiscard]] QString route(int index) const;
  [[nodiscard]] QString title(int index) const;

protected:
  [[nodiscard]] CardPaint cardPaint(int index) const override;
  [[nodiscard]] QString imageAddress(int index) const override;
  [[nodiscard]] QRectF imageRect(QSizeF size) const override;
  void activate(int index, QPointF at) override;
  [[nodiscard]] bool leadsSomewhere(int index) const override;
  [[nodiscard]] QString accessibleText(int index) const override;

private:
  QJsonArray data_;
  QString routePrefix_;
  quint64 generation_ = 0;
};
