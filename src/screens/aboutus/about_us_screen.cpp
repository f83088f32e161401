/*
 * Builds the About Us page through Responsive, which calls back into this screen for a mobile,
 * tablet or desktop widget. Each variant is one scrolling column: an introduction card with the
 * building photo, title, subtitle, eight icons and description, then a features heading, three
 * feature rows with the picture switching sides, a second heading and a closing text. The helpers
 * above the class build these pieces; every text is looked up by key through loc::t and named
 * after that key. The wide and narrow introductions differ in card and photo heights, photo fit
 * and where the icons sit.
 */
#include "screens/aboutus/about_us_screen.h"

#include "core/localization.h"
#include "screens/competitions/community_style.h"
#include "utils/utils.h"
#include "widgets/clamped_text.h"
#include "widgets/picture_box.h"
#include "widgets/responsive.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const QString kBuilding = QStringLiteral(":/assets/images/lorvenda_building.png");
// With 20px icons the eight take 160 of the 220, leaving 60 for the seven gaps; with 16px icons,
// 128 leave 92.
constexpr int kIconSpread = 220;
// Texts placed at the right edge whatever the language.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignAbsolute;

ClampedText *text(const char *key, double size, const QColor &color = community::dark, Qt::Alignment align = kRight,
                  int weight = QFont::Normal) {
  auto *t = new ClampedText(loc::t(key), community::font("yekan", size, weight), color, 0, align);
  t->setObjectName(QString::fromLatin1(key));
  return t;
}

// The eight icons spread evenly over a width of 220.
QWidget *iconRow(int side) {
  auto *row = new QWidget;
  row->setObjectName(QStringLiteral("aboutIcons"));
  row->setFixedSize(kIconSpread, side);
  auto *box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  const QStringList &paths = AboutUsScreen::iconPaths();
  for (int i = 0; i < paths.size(); ++i) {
    auto *icon = new PictureBox;
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setFixedSize(side, side);
    icon->setAsset(paths.at(i), PictureBox::Fit::Contain);
    box->addWidget(icon);
    // Stretches go only between icons, none at the ends, so the first and last icon touch the
    // row's edges.
    if (i + 1 < paths.size()) box->addStretch(1);
  }
  return row;
}

QWidget *heading(const char *key) {
  auto *band = text(key, 28, community::dark, Qt::AlignCenter, QFont::Bold);
  band->setFixedHeight(50);
  return band;
}

// One feature: a heading and a text at the right edge, vertically centred,
// taking two thirds of the row; the picture the other third.
QWidget *featureRow(const char *headingKey, const char *textKey, const QString &picture, bool pictureFirst, int height) {
  auto *row = new QWidget;
  row->setObjectName(QStringLiteral("featureRow"));
  // Stretch factors 1 and 2 give the picture a third and the texts two thirds of the width left
  // after the 32px margins and the 16px gap; pictureFirst only swaps their order.
  row->setFixedHeight(height);
  auto *box = new QHBoxLayout(row);
  box->setContentsMargins(32, 0, 32, 0);
  box->setSpacing(16);
  auto *texts = new QWidget;
  auto *column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addStretch(1);
  column->addWidget(text(headingKey, 20, community::dark, kRight, QFont::DemiBold));
  column->addWidget(text(textKey, 14, community::grey));
  column->addStretch(1);
  auto *image = new PictureBox;
  image->setObjectName(QStringLiteral("featurePicture"));
  image->setAsset(picture, PictureBox::Fit::Contain);
  if (pictureFirst) {
    box->addWidget(image, 1);
    box->addWidget(texts, 2);
  } else {
    box->addWidget(texts, 2);
    box->addWidget(image, 1);
  }
  return row;
}

// The introduction's card, `height` high: the building's photo across its
// head; the layout adds the rest to the column below it.
struct Introduction {
  community::Card *card;
  QVBoxLayout *column;
};

Introduction introductionCard(int height, int photoHeight, PictureBox::Fit fit) {
  // The fixed height must hold the photo, the 16px gap, the title part and the description: the
  // wide card, 640 high with a 320 photo, leaves 304; the narrow one, 800 with 200, leaves 584.
  auto *card = new community::Card(16);
  card->setObjectName(QStringLiteral("aboutIntroduction"));
  card->setFixedHeight(height);
  auto *column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto *photo = new PictureBox(card);
  photo->setObjectName(QStringLiteral("aboutBuilding"));
  photo->setRadius(16, 0);
  photo->setFixedHeight(photoHeight);
  photo->setAsset(kBuilding, fit);
  column->addWidget(photo);
  column->addSpacing(16);
  return {card, column};
}

// The description at the introduction's foot, taking what height is left.
void addDescription(QVBoxLayout *column) {
  auto *descBox = new QVBoxLayout;
  descBox->setContentsMargins(32, 16, 32, 16);
  descBox->addWidget(text("about_us_description", 14, community::dark, Qt::AlignJustify));
  descBox->addStretch(1);
  // Stretch factor 1 gives the description the card's leftover height; its own trailing stretch
  // keeps the text at the top of that space.
  column->addLayout(descBox, 1);
}
}  // namespace

const QStringList &AboutUsScreen::iconPaths() {
  static const QStringList paths = [] {
    QStringList out;
    for (const char *name : {"site_icon_prim", "facebook_icon_prim", "twitter_icon_prim", "linkedin_icon_prim",
                             "telegram_icon_prim", "email_icon_prim", "instagram_icon_prim", "eitaa-icon_prim"})
      out << QStringLiteral(":/assets/images/about_us/") + QString::fromLatin1(name) + QStringLiteral(".png");
    return out;
  }();
  return paths;
}

AboutUsScreen::AboutUsScreen(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("aboutUsScreen"));
  isRTL_ = Utils::isAppDirectionRTL();
  // The three builders capture this and run whenever Responsive asks for a variant, so each call
  // builds a fresh widget tree.
  responsive_ = new Responsive([this] { return mobileWidget_(); }, [this] { return tabletWidget_(); },
                               [this] { return desktopWidget_(); }, this);
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(responsive_);
}

QWidget *AboutUsScreen::desktopWidget_() {
  // The direction is read again at each build, so the desktop layout follows the direction at that
  // moment, unlike the tablet one.
  isRTL_ = Utils::isAppDirectionRTL();
  return page(wideIntroduction(isRTL_), false);
}

// The tablet layout keeps the right-to-left values in every language.
QWidget *AboutUsScreen::tabletWidget_() { return page(wideIntroduction(true), false); }

QWidget *AboutUsScreen::mobileWidget_() { return page(narrowIntroduction(), true); }

QWidget *AboutUsScreen::wideIntroduction(bool rtl) {
  const auto [card, column] = introductionCard(640, 320, PictureBox::Fit::Cover);

  auto *titleRow = new QWidget(card);
  titleRow->setObjectName(QStringLiteral("aboutTitleRow"));
  // The left-to-right title row is 120 high, the right-to-left one 85.
  titleRow->setFixedHeight(rtl ? 85 : 120);
  auto *row = new QHBoxLayout(titleRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto *names = new QWidget(titleRow);
  auto *namesBox = new QVBoxLayout(names);
  namesBox->setContentsMargins(0, 0, 0, 0);
  namesBox->setSpacing(4);
  // Layout margins keep their sides in either direction.
  auto sides = [](QBoxLayout *box, int left, int right) { box->setContentsMargins(left, 0, right, 0); };
  auto *titleHolder = new QHBoxLayout;
  sides(titleHolder, 0, 32);  // the title: 32 on the right in every case
  titleHolder->addWidget(text("about_us", 28, community::dark, kRight, QFont::Bold));
  namesBox->addLayout(titleHolder);
  // The subtitle's 32 sits on the right in right-to-left and moves to the left otherwise.
  auto *subtitleHolder = new QHBoxLayout;
  if (rtl)
    sides(subtitleHolder, 0, 32);
  else
    sides(subtitleHolder, 32, 0);
  subtitleHolder->addWidget(text("lorvenda_title", 22, community::grey));
  namesBox->addLayout(subtitleHolder);
  namesBox->addStretch(1);

  auto *iconsPart = new QWidget(titleRow);
  auto *iconsBox = new QVBoxLayout(iconsPart);
  sides(iconsBox, 48, 0);
  // AlignAbsolute keeps Qt from mirroring left and right: the icons sit at the top, at the
  // physical left in right-to-left and at the right otherwise, after the part's 48px left margin.
  iconsBox->addWidget(iconRow(20), 0, (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignTop);
  iconsBox->addStretch(1);
  // Names take three fifths of the title row, the icons two fifths.
  row->addWidget(names, 3);
  row->addWidget(iconsPart, 2);
  column->addWidget(titleRow);

  addDescription(column);
  return card;
}

QWidget *AboutUsScreen::narrowIntroduction() {
  // A 200px photo with Fit::Fill, against the wide card's 320 with Fit::Cover.
  const auto [card, column] = introductionCard(800, 200, PictureBox::Fit::Fill);
  auto *row = new QHBoxLayout;
  row->setContentsMargins(8, 0, 8, 0);
  // In a left-to-right language the title ends where the icons begin.
  row->setSpacing(16);
  auto *title = text("about_us", 20, community::dark, kRight, QFont::Bold);
  title->setObjectName(QStringLiteral("aboutTitle"));
  // The title takes the spare width; the icon row keeps its fixed 220 and is centred vertically.
  row->addWidget(title, 1);
  row->addWidget(iconRow(16), 0, Qt::AlignVCenter);
  column->addLayout(row);
  auto *subtitle = new QHBoxLayout;
  subtitle->setContentsMargins(8, 4, 8, 0);
  subtitle->addWidget(text("lorvenda_title", 18, community::grey));
  column->addLayout(subtitle);
  addDescription(column);
  return card;
}

QWidget *AboutUsScreen::page(QWidget *introduction, bool mobile) {
  auto *content = new QWidget;
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  column->addWidget(introduction);
  column->addWidget(heading("our_features"));
  const QString picture = QStringLiteral(":/assets/images/about_us/about_us_%1.png");
  // On mobile the first and third feature rows grow to 300 and 380; the second stays 220 in every
  // layout.
  column->addWidget(featureRow("aboutus_feature_1", "aboutus_feature_2", picture.arg(1), false, mobile ? 300 : 220));
  column->addWidget(featureRow("aboutus_feature_3", "aboutus_feature_4", picture.arg(2), true, 220));
  column->addWidget(featureRow("aboutus_feature_5", "aboutus_feature_6", picture.arg(3), false, mobile ? 380 : 220));
  column->addWidget(heading("aboutus_feature_7"));
  auto *closing = text("aboutus_feature_8", 14, community::dark, kRight);
  auto *closingBox = new QWidget;
  // The closing part is 400 high on mobile, 210 otherwise.
  closingBox->setFixedHeight(mobile ? 400 : 210);
  auto *closingLayout = new QVBoxLayout(closingBox);
  closingLayout->setContentsMargins(32, 0, 32, 0);
  closingLayout->addWidget(closing);
  closingLayout->addStretch(1);
  column->addWidget(closingBox);
  column->addStretch(1);
  // community::scrolling wraps the column, so a page taller than the window scrolls.
  QScrollArea *area = community::scrolling(content);
  area->setObjectName(QStringLiteral("aboutPage"));
  return area;
}
