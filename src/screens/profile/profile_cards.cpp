// The profile's cards: the desktop card and menu, the narrow card, the
// account card and the list card with the language chip.
#include "core/app_scope.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/network_image.h"
#include "screens/main_view/cubit/language_cubit.h"
#include "screens/main_view/shell_actions.h"
#include "screens/main_view/shell_widgets.h"
#include "screens/profile/cubit/profile_cubit.h"
#include "screens/profile/profile_screen.h"
#include "screens/profile/profile_widgets.h"
#include "utils/price.h"
#include "utils/utils.h"
#include "widgets/fitted_label.h"
#include "widgets/hover_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace profile;

namespace {
// Sized to the pixmap's device-independent size, so a pixmap drawn at twice the density shows at
// its logical size; a null pixmap collapses to 0×0.
QLabel *icon(const QPixmap &pm) {
  auto *l = new QLabel;
  l->setPixmap(pm);
  l->setFixedSize(pm.isNull() ? QSize(0, 0) : pm.deviceIndependentSize().toSize());
  return l;
}

// Font family for credit figures: "sans" in right-to-left interfaces, "yekan" otherwise.
const char *family(bool rtl) { return rtl ? "sans" : "yekan"; }

// The user's name in the card: a long one is cut with an ellipsis within the
// column, which keeps its share of the width.
QLabel *nameLabel(const QString &name, const QFont &font) {
  auto *l = new FittedLabel(name);
  l->setObjectName(QStringLiteral("profileName"));
  styleText(l, font);
  // The Ignored horizontal policy lets the column make the label narrower than its text, which is
  // what lets the fitted label cut it.
  l->setSizePolicy(QSizePolicy::Ignored, l->sizePolicy().verticalPolicy());
  return l;
}
}  // namespace

// Prefers "name"; an empty or missing name falls back to the username passed through the phone
// formatter.
QString ProfileScreen::displayName(const QJsonObject &user) {
  const QString name = json::text(user, QStringLiteral("name"));
  if (!name.isEmpty()) return name;
  return Utils::phoneNumberFormatter(json::text(user, QStringLiteral("username")));
}

QString ProfileScreen::creditText(const QJsonObject &user) {
  // The unit is Persian: without a mark the line would read from the right
  // in every interface, the unit before the amount.
  return Utils::inInterfaceDirection(price::credit(user));
}

// ---------------------------------------------------------------- desktop

QWidget *ProfileScreen::rightWidget(const QJsonObject &user) {
  // The desktop right column: the profile card above the menu card, 12 px apart.
  auto *w = new QWidget;
  w->setObjectName(QStringLiteral("rightWidget"));
  auto *l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  // Stretch factors 2 and 5 share the spare height between the cards, so the menu card gets about
  // two and a half times the profile card's share.
  l->addWidget(profileWidget(user), 2);
  auto *menuCard = new ProfileCard(16, false);
  auto *ml = new QVBoxLayout(menuCard);
  ml->setContentsMargins(16, 16, 16, 16);
  ml->addWidget(menuWidget());
  l->addWidget(menuCard, 5);
  return w;
}

// The desktop left column: a titled card whose form is built from the city, degree and job lists.
QWidget *ProfileScreen::leftWidget(const QJsonObject &, const QJsonArray &cities, const QJsonArray &degrees,
                                   const QJsonArray &jobs) {
  auto *card = new ProfileCard(16, false);
  card->setObjectName(QStringLiteral("leftWidget"));
  auto *l = new QVBoxLayout(card);
  l->setContentsMargins(16, 16, 16, 16);
  auto *title = text(loc::t("edit_information"), shell::font("yekan", 24, true));
  // AlignAbsolute keeps Left and Right literal, so the title starts at the interface's reading
  // side in either direction.
  title->setAlignment(Qt::AlignAbsolute | (isRTL ? Qt::AlignRight : Qt::AlignLeft));
  l->addWidget(title);
  l->addWidget(divider(QColor(0, 0, 0, 30), 1, 8, 8));
  l->addWidget(profileForm(cities, degrees, jobs), 10);
  return card;
}

QWidget *ProfileScreen::profileWidget(const QJsonObject &user) {
  auto *card = new ProfileCard(16, false);
  card->setObjectName(QStringLiteral("profileWidget"));
  // Read once so every tinted icon on this card is rendered for the current screen's density.
  const qreal dpr = devicePixelRatioF();
  auto *l = new QVBoxLayout(card);
  l->setContentsMargins(16, 16, 16, 16);
  l->setSpacing(8);

  auto *head = new QHBoxLayout;
  head->setSpacing(12);
  head->addWidget(avatar(json::text(user, QStringLiteral("image")), 64));
  auto *names = new QVBoxLayout;
  auto *name = nameLabel(displayName(user), shell::font("yekan", 20, true));
  names->addWidget(name);
  names->addWidget(text(json::text(user, QStringLiteral("username")), shell::font("yekan", 14), QColor(0xFF9E9E9E)));
  head->addLayout(names, 1);
  l->addLayout(head);
  l->addWidget(divider(QColor(0, 0, 0, 30), 1, 4, 4));

  auto *creditRow = new TapRow;
  creditRow->setObjectName(QStringLiteral("currentCreditRow"));
  auto *cr = new QHBoxLayout(creditRow);
  cr->setContentsMargins(0, 0, 0, 0);
  cr->addWidget(icon(tinted(QStringLiteral(":/assets/icons/credit_card_icon.svg"), 24, ink, dpr)));
  cr->addWidget(text(loc::t("your_current_credit"), shell::font("yekan", 16)), 1);
  QPointer<ProfileScreen> self(this);
  // Tapping the credit line reloads the whole profile; the guard skips the tap when the screen or
  // its holder is gone.
  connect(creditRow, &TapRow::clicked, this, [self] {
    if (self && self->cubit()) self->cubit()->getData();
  });
  l->addWidget(creditRow);

  // The amount is bold in the brand colour and aligned to the trailing side, the opposite end from
  // where the label starts reading.
  auto *credit = text(creditText(user), shell::font(family(isRTL), 16, true), brand);
  credit->setObjectName(QStringLiteral("creditText"));
  credit->setAlignment(Qt::AlignAbsolute | (isRTL ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
  l->addWidget(credit);

  auto *add = new TapRow;
  add->setObjectName(QStringLiteral("addCreditRow"));
  auto *al = new QHBoxLayout(add);
  al->setContentsMargins(0, 0, 0, 0);
  al->addWidget(text(loc::t("add_credit"), shell::font("yekan", 16, true), brand), 1);
  al->addWidget(icon(forward(brand, 18, isRTL, dpr)));
  // The record as last known: a refresh may have changed its credit.
  const QJsonObject record = user;
  connect(add, &TapRow::clicked, this, [self, record] {
    // Prefers the screen's current user, which a later load may have replaced, and falls back to
    // the record captured when this card was built.
    if (self) self->creditModal_(self->currentUser.value_or(record));
  });
  l->addWidget(add);
  l->addStretch();
  return card;
}

// The desktop menu: a frameless list with no horizontal scrolling and one 32 px row per menu item;
// each row passes its item id to menuTap.
QWidget *ProfileScreen::menuWidget() {
  auto *scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("menuWidget"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto *list = new QWidget;
  list->setAutoFillBackground(false);
  // The list and the viewport both stay transparent, so the surrounding card's background shows
  // through.
  scroll->viewport()->setAutoFillBackground(false);
  auto *l = new QVBoxLayout(list);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  const qreal dpr = devicePixelRatioF();
  QPointer<ProfileScreen> self(this);
  for (const ProfileMenuItem &item : std::as_const(menuItems)) {
    auto *row = new TapRow;
    row->setObjectName(QStringLiteral("menuItem%1").arg(item.id));
    row->setFixedHeight(32);
    auto *rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(4);
    // Item 11 gets a red icon; every other item uses ink. Its text colour and arrow colour come
    // from the item itself.
    const QColor iconColor = item.id == 11 ? red : ink;
    rl->addWidget(icon(tinted(item.icon, 24, iconColor, dpr)));
    rl->addWidget(text(item.title, shell::font("yekan", 16), item.color), 1);
    rl->addWidget(icon(forward(item.arrowColor, 18, isRTL, dpr)));
    // The id is copied into the lambda, so each row reports its own item after the loop has moved
    // on.
    const int id = item.id;
    connect(row, &TapRow::clicked, this, [self, id] {
      if (self) self->menuTap(id);
    });
    l->addWidget(row);
  }
  l->addStretch();
  scroll->setWidget(list);
  list->setAutoFillBackground(false);  // setWidget turns it on
  return scroll;
}

// ---------------------------------------------------------------- narrow

namespace {
// A card of the narrow column: margins 16 at the sides, the given top and
// 6 below, room for the shadow.
ProfileCard *narrowCard(const char *name, int height, int top) {
  // The fixed height adds the top and bottom margins to the content height; for example, 175 with
  // a top of 16 gives 197.
  auto *card = new ProfileCard(16, true, QMargins(16, top, 16, 6));
  card->setObjectName(QString::fromLatin1(name));
  card->setFixedHeight(height + top + 6);
  return card;
}
}  // namespace

QWidget *ProfileScreen::profileMobileWidget() {
  // Without a loaded user the card is built from an empty record, so the name falls back to the
  // formatted empty username.
  const QJsonObject user = currentUser.value_or(QJsonObject());
  const qreal dpr = devicePixelRatioF();
  auto *card = narrowCard("profileMobileWidget", 175, 16);
  auto *l = new QVBoxLayout(card);
  l->setContentsMargins(16 + 16, 16 + 8, 16 + 16, 6 + 8);  // the card's margins, then its spacing
  l->setSpacing(6);

  auto *head = new QHBoxLayout;
  head->setSpacing(12);
  head->addWidget(avatar(json::text(user, QStringLiteral("image")), 64));
  auto *names = new QVBoxLayout;
  auto *name = nameLabel(displayName(user), shell::font("yekan", 18, true));
  names->addWidget(name);
  names->addWidget(text(json::text(user, QStringLiteral("username")), shell::font("yekan", 14), QColor(0xFF9E9E9E)));
  head->addLayout(names, 1);
  auto *edit = new TapRow;
  edit->setObjectName(QStringLiteral("editButton"));
  edit->setFixedSize(32, 32);
  auto *el = new QHBoxLayout(edit);
  el->setContentsMargins(4, 4, 4, 4);
  el->addWidget(icon(shell::picture(QStringLiteral(":/assets/icons/edit_fill.svg"), QSize(24, 24), dpr)));
  QPointer<ProfileScreen> self(this);
  connect(edit, &TapRow::clicked, this, [self] {
    if (self) self->editModal_();
  });
  // Pinned to the top of the head row rather than centred against the taller avatar and name
  // column.
  head->addWidget(edit, 0, Qt::AlignTop);
  l->addLayout(head);
  l->addWidget(divider(QColor(0, 0, 0, 30), 1, 2, 2));

  auto *creditRow = new TapRow;
  creditRow->setObjectName(QStringLiteral("currentCreditRow"));
  auto *cr = new QHBoxLayout(creditRow);
  cr->setContentsMargins(0, 0, 0, 0);
  cr->addWidget(icon(tinted(QStringLiteral(":/assets/icons/credit_card_icon.svg"), 22, ink, dpr)));
  const QString prefix = loc::t("your_current_credit") + QStringLiteral(": ");
  // On narrow widths the label and the amount share one line in a single label; the prefix is also
  // kept as the "creditPrefix" property.
  auto *credit = text(prefix + creditText(user), shell::font("sans", 14));
  credit->setObjectName(QStringLiteral("creditText"));
  credit->setProperty("creditPrefix", prefix);
  cr->addWidget(credit, 1);
  connect(creditRow, &TapRow::clicked, this, [self] {
    if (self && self->cubit()) self->cubit()->getData();
  });
  l->addWidget(creditRow);

  auto *add = new TapRow;
  add->setObjectName(QStringLiteral("addCreditRow"));
  auto *al = new QHBoxLayout(add);
  al->setContentsMargins(0, 0, 0, 0);
  al->addWidget(text(loc::t("add_credit"), shell::font("yekan", 14, true), brand), 1);
  al->addWidget(icon(forward(brand, 18, isRTL, dpr)));
  connect(add, &TapRow::clicked, this, [self] {
    // Unlike the desktop card, no record is captured here: with no current user the credit dialog
    // gets an empty object.
    if (self) self->creditModal_(self->currentUser.value_or(QJsonObject()));
  });
  l->addWidget(add);
  return card;
}

namespace {
// One row of a narrow card. A null onTap leaves the row unconnected, and a non-null extra widget
// sits before the chevron.
struct NarrowRow {
  const char *name;
  const char *picture;
  QString label;
  QColor color;
  std::function<void()> onTap;
  QWidget *extra = nullptr;  // before the chevron
};

// Fills the card with tappable rows; dividers go only between rows, so three rows get two
// dividers.
QWidget *narrowRows(ProfileCard *card, int rowHeight, const QList<NarrowRow> &rows, bool rtl, qreal dpr) {
  auto *l = new QVBoxLayout(card);
  l->setContentsMargins(16 + 16, 6 + 8, 16 + 16, 6 + 8);
  l->setSpacing(0);
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const NarrowRow &r = rows[i];
    auto *row = new TapRow;
    row->setObjectName(QString::fromLatin1(r.name));
    row->setMinimumHeight(rowHeight);
    // A row without an extra widget is held at exactly rowHeight; a row with one may grow to fit
    // it, as the 48 px language chip does.
    if (!r.extra) row->setMaximumHeight(rowHeight);
    auto *rl = new QHBoxLayout(row);
    rl->setContentsMargins(4, 0, 4, 0);
    rl->setSpacing(4);
    rl->addWidget(icon(shell::picture(QString::fromLatin1(r.picture), QSize(22, 22), dpr)));
    rl->addWidget(text(r.label, shell::font("yekan", 14), r.color), 1);
    if (r.extra) rl->addWidget(r.extra);
    rl->addWidget(icon(forward(QColor(0xFF9E9E9E), 24, rtl, dpr)));
    // Connected with the row itself as context, so the action goes away along with the row.
    if (r.onTap) QObject::connect(row, &TapRow::clicked, row, r.onTap);
    l->addWidget(new HoverText(row, QColor(0, 0, 0, 89)));
    if (i + 1 < rows.size()) l->addWidget(divider(lightDivider, 0.75, 4, 4));
  }
  return card;
}
}  // namespace

QWidget *ProfileScreen::authedMobileWidget() {
  QPointer<ProfileScreen> self(this);
  // Every action holds a guarded pointer, so a tap that arrives after the screen is gone does
  // nothing.
  const QList<NarrowRow> rows{
      {"myCartRow", ":/assets/icons/cart_icon.svg", loc::t("my_cart"), ink,
       [self] {
         if (self) self->push(QStringLiteral("/cart"));
       }},
      {"giftCardRow", ":/assets/icons/gift_svg.svg", loc::t("gift_card"), ink,
       [self] {
         if (self) self->giftModal_();
       }},
      {"exitAccountRow", ":/assets/icons/navrail_exit.png", loc::t("exit_account"), red,
       [self] {
         if (self) self->signOut();
       }},
  };
  // Rows of 30 px in a card of 135 px content height with a top margin of 6.
  return narrowRows(narrowCard("authedMobileWidget", 135, 6), 30, rows, isRTL, devicePixelRatioF());
}

QWidget *ProfileScreen::profileListMobileWidget() {
  QPointer<ProfileScreen> self(this);
  const QList<NarrowRow> rows{
      {"appLanguageRow", ":/assets/icons/lang_ic_black.svg", loc::t("app_language"), ink, nullptr, languageChip()},
      {"updateRow", ":/assets/icons/update_ac_black.svg", loc::t("update"), ink,
       [] {
         // Goes through whichever shell is current; with none active the tap does nothing.
         if (ShellActions *shell = ShellActions::current()) shell->updateModal();
       }},
      // The same page as the desktop menu's entry.
      {"faqRow", ":/assets/icons/faq_ic_black.svg", loc::t("faq"), ink,
       [self] {
         if (self) self->push(QStringLiteral("/faq"));
       }},
      {"newsletterRow", ":/assets/icons/blog_ac_black.svg", loc::t("newsletter"), ink,
       [self] {
         if (self) self->push(QStringLiteral("/news"));
       }},
      {"aboutUsRow", ":/assets/icons/about_us_ic_black.svg", loc::t("about_us"), ink,
       [self] {
         if (self) self->push(QStringLiteral("/aboutus"));
       }},
  };
  // The language row holds the 48-high chip.
  return narrowRows(narrowCard("profileListMobileWidget", 185 + 24, 6), 25, rows, isRTL, devicePixelRatioF());
}

// ---------------------------------------------------------------- language chip

namespace {
// Shows the chosen language as a chip that follows the language holder's state. It redraws its
// single face on each change, and a tap opens the language sheet.
class LanguageChip final : public QWidget {
public:
  explicit LanguageChip(ProfileScreen *screen) : screen_(screen) {
    setObjectName(QStringLiteral("languageChip"));
    box_ = new QHBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    LanguageCubit *languages = AppScope::instance().get<LanguageCubit>();
    if (languages) {
      // The listener is tied to the chip as context, and the current state is drawn at once, so
      // the chip is not blank until the next change.
      languages->listen([this](const LanguageState &s) { draw(s); }, this);
      draw(languages->state());
    }
    // When the screen's choice changes, the chip redraws without picking again, so the choice just
    // made is shown rather than one derived from the list.
    connect(screen, &ProfileScreen::chosenLanguageChanged, this, [this] {
      if (LanguageCubit *l = AppScope::instance().get<LanguageCubit>()) draw(l->state(), false);
    });
  }

private:
  void draw(const LanguageState &state, bool pick = true) {
    // The old face is scheduled for deletion and forgotten before the new one is added, so the
    // layout gains exactly one face per draw.
    if (face_) face_->deleteLater();
    face_ = nullptr;
    // Loading shows a 20 px spinner, an error an empty label and a loaded list the chip; any other
    // state, such as the initial one, gets an empty widget.
    if (std::holds_alternative<LanguageLoadingState>(state)) {
      face_ = new ShellSpinner(20);
    } else if (std::holds_alternative<LanguageErrorState>(state)) {
      face_ = new QLabel;
    } else if (const auto *loaded = std::get_if<LanguageLoadedState>(&state)) {
      face_ = chip(loaded->data, pick);
    } else {
      face_ = new QWidget;
    }
    box_->addWidget(face_);
  }

  QWidget *chip(const QList<LanguageModel> &list, bool pick) {
    // With pick, the choice is derived again from the list; without it, the screen's existing
    // choice is kept unless there is none yet.
    if (pick || !screen_->chosenLanguage) screen_->chosenLanguage = ProfileScreen::getUserLang(list);
    const std::optional<LanguageModel> chosen = screen_->chosenLanguage;
    auto *tile = new ProfileCard(16, false);
    tile->setObjectName(QStringLiteral("languageChipFace"));
    tile->setFixedSize(80, 48);
    tile->setCursor(Qt::PointingHandCursor);
    auto *l = new QHBoxLayout(tile);
    l->setContentsMargins(4, 4, 4, 4);
    l->setSpacing(4);
    const QString image = chosen ? chosen->image.value_or(QString()) : QString();
    // The flag is loaded only for a non-empty address that the network image policy allows;
    // otherwise the chip shows just the title.
    if (!image.isEmpty() && NetworkImage::isAllowed(QUrl(image))) {
      auto *flag = new NetworkImageLabel;
      flag->setObjectName(QStringLiteral("flag"));
      flag->setFixedSize(20, 15);
      flag->setScaledContents(true);
      flag->setSource(image);
      l->addWidget(flag);
    }
    // A name longer than the chip ("Русский", "Français") draws smaller
    // first; only what still does not fit is cut with an ellipsis.
    auto *title = new FittedLabel;
    title->setTextFormat(Qt::PlainText);
    title->setFont(shell::font("sans", 14));
    title->setShrinkable(true);
    title->setText(chosen ? chosen->shownTitle() : QString());
    QPalette grey = title->palette();
    grey.setColor(QPalette::WindowText, QColor(0xFF9E9E9E));
    title->setPalette(grey);
    title->setObjectName(QStringLiteral("chipTitle"));
    l->addWidget(title);
    auto *row = new TapRow;
    auto *rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(tile);
    QPointer<ProfileScreen> screen(screen_);
    // The list is copied into the lambda, so the sheet offers the languages of this draw even
    // after the holder moves on.
    const QList<LanguageModel> languages = list;
    connect(row, &TapRow::clicked, row, [screen, languages] {
      if (screen) screen->languageBottomSheetModal_(languages);
    });
    return new HoverText(row, QColor(0x9E, 0x9E, 0x9E, 64));
  }

  // The screen whose chosenLanguage the chip both reads and sets.
  ProfileScreen *screen_;
  QHBoxLayout *box_;
  QWidget *face_ = nullptr;
};
}  // namespace

// Each call makes a new chip, which subscribes to the language holder on its own.
QWidget *ProfileScreen::languageChip() { return new LanguageChip(this); }
