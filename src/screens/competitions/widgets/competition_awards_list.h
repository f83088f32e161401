#pragma once
// The awards of a competition: one award picture at a time, moving on by
// itself every 4 seconds (back to the first after the last) while the page
// is the current route. An award opens its document page.
#include "screens/competitions/widgets/competition_block.h"

class CompetitionAwardsList final : public CompetitionBlock {
  Q_OBJECT
public:
  // `awards`: the competition's "awards" object, its "data" the awards.
  explicit CompetitionAwardsList(const QJsonValue &awards, QWidget *parent = nullptr);

  QWidget *bookItem_(const QJsonObject &entry);

protected:
  [[nodiscard]] double viewportFraction(double blockWidth) const override;
  [[nodiscard]] CarouselOptions carouselOptions() const override;
  QWidget *itemWidget(const QJsonObject &entry) override { return bookItem_(entry); }
};
