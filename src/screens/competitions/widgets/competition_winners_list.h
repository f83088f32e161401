#pragma once
// The winners of a competition: a block headed "winners" with a carousel of
// round pictures and names; a picture that cannot be had gives way to the
// application icon in a brand-coloured ring. Winner tiles do not react.
#include "screens/competitions/widgets/competition_block.h"

class CompetitionWinnersList final : public CompetitionBlock {
  Q_OBJECT
public:
  // `winners`: the competition's "winners" object, its "data" the winners.
  explicit CompetitionWinnersList(const QJsonValue &winners, QWidget *parent = nullptr);

  QWidget *bookItem_(const QJsonObject &entry);

  static constexpr double itemFraction = 0.11;
  static constexpr int pictureSide = 100;

protected:
  [[nodiscard]] double viewportFraction(double) const override { return itemFraction; }
  QWidget *itemWidget(const QJsonObject &entry) override { return bookItem_(entry); }
};
