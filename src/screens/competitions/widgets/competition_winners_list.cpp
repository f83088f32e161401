#include "screens/competitions/widgets/competition_winners_list.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/competitions/community_style.h"
#include "widgets/clamped_text.h"
#include "widgets/picture_box.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The ring that stands for a picture that cannot be had: the brand colour,
// 6 wide, around the application icon at 50 by 50.
void ring(QPainter &p, const QRectF &box) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setPen(QPen(community::brand, 6));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(box.adjusted(3, 3, -3, -3));
  static const QImage icon(QStringLiteral(":/assets/icons/main_icon.png"));
  const double side = qMin(50.0, box.width() / 2);
  const QSizeF fitted = QSizeF(icon.size()).scaled(side, side, Qt::KeepAspectRatio);
  p.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), icon);
}

// The picture and the name under it, in the middle of the tile; the round
// picture is 100 across, less when the tile is narrower.
class WinnerTile final : public QWidget {
public:
  explicit WinnerTile(const QJsonObject &entry) {
    setObjectName(QStringLiteral("winnerTile"));
    picture_ = new PictureBox(this);
    picture_->setObjectName(QStringLiteral("winnerPicture"));
    picture_->setRound(true);
    picture_->setFallbackPainter(ring);
    picture_->setSource(json::text(entry, QStringLiteral("image")), PictureBox::Fit::Cover);
    name_ = new ClampedText(json::text(entry, QStringLiteral("name")), community::font("sans", 12), community::grey, 1,
                            Qt::AlignHCenter, this);
    name_->setObjectName(QStringLiteral("winnerName"));
  }

protected:
  void resizeEvent(QResizeEvent *) override {
    const int side = qMin(CompetitionWinnersList::pictureSide, width());
    const int nameH = name_->heightForWidth(width());
    const int top = qMax(0, (height() - side - 6 - nameH) / 2);
    picture_->setGeometry((width() - side) / 2, top, side, side);
    name_->setGeometry(0, top + side + 6, width(), nameH);
  }

private:
  PictureBox *picture_;
  ClampedText *name_;
};
}  // namespace

CompetitionWinnersList::CompetitionWinnersList(const QJsonValue &winners, QWidget *parent)
    : CompetitionBlock(winners, Look{loc::t("winners"), community::brand, QColor()}, parent) {
  setObjectName(QStringLiteral("competitionWinnersList"));
  build();
}

QWidget *CompetitionWinnersList::bookItem_(const QJsonObject &entry) { return new WinnerTile(entry); }
