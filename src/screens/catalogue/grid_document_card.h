#pragma once
// The document card of the catalogue's grids: the cover over a white panel
// with the title, the publisher, the rating, and a row with the bookmark,
// the cart mark, a struck price and the price; the branded mark and the
// file-type badge over the cover. The grids differ in small ways, told by
// GridCardStyle. Painted once into a picture (over a box and shadow shared
// by every card of its size) and then only copied, so a scrolling grid
// costs little per frame.
#include <QCoro/QCoroTask>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QWidget>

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

  // Room left around the card inside its widget for the shadow.
  static constexpr int overhang = 6;
};

class GridDocumentCard final : public QWidget {
  Q_OBJECT
public:
  GridDocumentCard(const QJsonObject &item, const GridCardStyle &style, const QJsonArray &favorites,
                   QWidget *parent = nullptr);

  // What the card shows, read leniently: a missing key or a value of another
  // kind gives the default, never a failure.
  struct Texts {
    QString title;
    QString publisher;
    QString rate;           // the "rate" text when it reads as a number, else "0"
    bool fullStar = false;  // rate above 2.5
    QString price;          // "free" for a "digital_price" of the number 0, else amount and unit
    QString struck;         // the grouped printed price above 0, or the "discount"
  };
  [[nodiscard]] static Texts textsFor(const QJsonObject &item, GridCardStyle::Struck struck);

  [[nodiscard]] const Texts &texts() const { return texts_; }
  [[nodiscard]] QString documentId() const { return id_; }
  [[nodiscard]] QString webId() const { return webId_; }
  [[nodiscard]] bool isFavorite() const { return favorite_; }
  [[nodiscard]] bool coverShown() const { return !cover_.isNull(); }
  [[nodiscard]] QString badgeIcon() const { return badge_; }
  // The card's box, and the bookmark, in the widget's coordinates.
  [[nodiscard]] QRectF cardRect() const;
  [[nodiscard]] QRectF coverRect() const;
  // Makes the card's picture now (in idle time) so that its first frame
  // only copies it.
  void prepare();
  [[nodiscard]] QRect bookmarkRect() const;
  // Where a tap leads; empty when nowhere.
  [[nodiscard]] QString route() const;

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  QCoro::Task<void> loadCover(QSize size);
  void render();
  void invalidate();
  [[nodiscard]] bool rtl() const;

  GridCardStyle style_;
  QString id_;
  QString webId_;
  QString imageAddress_;
  QString badge_;
  Texts texts_;
  bool favorite_ = false;
  QImage cover_;       // scaled to the cover's box in device pixels
  QSize coverWanted_;  // the size last asked for
  QPixmap picture_;
  bool pressed_ = false;
};
