#pragma once
// The document card of the carousels: cover, title, author, publisher,
// rating, the bookmark, the cart mark and the price. Drawn in one piece (a
// home page shows many of them); a tap on the bookmark toggles the favourite,
// a tap anywhere else opens the document page.
#include <QCoro/QCoroTask>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

class DocumentCard final : public QWidget {
  Q_OBJECT
public:
  // `bookmarkActs` false: the bookmark is an outline for show (the
  // contributor page's carousel).
  DocumentCard(const QJsonObject &item, const QJsonArray &favorites, QWidget *parent = nullptr, bool bookmarkActs = true);

  // What the card shows, read leniently from a document of a list: a value
  // of the wrong kind gives an empty text, never a failure.
  struct Texts {
    QString title;
    QString author;     // the first author's title, or empty
    QString publisher;
    QString rate;       // the "rate" text when it reads as a number, else "0"
    bool fullStar = false;  // rate above 2.5
    QString price;      // "free", "<grouped amount>  <toman>", or empty
    QString priceBare;  // the same without "toman", for a card too narrow for it
  };
  [[nodiscard]] static Texts textsFor(const QJsonObject &item);

  [[nodiscard]] const Texts &texts() const { return texts_; }
  [[nodiscard]] QString documentId() const { return id_; }
  [[nodiscard]] QString webId() const { return webId_; }
  [[nodiscard]] bool isFavorite() const { return favorite_; }
  [[nodiscard]] bool bookmarkActs() const { return bookmarkActs_; }
  [[nodiscard]] bool coverShown() const { return !cover_.isNull(); }
  // Where the bookmark is, in the card's coordinates.
  [[nodiscard]] QRect bookmarkRect() const;

  // Margins of the card inside its carousel cell; the lower one leaves room
  // for the shadow.
  static constexpr int sideMargin = 5;
  // The contributor page's carousel sets its cards side by side, without
  // the side margin.
  void setSideMargin(int margin);
  [[nodiscard]] int currentSideMargin() const { return sideMargin_; }
  static constexpr int topMargin = 4;
  static constexpr int bottomMargin = 12;
  static constexpr int radius = 15;

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  QCoro::Task<void> loadCover();
  [[nodiscard]] QRectF cardRect() const;
  [[nodiscard]] bool rtl() const;
  void toggleFavorite();

  QString id_;
  QString webId_;
  QString imageAddress_;
  Texts texts_;
  bool favorite_ = false;
  bool bookmarkActs_ = true;
  QImage cover_;
  bool pressed_ = false;
  int sideMargin_ = sideMargin;
};
