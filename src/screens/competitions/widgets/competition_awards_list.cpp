/*
 * Fills a CompetitionBlock with award pictures: Look{} gives no heading and no background box, and
 * each entry becomes a rounded picture tile that opens its document page.
 */
#include "screens/competitions/widgets/competition_awards_list.h"

#include "core/json.h"
#include "screens/competitions/community_style.h"
#include "screens/dashboard/widgets/home_style.h"
#include "widgets/picture_box.h"
#include "widgets/tappable.h"

CompetitionAwardsList::CompetitionAwardsList(const QJsonValue &awards, QWidget *parent)
    : CompetitionBlock(awards, Look{}, parent) {
  setObjectName(QStringLiteral("competitionAwardsList"));
  build();
}

// One award fills the whole carousel page at any block width.
double CompetitionAwardsList::viewportFraction(double) const { return 1.0; }

CarouselOptions CompetitionAwardsList::carouselOptions() const {
  CarouselOptions o = CompetitionBlock::carouselOptions();
  // Every 4 s, over 800 ms; back to the first after the last.
  o.autoPlay = true;
  o.autoPlayIntervalMs = 4000;
  o.autoPlayAnimationMs = 800;
  return o;
}

QWidget *CompetitionAwardsList::bookItem_(const QJsonObject &entry) {
  auto *tile = new PictureBox;
  tile->setObjectName(QStringLiteral("awardTile"));
  tile->setRadius(16);
  tile->setFallbackColor(home::placeholderGrey);
  tile->setSource(json::text(entry, QStringLiteral("image")), PictureBox::Fit::Fill);
  const QString webId = json::text(entry, QStringLiteral("web_id"));
  // webId is copied into the handler, so the tap still works once entry is gone; an empty id is
  // passed as it is.
  Tappable::attach(tile, [webId] { community::openId(QStringLiteral("/document/"), webId); });
  return tile;
}
