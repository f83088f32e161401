#include "screens/main_view/main_view_screen.h"

#include "core/api_client.h"
#include "core/app_scope.h"
#include "core/injector.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "core/router_view.h"
#include "screens/auth/cubit/auth_cubit.h"
#include "screens/dashboard/cubit/dashboard_cubit.h"
#include "screens/gift_card/gift_card_screen.h"
#include "screens/main_view/cubit/language_cubit.h"
#include "screens/main_view/mobile_bars.h"
#include "screens/main_view/search_view.h"
#include "screens/main_view/shell_header.h"
#include "screens/main_view/shell_widgets.h"
#include "screens/main_view/update_check.h"
#include "services/account_watch.h"
#include "services/auth_service.h"
#include "services/auth_session.h"
#include "services/cart_service.h"
#include "services/message_service.h"
#include "services/pref_service.h"
#include "utils/shared_preferences_manager.h"
#include "utils/utils.h"
#include "widgets/responsive.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {
constexpr int kRouteFollowMs = 200;

// Replaces whatever a slot holds with one new widget.
void fillSlot(QWidget *slot, QWidget *content) {
  if (!slot) {
    delete content;
    return;
  }
  QLayout *box = slot->layout();
  while (QLayoutItem *item = box->takeAt(0)) {
    // Later: the old chrome may be the widget whose click led here.
    if (QWidget *w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (content) box->addWidget(content);
}

QWidget *newSlot(QWidget *parent, const char *name) {
  auto *slot = new QWidget(parent);
  slot->setObjectName(QString::fromLatin1(name));
  auto *box = new QVBoxLayout(slot);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  return slot;
}

// The store takes a write at once and saves it shortly after; the caller
// does not wait for it.
void storeUser(const QString &text) {
  [](QString value) -> QCoro::Task<void> {
    PrefService prefs;
    co_await prefs.setPref(QStringLiteral("user"), value);
  }(text);
}
}  // namespace

ShellActions *ShellActions::current() { return MainViewScreen::globalKey.data(); }

MainViewScreen::MainViewScreen(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mainViewScreen"));
  globalKey = this;
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, shell::pageBackground);
  setPalette(pal);
  isRtl = Utils::isAppDirectionRTL();

  // initState
  railItems = getRailItems_();
  router_ = Router::instance();
  if (router_ && !router_->currentPath().isEmpty()) selectRailFor_(router_->currentPath());
  if (router_) {
    connect(router_, &Router::changed, this, [this] {
      onRouteChanged_();
      QTimer::singleShot(0, this, &MainViewScreen::afterFrame_);
    });
  }
  getUserData();
  checkUpdate();
  // A payment, a top-up or a gift card changed the account: the user menu's
  // credit and the cart badge follow the service.
  connect(&AccountWatch::instance(), &AccountWatch::refreshWanted, this, [this] { refreshAccount_(); });
  // A fresh user record stored elsewhere (the profile's load): the user menu reads it.
  connect(&AccountWatch::instance(), &AccountWatch::userChanged, this, [this] { rebuild_(); });
  // Again on a locale change; at the start the chrome below is built fresh
  // from the state just set, once.
  connect(&Localization::instance(), &Localization::localeChanged, this, &MainViewScreen::didChangeDependencies_);

  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  responsive_ = new Responsive([this] { return mobileWidget_(); }, [this] { return mobileWidget_(); },
                               [this] { return desktopWidget_(); }, this);
  box->addWidget(responsive_);
}

MainViewScreen::~MainViewScreen() {
  // The prompt lives in the window's overlay and may go down with it, after
  // this part of the object is gone. It asks on this shell's behalf (its
  // "yes" needs the shell), so it goes with the shell, at sign-out too.
  if (prompt_) {
    disconnect(prompt_, nullptr, this, nullptr);
    if (promptOverlay_) promptOverlay_->removeNotice(promptId_);
  }
}

// ---------------------------------------------------------------- lifecycle

void MainViewScreen::didChangeDependencies_() {
  railItems = getRailItems_();
  if (router_ && !router_->currentPath().isEmpty()) selectRailFor_(router_->currentPath());
  getUserData();
  rebuild_();
}

void MainViewScreen::rebuild_() {
  // Coalesced and run from the loop: a rebuild may be asked for from inside
  // a handler of the chrome it replaces.
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    rebuildQueued_ = false;
    isRtl = Utils::isAppDirectionRTL();
    if (railSlot_) fillSlot(railSlot_, navigationRail_());
    if (headerSlot_) fillSlot(headerSlot_, header_());
    if (topSlot_) fillSlot(topSlot_, mobileTopBlock_());
    if (bottomBar_) {
      bottomBar_->setEntries(bottomBarEntries_());
      bottomBar_->setIndex(mobileIndex);
    }
    Q_EMIT rebuilt();
  });
}

void MainViewScreen::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  QTimer::singleShot(0, this, &MainViewScreen::afterFrame_);
}

void MainViewScreen::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange) rebuild_();
}

void MainViewScreen::afterFrame_() {
  // The first frame at the bare path "/" moves on to the home page, once.
  if (!redirectPending || !router_ || !isVisible()) return;
  if (router_->currentPath() != QLatin1String("/")) return;
  redirectPending = false;
  router_->push(QStringLiteral("/dashboard"));
}

void MainViewScreen::onRouteChanged_() {
  const QString path = router_ && !router_->currentPath().isEmpty() ? router_->currentPath() : QStringLiteral("/");
  followRail_(path);
  const int next = mapPathToIndex_(path, mobileIndex);
  if (next == mobileIndex) return;
  // Each change applies in turn; none after the shell has gone.
  QTimer::singleShot(kRouteFollowMs, this, [this, next] {
    mobileIndex = next;
    if (bottomBar_) bottomBar_->setIndex(mobileIndex);
    Q_EMIT rebuilt();
  });
}

int MainViewScreen::railIndexForPath_(const QList<RailItem> &items, const QString &path) {
  // The first segment names the page; a page without a rail item selects none.
  const QString first = path.section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
  if (first.isEmpty()) return -1;
  static const char *const navigating[] = {"dashboard", "library", "categories", "lorvendane", "competitions"};
  bool known = false;
  for (const char *route : navigating) known = known || first == QLatin1String(route);
  if (!known) return -1;
  for (int i = 0; i < items.size(); ++i)
    if (!items[i].isEmpty && items[i].route == first) return i;
  return -1;
}

bool MainViewScreen::selectRailFor_(const QString &path) {
  // The rail shows the page on screen, however it was reached.
  const int index = railIndexForPath_(railItems, path);
  bool changed = false;
  for (int i = 0; i < railItems.size(); ++i) {
    const bool selected = i == index;
    changed = changed || railItems[i].isSelected != selected;
    railItems[i].isSelected = selected;
  }
  return changed;
}

void MainViewScreen::followRail_(const QString &path) {
  // Only the rail is drawn again: the header would fetch the user and the cart anew.
  if (selectRailFor_(path) && railSlot_) fillSlot(railSlot_, navigationRail_());
}

int MainViewScreen::mapPathToIndex_(const QString &path, int current) {
  static const char *const order[] = {"/dashboard", "/categories", "/lorvendane", "/library", "/profile"};
  for (int i = 0; i < 5; ++i)
    if (path.contains(QLatin1String(order[i]))) return i;
  return current;
}

RouterOutlet *MainViewScreen::outlet() const {
  QWidget *form = responsive_ ? responsive_->currentWidget() : nullptr;
  return form ? form->findChild<RouterOutlet *>() : nullptr;
}

// ---------------------------------------------------------------- layouts

QList<RailItem> MainViewScreen::getRailItems_() {
  const QColor ink = shell::unselectedTitle;
  auto item = [&](QString title, const char *icon, const char *selected, const char *route) {
    RailItem r;
    r.title = std::move(title);
    r.icon = QStringLiteral(":/assets/icons/") + QString::fromLatin1(icon);
    r.iconSelected = QStringLiteral(":/assets/icons/") + QString::fromLatin1(selected);
    r.route = QString::fromLatin1(route);
    r.titleColor = ink;
    return r;
  };
  QList<RailItem> items;
  items << item(loc::t("home"), "navrail_home.png", "main_icon2.png", "dashboard");
  items[0].isSelected = true;
  items[0].iconSelectedSize = QSize(34, 34);
  items << item(loc::t("library"), "navrail_library.png", "navrail_library_fill.png", "library");
  items << item(loc::t("categories"), "navrail_sort.png", "navrail_sort_fill.png", "categories");
  items << item(loc::t("lorvendane"), "navrail_lorvendane.png", "navrail_lorvendane_fill.png", "lorvendane");
  RailItem gap;
  gap.isEmpty = true;
  gap.route = QStringLiteral("dashboard");
  items << gap;
  items << item(loc::t("competitions"), "navrail_trophy.png", "navrail_trophy_fill.png", "competitions");
  items << item(loc::t("update"), "navrail_update.png", "navrail_update_fill.png", "update");
  items << item(loc::t("exit"), "navrail_exit.png", "navrail_exit.png", "exit");
  items.last().titleColor = QColor(0xFFF44336);
  return items;
}

QList<BottomBarEntry> MainViewScreen::bottomBarEntries_() {
  const QString dir = QStringLiteral(":/assets/icons/");
  return {
      {loc::t("home"), dir + QStringLiteral("navrail_home.png"), dir + QStringLiteral("main_icon2.png"), QSize(24, 24)},
      {loc::t("categories"), dir + QStringLiteral("navrail_sort.png"), dir + QStringLiteral("navrail_sort_white.png")},
      {loc::t("lorvendane"), dir + QStringLiteral("navrail_lorvendane.png"),
       dir + QStringLiteral("navrail_lorvendane_white.png")},
      {loc::t("library"), dir + QStringLiteral("navrail_library.png"), dir + QStringLiteral("navrail_library_white.png")},
      {loc::t("profile"), dir + QStringLiteral("profile_icon.png"), dir + QStringLiteral("navrail_profile_white.png")},
  };
}

QWidget *MainViewScreen::desktopWidget_() {
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("shellDesktop"));
  auto *row = new QHBoxLayout(page);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The outer gap of the rail; the row mirrors it to the right in RTL.
  row->addSpacing(10 - 6);
  railSlot_ = newSlot(page, "railSlot");
  railSlot_->layout()->setContentsMargins(0, 20 - 6, 0, 20 - 6);
  row->addWidget(railSlot_);
  auto *column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  headerSlot_ = newSlot(page, "headerSlot");
  headerSlot_->setFixedHeight(ShellHeader::height);
  column->addWidget(headerSlot_);
  column->addWidget(new RouterOutlet(page), 1);
  row->addLayout(column, 1);
  fillSlot(railSlot_, navigationRail_());
  fillSlot(headerSlot_, header_());
  topSlot_ = nullptr;
  bottomBar_ = nullptr;
  return page;
}

QWidget *MainViewScreen::mobileWidget_() {
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("shellMobile"));
  auto *column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  topSlot_ = newSlot(page, "topSlot");
  column->addWidget(topSlot_);
  column->addWidget(new RouterOutlet(page), 1);
  bottomBar_ = new CurvedNavigationBar(bottomBarEntries_(), mobileIndex, page);
  connect(bottomBar_, &CurvedNavigationBar::tapped, this, &MainViewScreen::handleMobileNavigation_);
  column->addWidget(bottomBar_);
  fillSlot(topSlot_, mobileTopBlock_());
  railSlot_ = nullptr;
  headerSlot_ = nullptr;
  return page;
}

QWidget *MainViewScreen::navigationRail_() {
  return new NavigationRail(railItems, isRtl, [this](int index) { selectItems_(index); });
}

QWidget *MainViewScreen::header_() { return new ShellHeader(this); }

QWidget *MainViewScreen::mobileTopBlock_() {
  QPointer<MainViewScreen> self(this);
  MobileTopBlock::Actions a;
  a.competitions = [] {
    if (Router *r = Router::instance()) r->push(QStringLiteral("/competitions"));
  };
  a.gift = [self] {
    if (self) self->giftModal_();
  };
  a.cart = [] {
    if (Router *r = Router::instance()) r->push(QStringLiteral("/cart"));
  };
  a.search = [self] {
    if (self) self->modalBottomSheetMenu_();
  };
  a.textEdited = [self](const QString &t) {
    if (self) self->searchController = t;
  };
  a.cartCount = cartCount_;
  a.cartCountChanged = [self](int count) {
    if (self) self->setCartCount(count);
  };
  return new MobileTopBlock(searchController, isRtl, a);
}

// ---------------------------------------------------------------- navigation

void MainViewScreen::selectItems_(int index) {
  if (index < 0 || index >= railItems.size() || railItems[index].isEmpty) return;
  for (int i = 0; i < railItems.size(); ++i) railItems[i].isSelected = i == index;
  rebuild_();
  const QString route = railItems[index].route;
  if (route == QLatin1String("update")) {
    updateModal();
    return;
  }
  if (router_) router_->push(QLatin1Char('/') + route);
}

void MainViewScreen::handleMobileNavigation_(int index) {
  static const char *const paths[] = {"/dashboard", "/categories", "/lorvendane", "/library", "/profile"};
  if (index < 0 || index > 4) return;
  if (router_) router_->push(QString::fromLatin1(paths[index]));
  mobileIndex = index;
  if (bottomBar_) bottomBar_->setIndex(mobileIndex);
  rebuild_();
}

void MainViewScreen::back() {
  if (Router *r = Router::instance()) goBack(*r);
}

void MainViewScreen::goBack(Router &router) {
  const QList<RouteMatch> &stack = router.stack();
  if (stack.isEmpty()) {
    router.push(QStringLiteral("/dashboard"));
    return;
  }
  if (stack.last().pattern == QLatin1String("/dashboard")) return;
  if (stack.size() == 1) {
    // Nothing to return to: the home page takes the page's place.
    router.pushAndRemoveAll(QStringLiteral("/dashboard"));
    return;
  }
  // A page outside the shell (a reader) or one opened with arguments cannot
  // be built again from its path: it is shown again as it was, with what it
  // had open.
  const RouteMatch &previousEntry = stack.at(stack.size() - 2);
  if (!previousEntry.hasParent() || !previousEntry.args.isEmpty()) {
    router.pop();
    return;
  }
  // The previous page comes back as a fresh last entry; its old entry and
  // the current one leave the history.
  const QString previous = previousEntry.path;
  router.pop();
  router.replace(previous);
}

// ---------------------------------------------------------------- user and cart

QCoro::Task<MainViewScreen::UserDataResult> MainViewScreen::getUserData() {
  QPointer<MainViewScreen> self(this);
  const bool signedIn = co_await AuthService::checkWithInjected();
  if (!self) co_return UserDataResult{};
  if (!signedIn) co_return UserDataResult{userData, {}};
  const QString text = SharedPreferencesManager::instance().getString(QStringLiteral("user")).value_or(QString());
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (!doc.isObject()) co_return UserDataResult{userData, QStringLiteral("the stored user is not a JSON object")};
  userData = doc.object();
  // The cart is not fetched here: every build of the chrome places a cart
  // badge whose own fetch refreshes the local copy, once.
  co_return UserDataResult{userData, {}};
}

QCoro::Task<void> MainViewScreen::getCartData() {
  // The new service fetches the server cart into the local copy by itself.
  CartService service;
  QCoro::Task<std::optional<QList<CartItem>>> task = service.getCart();
  co_await task;
}

QCoro::Task<void> MainViewScreen::cartHandler() {
  QPointer<MainViewScreen> self(this);
  CartService service;
  QCoro::Task<std::optional<QList<CartItem>>> task = service.getCart();
  co_await task;
  if (!self) co_return;
  // The rebuilt header's badge fetches the server cart again.
  rebuild_();
}

QCoro::Task<QJsonValue> MainViewScreen::checkAuth() {
  QPointer<MainViewScreen> self(this);
  const quint64 session = AuthSession::current();
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  ApiClient client;
  const ApiResponse r = co_await client.send(ApiRequest::get(QStringLiteral("/v1/auth/check")).withToken(token.value_or(QString())));
  // The account signed out while it was asked about: nothing of it comes back.
  if (!AuthSession::isCurrent(session)) co_return QJsonArray();
  if (!r.ok()) {
    qWarning() << "related" << r.error;
    co_return QJsonArray();
  }
  if (r.status != 200 && r.status != 201) co_return QJsonArray();
  const QJsonValue data = r.data();
  if (!data.isObject()) {
    // Only a user record may replace the stored one.
    qWarning() << "related: the reply carries no user record";
    co_return QJsonArray();
  }
  storeUser(QString::fromUtf8(json::compact(data)));
  AccountWatch::instance().userStored(data.toObject());  // the shell rebuilds on it
  co_return r.json.value_or(QJsonValue(QJsonObject()));
}

QCoro::Task<void> MainViewScreen::refreshAccount_() {
  QPointer<MainViewScreen> self(this);
  QCoro::Task<QJsonValue> checking = checkAuth();
  co_await checking;
  // One rebuild either way (a stored user has queued it already): the user
  // menu reads the user, the new badge fetches the cart.
  if (self) self->rebuild_();
}

QCoro::Task<void> MainViewScreen::syncData() {
  QPointer<MainViewScreen> self(this);
  const QJsonValue checked = co_await checkAuth();
  if (!self) co_return;
  // A language list that failed (the service was away at start) would leave
  // the header without its language control for the whole run.
  if (auto *languages = AppScope::instance().get<LanguageCubit>();
      languages && std::holds_alternative<LanguageErrorState>(languages->state()))
    languages->getLanguages();
  // The rebuilt chrome reads the user and its badge fetches the cart.
  getUserData();
  // Only an account the service answered for is in sync; a check that
  // failed or was refused says so.
  if (checked.isObject()) MessageService::successMsg(this, loc::t("sync_done"));
  else MessageService::errorMsg(this, loc::t("something_wrong"));
  rebuild_();
  Q_EMIT synced();
}

// ---------------------------------------------------------------- language

std::optional<LanguageModel> MainViewScreen::getUserLang(const QList<LanguageModel> &languages) {
  return LanguageModel::current(languages, SharedPreferencesManager::instance().getString(QStringLiteral("lang_id")),
                                Localization::instance().locale().language);
}

void MainViewScreen::setLanguage(const LanguageModel &language) {
  static const QHash<QString, AppLocale> locales{
      {QStringLiteral("fa"), {QStringLiteral("fa"), QStringLiteral("IR")}},
      {QStringLiteral("en"), {QStringLiteral("en"), QStringLiteral("US")}},
      {QStringLiteral("tr"), {QStringLiteral("tr"), QStringLiteral("TR")}},
      {QStringLiteral("ar"), {QStringLiteral("ar"), QStringLiteral("AR")}},
      {QStringLiteral("fr"), {QStringLiteral("fr"), QStringLiteral("FR")}},
      {QStringLiteral("ru"), {QStringLiteral("ru"), QStringLiteral("RU")}},
      {QStringLiteral("ur"), {QStringLiteral("ur"), QStringLiteral("UR")}},
      {QStringLiteral("pa"), {QStringLiteral("pa"), QStringLiteral("PA")}},
  };
  const auto it = locales.constFind(language.short_.value_or(QString()));
  if (it != locales.constEnd() && !Localization::instance().setLocale(*it)) {
    // The translations could not be loaded: the language shown stays, and
    // so do the stored choice and the page.
    qWarning() << "Shell: cannot switch to" << it->name() << Localization::instance().error();
    MessageService::errorMsg(this, loc::t("an_error_occurred"));
    return;
  }
  auto &prefs = SharedPreferencesManager::instance();
  prefs.saveString(QStringLiteral("lang_id"), language.id.value_or(QString()));
  prefs.saveString(QStringLiteral("lang"), language.short_.value_or(QString()));
  prefs.saveString(QStringLiteral("dir"), language.direction.value_or(QString()));

  selectedLanguage = language;
  rebuild_();

  Router *router = router_;
  if (!router) return;
  // The home data reloads once "/handler" has left the stack again.
  auto seen = std::make_shared<bool>(false);
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(router, &Router::changed, this, [this, router, seen, connection] {
    bool present = false;
    for (const RouteMatch &e : router->stack()) present = present || e.pattern == QLatin1String("/handler");
    if (present) {
      *seen = true;
      return;
    }
    if (!*seen) return;
    disconnect(*connection);
    reloadHomeData_();
  });
  router->pushAndRemoveAll(QStringLiteral("/handler"));
}

void MainViewScreen::reloadHomeData_() {
  // The application root's instance, not awaited; the home page on screen
  // reloads its own after its first frame, as the language differs.
  if (auto *home = AppScope::instance().get<DashboardCubit>()) home->getData();
}

// ---------------------------------------------------------------- dialogs

void MainViewScreen::searchModal_() {
  Overlay *overlay = Overlay::of(this);
  if (!overlay) return;
  DialogOptions o;
  o.alignment = Qt::AlignBottom | Qt::AlignHCenter;
  o.transparentBackground = true;
  o.radius = 20;
  overlay->showDialog(new SearchView(searchController), o);
}

void MainViewScreen::modalBottomSheetMenu_() {
  Overlay *overlay = Overlay::of(this);
  if (!overlay) return;
  SheetOptions o;
  o.maxHeightFraction = 0.9;
  QWidget *panel = new SearchView(searchController);
  if (QWidget *w = window()) panel->setMinimumHeight(int(w->height() * 0.9));
  overlay->showBottomSheet(panel, o);
}

void MainViewScreen::giftModal_() { GiftCardScreen::show(this); }

void MainViewScreen::signOut_() { AuthCubit::logOutWithNewInstance(); }

// ---------------------------------------------------------------- update

QCoro::Task<void> MainViewScreen::checkUpdate() {
  QPointer<MainViewScreen> self(this);
  QString error;
  const std::optional<UpdateCheck::Latest> latest = co_await UpdateCheck::fetchLatest(&error);
  if (!latest) {
    qWarning() << "Update check:" << error;
    co_return;
  }
  if (!self) co_return;
  UpdateCheck::checkForUpdate(this, latest->appLink, latest->forceUpdate, latest->version);
}

QCoro::Task<bool> MainViewScreen::checkUpdate2() {
  QPointer<MainViewScreen> self(this);
  QString error;
  const std::optional<UpdateCheck::Latest> latest = co_await UpdateCheck::fetchLatest(&error);
  if (!latest) {
    qWarning() << "Update check:" << error;
    co_return false;
  }
  if (!self) co_return false;
  UpdateCheck::checkForUpdate(this, latest->appLink, latest->forceUpdate, latest->version);
  co_return true;
}

void MainViewScreen::updateModal() {
  if (isUpdatePromptShown) return;
  QPointer<Overlay> overlay = Overlay::of(this);
  if (!overlay) return;
  auto *prompt = new UpdatePromptBar(loc::t("do_you_want_to_download_the_new_version"), true);
  prompt_ = prompt;
  const int id = overlay->showNotice(prompt, UpdatePromptBar::noticeOptions());
  promptOverlay_ = overlay;
  promptId_ = id;
  isUpdatePromptShown = true;
  rebuild_();
  QPointer<MainViewScreen> self(this);
  // Whenever the bar goes (time-out, swipe, "no"), the prompt may show again.
  connect(prompt, &QObject::destroyed, this, [this] {
    isUpdatePromptShown = false;
    // The update item was lit only while its prompt showed: the rail shows the page again.
    if (router_ && !router_->currentPath().isEmpty()) followRail_(router_->currentPath());
  });
  connect(prompt, &UpdatePromptBar::dismissed, this, [overlay, id] {
    if (overlay) overlay->removeNotice(id);
  });
  connect(prompt, &UpdatePromptBar::accepted, this, [self, overlay, id] {
    [](QPointer<MainViewScreen> self, QPointer<Overlay> overlay, int id) -> QCoro::Task<void> {
      const bool usable = co_await self->checkUpdate2();
      if (!self) co_return;
      self->isUpdatePromptShown = false;
      if (usable || !overlay) co_return;
      overlay->removeNotice(id);
      overlay->showNotice(new UpdatePromptBar(loc::t("you_are_using_the_latest_version"), false),
                          UpdatePromptBar::noticeOptions());
    }(self, overlay, id);
  });
}
