/*
 * Builds the shell's desktop header from a ShellActions pointer: a search box, the language
 * drop-down, four icon tiles, the cart badge and the user menu. Every callback holds a ShellRef,
 * so a click that comes after the shell object is gone does nothing. The language drop-down
 * rebuilds its face on each LanguageCubit state, and both drop-downs build a fresh rounded QMenu
 * on every open, deleting the previous one later. Menu rows go through addRow, which closes the
 * menu before the row's action runs on a later event-loop turn. MenuKeys covers the keys rows
 * cannot take, and UserMenu reads the user data once per header, keeping the credit text for later
 * menus.
 */
#include "screens/main_view/shell_header.h"

#include "core/app_scope.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/network_image.h"
#include "core/router.h"
#include "screens/main_view/cart_badge.h"
#include "screens/main_view/cubit/language_cubit.h"
#include "screens/main_view/shell_widgets.h"
#include "utils/price.h"
#include "utils/utils.h"
#include "widgets/fitted_label.h"
#include "widgets/hover_text.h"
#include "widgets/key_activation.h"
#include "widgets/rounded_popup.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {
// Handed to NetworkImage::loadOr beside the user's image path, which stays empty when the user
// record gives none.
const QString kSampleProfile = QStringLiteral(":/assets/icons/profile_sample.png");

// Used both in the menu stylesheet and to narrow language rows, so the two stay in step: a 1px
// border leaves rows 128 - 2 * 1 = 126px.
constexpr int kMenuBorder = 1;

// Frameless and without the platform shadow, so only the stylesheet's rounded border shows;
// rounded_popup::apply gets the same 16px radius as the stylesheet. The fixed width makes the
// popup exactly as wide as the face that opens it (128 or 264). The parent owns the menu.
QMenu *roundedMenu(QWidget *parent, int width) {
  auto *menu = new QMenu(parent);
  menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
  rounded_popup::apply(menu, 16);
  menu->setFixedWidth(width);
  menu->setStyleSheet(QStringLiteral("QMenu { background: white; border: %1px solid #E6E6E6; border-radius: 16px;"
                                     " padding: 6px 0; }")
                          .arg(kMenuBorder));
  return menu;
}

// Set on a menu that a key is closing (Escape, or Enter or Space on a row).
constexpr char kClosedByKeys[] = "closedByKeys";

// Keyboard use of a header menu. QMenu itself moves its current entry with
// the arrows and Tab and hands that entry's row the keyboard; a row takes
// Enter and Space itself (addRow). Left here: Enter or Space on the menu
// while no row has the keyboard, and giving the keyboard back to the menu's
// button, marked, once a key closed the menu (Qt hands it back as from a
// popup, which leaves the button's ring off).
class MenuKeys final : public QObject {
public:
  // Parented to the menu, so the filter dies with it; owner_ is a QPointer because a header
  // rebuild can delete the button before the menu hides.
  MenuKeys(QMenu *menu, QWidget *owner) : QObject(menu), menu_(menu), owner_(owner) {
    menu->installEventFilter(this);
    connect(menu, &QMenu::aboutToHide, this, [this] {
      // Only a close caused by a key hands focus back; the flag is reset so it cannot leak into a
      // later close of the same menu.
      if (!menu_->property(kClosedByKeys).toBool() || !owner_) return;
      menu_->setProperty(kClosedByKeys, false);
      // After the popup has handed the keyboard back.
      QTimer::singleShot(0, owner_, [owner = owner_] {
        // Does nothing if the keyboard went somewhere else in the meantime.
        if (!owner || QApplication::focusWidget() != owner) return;
        // Dropped and retaken, so the button gets a new focus-in that carries TabFocusReason.
        owner->clearFocus();
        owner->setFocus(Qt::TabFocusReason);
      });
    });
  }

protected:
  // Only key presses sent to the watched menu are handled; everything else passes through
  // untouched.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched != menu_ || event->type() != QEvent::KeyPress) return false;
    auto *e = static_cast<QKeyEvent *>(event);
    if (e->key() == Qt::Key_Escape) {
      // Marked but not consumed, so QMenu still closes itself on Escape.
      menu_->setProperty(kClosedByKeys, true);
      return false;
    }
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter && e->key() != Qt::Key_Space) return false;
    // Held keys are swallowed, so holding Enter neither presses a row again and again nor keeps
    // stepping down.
    if (e->isAutoRepeat()) return true;
    // An entry the menu holds current though its row lacks the keyboard:
    // pressed as a click would (QMenu would only close). None: the first
    // entry takes the keyboard, as Down would give it.
    auto *current = qobject_cast<QWidgetAction *>(menu_->activeAction());
    if (auto *row = current ? qobject_cast<ClickableRow *>(current->defaultWidget()) : nullptr) {
      menu_->setProperty(kClosedByKeys, true);
      Q_EMIT row->clicked();
    } else {
      QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
      QCoreApplication::sendEvent(menu_, &down);
    }
    // Consumed in both branches, so QMenu never acts on this key itself.
    return true;
  }

private:
  // A raw pointer is enough here: this object is the menu's child and never outlives it.
  QMenu *menu_;
  QPointer<QWidget> owner_;
};

// A menu row that closes the menu and then runs its action; Enter or Space
// presses it as a click does once the arrows brought the keyboard to it.
void addRow(QMenu *menu, QWidget *row, std::function<void()> action) {
  // A row that is not a ClickableRow is still shown, but gets no key or click handling and its
  // action is never run.
  auto *clickable = qobject_cast<ClickableRow *>(row);
  auto *wa = new QWidgetAction(menu);
  wa->setDefaultWidget(row);
  menu->addAction(wa);
  if (!clickable) return;
  // Guarded because a key or a click can arrive after a reopen has deleted this menu.
  QPointer<QMenu> m(menu);
  // The key path marks the menu as closed by keys and then emits clicked, so keyboard and mouse
  // share the single handler below.
  keys::makeActivatable(
      clickable,
      [m, clickable] {
        if (m) m->setProperty(kClosedByKeys, true);
        Q_EMIT clickable->clicked();
      },
      10, shell::brand, 3);
  // The menu is the connection's context, so the connection goes away with the menu.
  QObject::connect(clickable, &ClickableRow::clicked, menu, [m, action = std::move(action)] {
    if (m) m->close();
    // After the menu's own event has finished: the action may rebuild the header.
    QTimer::singleShot(0, [action] {
      if (action) action();
    });
  });
}

// A 1px horizontal rule inset 12px from each side, drawn by filling the palette's Window colour.
void addRule(QMenu *menu) {
  auto *holder = new QWidget;
  holder->setFixedHeight(1);
  auto *row = new QHBoxLayout(holder);
  row->setContentsMargins(12, 0, 12, 0);
  auto *line = new QWidget(holder);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, QColor(0xFFD6D6D6));
  line->setPalette(pal);
  row->addWidget(line);
  auto *wa = new QWidgetAction(menu);
  wa->setDefaultWidget(holder);
  // Passed over by the arrows: nothing to press.
  wa->setEnabled(false);
  menu->addAction(wa);
}

// Does nothing when no Router instance exists.
void push(const char *path) {
  if (Router *r = Router::instance()) r->push(QString::fromLatin1(path));
}
}  // namespace

// ---------------------------------------------------------------- header

ShellHeader::ShellHeader(ShellActions *shell, QWidget *parent) : QWidget(parent), shell_(shell) {
  setObjectName(QStringLiteral("shellHeader"));
  // Fixed to the class constant height (90).
  setFixedHeight(height);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(16, 0, 20, 0);
  row->setSpacing(10);
  // The search box and drop-down come first; the stretch pushes the buttons and user menu to the
  // end of the row.
  row->addWidget(searchBox_());
  row->addWidget(new LanguageDropDown(shell, this));
  row->addStretch(1);

  const qreal dpr = devicePixelRatioF();
  const bool rtl = shell->rtl();
  auto icon = [this](const QPixmap &pm) {
    auto *l = new QLabel(this);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(pm);
    return l;
  };
  // One ShellRef is copied into each click handler; each handler checks it, so a click after the
  // shell died is ignored.
  const ShellRef s(shell);
  // The arrow points right when the shell is not right-to-left and left when it is.
  row->addWidget(button_("backButton", loc::t("back"), icon(shell::arrowIcon(shell::ink, 24, !rtl, dpr)), [s] {
    if (s) s->back();
  }));
  row->addWidget(button_("syncButton", loc::t("sync"), icon(shell::syncIcon(shell::ink, 24, dpr)), [s] {
    // The returned task is started and not awaited.
    if (s) s->syncData();
  }));
  row->addWidget(button_("giftButton", loc::t("gift_card"),
                         icon(shell::picture(QStringLiteral(":/assets/icons/gift_fill.png"), QSize(24, 24), dpr)),
                         [s] {
                           if (s) s->giftModal_();
                         }));
  // buildCartIcon: the cart picture under the badge.
  QWidget *cart = button_("cartButton", loc::t("cart"),
                          icon(shell::picture(QStringLiteral(":/assets/icons/cart_icon.svg"), QSize(24, 24), dpr)),
                          [] { push("/cart"); });
  // The badge wraps the cart tile and starts from the count the shell remembers; each change is
  // written back, so the badge of a rebuilt header resumes from it.
  auto *badge = new CartBadge(cart, shell->cartCount(), this);
  connect(badge, &CartBadge::countChanged, this, [s](int count) {
    if (s) s->setCartCount(count);
  });
  row->addWidget(badge);
  row->addWidget(new UserMenu(shell, this));
}

QWidget *ShellHeader::button_(const char *object, const QString &tooltip, QWidget *face,
                              std::function<void()> onClick) {
  // The face is centred in a 48x48 tile with a radius of 16.
  auto *tile = new ShellTile(face, QSize(48, 48), 16);
  tile->setObjectName(QString::fromLatin1(object));
  tile->setToolTip(tooltip);
  connect(tile, &ShellTile::clicked, this, [onClick = std::move(onClick)] {
    if (onClick) onClick();
  });
  // The tile goes inside a HoverText with a quarter-opaque grey, sized to the whole tile including
  // its shadow margin. The wrapper is returned and laid out, while the object name and tooltip
  // stay on the tile.
  QColor grey(Qt::gray);
  grey.setAlphaF(0.25);
  auto *hover = new HoverText(tile, grey, this);
  hover->setFixedSize(tile->size());
  return hover;
}

QWidget *ShellHeader::searchBox_() {
  auto *box = new QWidget(this);
  box->setObjectName(QStringLiteral("headerSearch"));
  // A 24px radius is half the 48px height, which gives the box round ends.
  box->setFixedSize(275, 48);
  // A plain QWidget paints its stylesheet background only with this attribute.
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("#headerSearch { background: white; border: 1px solid #ECECEC; border-radius: 24px; }"));
  auto *row = new QHBoxLayout(box);
  row->setContentsMargins(16, 4, 4, 4);
  row->setSpacing(6);
  const bool rtl = shell_->rtl();
  // Starts from the shell's search text, so a rebuilt header keeps what was typed.
  search_ = shell::searchField(shell_->searchText(), rtl, box);
  row->addWidget(search_, 1);
  auto *go = new QToolButton(box);
  go->setObjectName(QStringLiteral("searchButton"));
  go->setFixedSize(40, 40);
  go->setCursor(Qt::PointingHandCursor);
  go->setIconSize(QSize(22, 22));
  go->setIcon(QIcon(shell::picture(QStringLiteral(":/assets/icons/search_duotone_line.png"), QSize(22, 22),
                                   devicePixelRatioF())));
  go->setStyleSheet(QStringLiteral("QToolButton { background: #009883; border: none; border-radius: 20px; }"));
  row->addWidget(go);
  const ShellRef s = shell_;
  // textEdited fires only on user edits, so the text set at creation is not echoed back to the
  // shell.
  connect(search_, &QLineEdit::textEdited, this, [s](const QString &t) {
    if (s) s->setSearchText(t);
  });
  // Enter in the field and the round button both open the search modal.
  auto open = [s] {
    if (s) s->searchModal_();
  };
  connect(search_, &QLineEdit::returnPressed, this, open);
  connect(go, &QToolButton::clicked, this, open);
  return box;
}

// ---------------------------------------------------------------- language

LanguageDropDown::LanguageDropDown(ShellActions *shell, QWidget *parent)
    : QWidget(parent), shell_(shell), box_(new QHBoxLayout(this)) {
  setObjectName(QStringLiteral("languageDropDown"));
  box_->setContentsMargins(0, 0, 0, 0);
  setFixedHeight(48);
  // Without a cubit nothing listens, and build_ treats the state as initial, which leaves the
  // control zero wide.
  LanguageCubit *cubit = AppScope::instance().get<LanguageCubit>();
  // Every new language state rebuilds the face from scratch.
  if (cubit) cubit->listen([this](const LanguageState &) { build_(); }, this);
  build_();
}

// Keeps list order. The face may still show a chosen language that this filter leaves out of the
// menu.
QList<LanguageModel> LanguageDropDown::offered(const QList<LanguageModel> &languages) {
  QList<LanguageModel> out;
  for (const LanguageModel &l : languages)
    if (l.langTitle && l.image) out << l;
  return out;
}

void LanguageDropDown::build_() {
  // Empties the layout; old widgets are deleted on the next event-loop turn rather than at once.
  while (QLayoutItem *item = box_->takeAt(0)) {
    if (QWidget *w = item->widget()) w->deleteLater();
    delete item;
  }
  // Cleared first, so every early return leaves openMenu_ nothing to list.
  entries_.clear();
  LanguageCubit *cubit = AppScope::instance().get<LanguageCubit>();
  // A missing cubit is treated as the initial state.
  const LanguageState state = cubit ? cubit->state() : LanguageState{LanguageInitial{}};
  // Records the variant's index of the current state as a widget property.
  setProperty("state", int(state.index()));
  if (std::holds_alternative<LanguageLoadingState>(state)) {
    // While loading, only a 24px spinner shows, in a 48px slot.
    setFixedWidth(48);
    box_->addWidget(new ShellSpinner(24, shell::brand, this), 0, Qt::AlignCenter);
    return;
  }
  const auto *loaded = std::get_if<LanguageLoadedState>(&state);
  // A choice needs both a loaded state and a live shell; an empty list gives nullopt.
  const std::optional<LanguageModel> chosen = loaded && shell_ ? shell_->userLanguage(loaded->data) : std::nullopt;
  if (!chosen) {
    // Initial, error, or a list with nothing in it: no control.
    setFixedWidth(0);
    return;
  }
  // The shell is told the choice on every rebuild, not only when the user picks.
  if (shell_) shell_->chooseLanguage(*chosen);
  entries_ = offered(loaded->data);

  // The face and the menu are both 128px wide.
  setFixedWidth(128);
  auto *face = new ClickableRow(this);
  face_ = face;
  face->setObjectName(QStringLiteral("languageFace"));
  face->setCursor(Qt::PointingHandCursor);
  face->setFixedSize(128, 48);
  face->setAttribute(Qt::WA_StyledBackground);
  face->setStyleSheet(QStringLiteral("#languageFace { background: white; border: 1px solid #ECECEC; border-radius: 16px; }"));
  auto *row = new QHBoxLayout(face);
  row->setContentsMargins(8, 0, 10, 0);
  row->setSpacing(6);
  auto *arrow = new QLabel(face);
  arrow->setPixmap(shell::downArrow(shell::ink, 24, devicePixelRatioF()));
  row->addWidget(arrow);
  auto *title = new FittedLabel(chosen->shownTitle(), face);
  title->setObjectName(QStringLiteral("languageTitle"));
  title->setFont(shell::font("sans", 14));
  title->setStyleSheet(QStringLiteral("background: transparent;"));
  // Some names ("Français") are wider than the fixed face leaves them.
  title->setShrinkable(true);
  row->addWidget(title, 1);
  auto *flag = new NetworkImageLabel(face);
  flag->setFixedSize(26, 26);
  flag->setScaledContents(true);
  // A language without an image gets an empty source.
  flag->setSource(chosen->image.value_or(QString()));
  row->addWidget(flag);
  // A mouse click and a key activation both open the menu.
  connect(face, &ClickableRow::clicked, this, &LanguageDropDown::openMenu_);
  keys::makeActivatable(face, [this] { openMenu_(); }, 16);
  box_->addWidget(face);
}

void LanguageDropDown::openMenu_() {
  // The previous menu, if any, is deleted later; each open builds a new one from entries_.
  if (menu_) menu_->deleteLater();
  menu_ = roundedMenu(this, 128);
  menu_->setObjectName(QStringLiteral("languageMenu"));
  // After a key closes the menu, focus returns to the face; face_ is a QPointer and goes null once
  // a rebuild deletes the face.
  new MenuKeys(menu_, face_);
  for (const LanguageModel &l : entries_) {
    auto *row = new ClickableRow;
    row->setObjectName(QStringLiteral("languageEntry"));
    row->setFixedHeight(40);
    // Inside the menu's border: a row as wide as a long name ("Французский")
    // would push its flag past the menu's edge.
    row->setMaximumWidth(128 - 2 * kMenuBorder);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 0, 12, 0);
    auto *title = new FittedLabel(l.shownTitle(), row);
    title->setFont(shell::font("sans", 14));
    title->setShrinkable(true);
    h->addWidget(title, 1);
    auto *flag = new NetworkImageLabel(row);
    flag->setFixedSize(26, 26);
    flag->setScaledContents(true);
    flag->setSource(l.image.value_or(QString()));
    h->addWidget(flag);
    const ShellRef s = shell_;
    // Each row captures its own copy of its language.
    addRow(menu_, row, [s, l] {
      if (s) s->setLanguage(l);
    });
  }
  // The menu is as wide as its face: their corners meet in either direction.
  menu_->popup(mapToGlobal(QPoint(0, height())));
}

// ---------------------------------------------------------------- user menu

UserMenu::UserMenu(ShellActions *shell, QWidget *parent) : QWidget(parent), shell_(shell) {
  setObjectName(QStringLiteral("userMenu"));
  // The face is 264 wide, the same width as its menu.
  setFixedSize(264, 48);
  setCursor(Qt::PointingHandCursor);
  // Keys open the menu through this; mouse clicks open it through mouseReleaseEvent.
  keys::makeActivatable(this, [this] { openMenu_(); }, 16);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 8, 0);
  row->setSpacing(8);
  auto *arrow = new QLabel(this);
  arrow->setPixmap(shell::downArrow(shell::ink, 24, devicePixelRatioF()));
  row->addWidget(arrow);
  // Both spinners show until load_ finishes; the name and the avatar stay hidden until then.
  nameSpinner_ = new ShellSpinner(20, shell::brand, this);
  row->addWidget(nameSpinner_);
  name_ = new FittedLabel(QString(), this);
  name_->setObjectName(QStringLiteral("userName"));
  name_->setFont(shell::font("sans", 16));
  QPalette pal = name_->palette();
  pal.setColor(QPalette::WindowText, shell::ink);
  name_->setPalette(pal);
  name_->hide();
  row->addWidget(name_, 1);
  avatarSpinner_ = new ShellSpinner(20, shell::brand, this);
  row->addWidget(avatarSpinner_);
  avatar_ = new AvatarWidget(36, this);
  avatar_->hide();
  row->addWidget(avatar_);
  load_();
}

// A non-empty string "name" wins; otherwise the formatted "username". For example, {"name": ""}
// falls back to the username.
QString UserMenu::displayName(const QJsonObject &user) {
  const QJsonValue name = user.value(QStringLiteral("name"));
  if (name.isString() && !name.toString().isEmpty()) return name.toString();
  return Utils::phoneNumberFormatter(json::text(user, QStringLiteral("username")));
}

// Empty when there is no user record.
QString UserMenu::creditText(const std::optional<QJsonObject> &user) { return user ? price::credit(*user) : QString(); }

void UserMenu::load_() {
  // Without a shell both spinners stay up for good.
  if (!shell_) return;
  QPointer<UserMenu> self(this);
  // One user-data call serves the name, the picture and the credit text.
  [](QPointer<UserMenu> self, ShellRef shell) -> QCoro::Task<void> {
    QCoro::Task<ShellUserData> load = shell->getUserData();
    const ShellUserData r = co_await load;
    // The widget may have been destroyed while the call was pending.
    if (!self) co_return;
    self->nameSpinner_->hide();
    self->name_->show();
    // Set on failure too, so the menu shows credit_ (possibly "Error") rather than a spinner.
    self->loaded_ = true;
    QString image;
    if (!r.ok()) {
      qWarning() << "Shell: user data:" << r.error;
      self->failed_ = true;
      self->name_->setText(QStringLiteral("Error"));
      self->credit_ = QStringLiteral("Error");
    } else {
      // With no user record the name stays empty, and the image and credit stay empty too.
      if (r.user) {
        self->name_->setText(displayName(*r.user));
        image = json::text(*r.user, QStringLiteral("image"));
      }
      self->credit_ = creditText(r.user);
    }
    // A second suspension, so the widget is checked again afterwards.
    const ImageResult picture = co_await NetworkImage::shared().loadOr(image, kSampleProfile);
    if (!self) co_return;
    self->avatarSpinner_->hide();
    self->avatar_->setImage(picture.image);
    self->avatar_->show();
  }(self, shell_);
}

void UserMenu::mouseReleaseEvent(QMouseEvent *event) {
  QWidget::mouseReleaseEvent(event);
  // Opens only when the button is released inside the face, so dragging off cancels the press.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openMenu_();
}

void UserMenu::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0xFFECECEC), 1));
  p.setBrush(Qt::white);
  // Inset by half a pixel so the 1px pen lands on pixel centres and is not clipped at the edges.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void UserMenu::openMenu_() {
  if (menu_) menu_->deleteLater();
  menu_ = roundedMenu(this, 264);
  menu_->setObjectName(QStringLiteral("userMenuList"));
  // After a key closes the menu, focus returns to this widget.
  new MenuKeys(menu_, this);
  const qreal dpr = devicePixelRatioF();
  // Left-to-right is assumed once the shell is gone.
  const bool rtl = shell_ && shell_->rtl();
  // value only forms the row's object name, so the names stay fixed even though entry 7 sits
  // before entry 6.
  auto entry = [&](int value, const char *icon, const QString &label, const QColor &color) {
    auto *row = new ClickableRow;
    row->setObjectName(QStringLiteral("userMenuEntry%1").arg(value));
    row->setFixedHeight(44);
    row->setCursor(Qt::PointingHandCursor);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 0, 16, 0);
    h->setSpacing(10);
    auto *i = new QLabel(row);
    i->setPixmap(shell::picture(QString::fromLatin1(icon), QSize(18, 18), dpr));
    h->addWidget(i);
    auto *t = new FittedLabel(label, row);
    t->setFont(shell::font("yekan", 14));
    QPalette pal = t->palette();
    pal.setColor(QPalette::WindowText, color);
    t->setPalette(pal);
    h->addWidget(t, 1);
    return row;
  };
  const ShellRef s = shell_;
  // ARGB: black at alpha 0xDD.
  const QColor ink(0xDD000000);

  auto *credit = entry(1, ":/assets/icons/credit_icon.png", loc::t("my_credit"), ink);
  // The menu is built on each open: an open before the load ends shows a spinner that is never
  // replaced, and the next open shows the text.
  if (loaded_) {
    auto *creditValue = new FittedLabel(Utils::inInterfaceDirection(credit_), credit);
    creditValue->setObjectName(QStringLiteral("creditText"));
    // Sans when right-to-left, yekan otherwise.
    creditValue->setFont(shell::font(rtl ? "sans" : "yekan", 14));
    credit->layout()->addWidget(creditValue);
  } else {
    credit->layout()->addWidget(new ShellSpinner(16, shell::brand, credit));
  }
  addRow(menu_, credit, [s] {
    // The returned task is started and not awaited.
    if (s) s->checkAuth();
  });
  addRule(menu_);
  addRow(menu_, entry(2, ":/assets/icons/profile_icon.png", loc::t("my_profile"), ink), [] { push("/profile"); });
  addRule(menu_);
  addRow(menu_, entry(3, ":/assets/icons/news_icon.png", loc::t("newsletter"), ink), [] { push("/news"); });
  addRow(menu_, entry(4, ":/assets/icons/aboutus_icon.png", loc::t("about_us"), ink), [] { push("/aboutus"); });
  addRow(menu_, entry(5, ":/assets/icons/frequently_questions_icon.png", loc::t("faq"), ink), [] { push("/faq"); });
  addRow(menu_, entry(7, ":/assets/icons/navrail_update.png", loc::t("update"), ink), [s] {
    if (s) s->updateModal();
  });
  addRule(menu_);
  addRow(menu_, entry(6, ":/assets/icons/logout_icon.png", loc::t("exit_account"), QColor(0xFFE53935)), [s] {
    if (s) s->signOut_();
  });
  // Opens 4px below the face's start corner.
  menu_->popup(mapToGlobal(QPoint(0, height() + 4)));
}
