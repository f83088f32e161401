#pragma once
// The one price rule of every card and row that shows a document's price,
// and of the sums the cart pays.
//
// Only "digital_price" decides: a whole amount of 0 or more (a number or its
// decimal text) is sound; the number 0 reads "free", any other sound amount
// (the text "0" too) reads the grouped amount with its suffix; anything else
// (negative, a fraction, words, missing) shows no price at all and cannot be
// paid for. "cover_price" only sets the struck text, and only when it is a
// sound amount above 0.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace price {

// A whole amount written as a number or as decimal text; nullopt for anything
// else (fractions, words, values beyond what a double holds exactly).
std::optional<qint64> wholeNumber(const QJsonValue &v);
// A price the service may charge: a whole amount of 0 or more.
std::optional<qint64> amount(const QJsonValue &v);

// What follows the grouped amount: one blank and the record's "unit", or
// two blanks and the text of "toman" (carousels, contributor pages,
// competitions, the quick search, the favourites grid).
enum class Suffix { Unit, Toman };

struct Texts {
  QString price;        // the text of "free", the amount with its suffix, or empty
  QString priceBare;    // the text of "free", the grouped amount alone, or empty
  QString struck;       // the printed price with its suffix, or empty
  QString struckBare;   // the printed price's grouped digits alone, or empty
  bool free = false;    // the price reads "free"
  bool sound = false;   // "digital_price" is a price that can be paid
};

Texts of(const QJsonObject &doc, Suffix suffix);
// The grouped amount with the suffix ("25,000 تومان").
QString withSuffix(qint64 amount, const QJsonObject &doc, Suffix suffix);

// An account's credit ("credit", a number or its text) grouped, with one
// blank and the "unit" of its "credit_details" when there is one; empty
// when the record has no credit.
QString credit(const QJsonObject &user);

}  // namespace price
