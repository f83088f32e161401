#pragma once
// The document card of the catalogue's grids: the cover over a white panel
// with the title, the publisher, the rating, and a row with the bookmark,
// the cart mark, a struck price and the price; the branded mark and the
// file-type badge over the cover. The grids differ in small ways, told by
// GridCardStyle. A card is what one cell of a DocumentGrid shows: it reads
// its item once and paints in layers (the box and shadow shared by every
// card of a size, the cover, the panel), which the grid keeps as pictures.
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRectF>
#include <QString>

class QPainter;

struct GridCardStyle {
  // The cell is clipped to rounded corners (15); otherwise the card's own
  // box (corners of 16) shows with its shadow.
  bool clipped = true;
  // The title sits in a block this high (0: one line's height).
  int titleBlock = 0;
  // The bookmark is a control that toggles the favourite; otherwise an
  // outline for show.
  bool bookmarkActs = false;
  int actionInset = 4;
  // The struck text: the printed price, or the record's "discount" as it comes.
  enum class Struck { CoverPrice, Discount } struck = Struck::CoverPrice;
  // Text sizes in right-to-left and in left-to-right interfaces.
  int struckSizeRtl = 12, struckSizeLtr = 12;
  int priceSizeRtl = 14, priceSizeLtr = 14;
  int cartHeight = 23;
  // The rate row keeps to the right whatever the direction.
  bool rateRight = false;
  // Title, publisher and rate keep to the right, and rate and prices use
  // "sans", whatever the direction.
  bool alwaysRight = false;

  // Room left around the card inside its cell for the shadow.
  static constexpr int overhang = 6;
};

class GridDocumentCard {
public:
  GridDocumentCard(const QJsonObject &item, const GridCardStyle &style, const QJsonArray &favorites);

  // What the card shows, read leniently: a missing key or a value of another
  // kind gives the default, never a failure.
  struct Texts {
    QString title;
    QString publisher;
    QString rate;           // the "rate" text when it reads as a number, else "0"
    bool fullStar = false;  // rate above 2.5
    QString price;          // "free" for a "digital_price" of the number 0, else amount and unit
    QString priceBare;      // the same without the unit, for a card too narrow for it
    QString struck;         // the grouped printed price above 0, or the "discount"
  };
  [[nodiscard]] static Texts textsFor(const QJsonObject &item, GridCardStyle::Struck struck);

  [[nodiscard]] const Texts &texts() const { return texts_; }
  [[nodiscard]] QString documentId() const { return id_; }
  [[nodiscard]] QString webId() const { return webId_; }
  [[nodiscard]] QString imageAddress() const { return imageAddress_; }
  [[nodiscard]] bool isFavorite() const { return favorite_; }
  void setFavorite(bool on) { favorite_ = on; }
  [[nodiscard]] QString badgeIcon() const { return badge_; }
  // Where a tap leads; empty when nowhere.
  [[nodiscard]] QString route() const;

  // Geometry inside a cell of `size` (the card and the room for its shadow).
  [[nodiscard]] static QRectF cardRect(QSizeF size);
  // The cover takes 0.7 of the card and the panel the rest, except where
  // a short card (three columns in a narrow window) needs more for the
  // panel's lines: the panel takes that from the cover.
  [[nodiscard]] static QRectF coverRect(QSizeF size, const GridCardStyle &style);
  [[nodiscard]] static double panelHeight(QSizeF size, const GridCardStyle &style);
  [[nodiscard]] QRect bookmarkRect(QSizeF size, bool rtl) const;

  // The layers, bottom up: the box with its shadow, the cover (or its grey
  // place while it has not come) with the top corners cut, then the panel
  // and the marks over the cover.
  void paintBox(QPainter &p, QSizeF size) const;
  // `cover` is at the cover's size in device pixels; a null one paints grey.
  void paintCover(QPainter &p, QSizeF size, const QImage &cover) const;
  // The branded mark and the file-type badge, over the cover.
  void paintMarks(QPainter &p, QSizeF size) const;
  // The panel under the cover.
  void paintPanel(QPainter &p, QSizeF size, bool rtl) const;

  // What the action row shows of the prices in a card of `size`: the price
  // (with its unit or bare), whether the struck text shows, and their fonts.
  struct Prices {
    QString price;
    bool struckShown = false;
    QFont priceFont;
    QFont struckFont;
    QRectF row;  // the room of both
  };
  [[nodiscard]] Prices fitPrices(QSizeF size, bool rtl) const;

private:
  [[nodiscard]] double radius() const;

  GridCardStyle style_;
  QString id_;
  QString webId_;
  QString imageAddress_;
  QString badge_;
  Texts texts_;
  bool favorite_ = false;
};
