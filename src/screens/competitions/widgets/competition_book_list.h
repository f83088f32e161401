#pragma once
// The books of a competition: a brand-coloured block headed "books" with a
// carousel of book cards (cover, title, author, publisher, rating, price),
// five, four or two across by the block's width. A card opens the book's
// document page.
#include "screens/competitions/widgets/competition_block.h"

#include <QSize>

class CompetitionBookList final : public CompetitionBlock {
  Q_OBJECT
public:
  // `documents`: the competition's "documents" object, its "data" the books.
  explicit CompetitionBookList(const QJsonValue &documents, QWidget *parent = nullptr);

  // Books across for a block width: 5 above 1200, 4 above 800, else 2.
  [[nodiscard]] static int itemsAcross(double width);

  // What a book card shows, read leniently: a missing text is empty, a
  // "rate" that is no number reads 0.
  struct Texts {
    QString title;
    QString author;     // the first author's title, or empty
    QString publisher;
    QString rate;
    bool fullStar = false;  // rate above 2.5
    QString price;      // "free" for the number 0, else the grouped amount, two blanks and "toman"
  };
  [[nodiscard]] static Texts describe(const QJsonObject &entry);

  // One book card at an item width, and the white panel under its cover.
  QWidget *bookItem_(const QJsonObject &entry, double width);
  static QWidget *buildItemDescription_(const QJsonObject &entry, QSize limits, double panelHeight);

protected:
  [[nodiscard]] double viewportFraction(double blockWidth) const override;
  QWidget *itemWidget(const QJsonObject &entry) override;
};
