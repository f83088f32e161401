/*
 * Holds the profile page's data and runs its save. The constructor starts the login check and a
 * Responsive that builds a ProfileLayout for each size. The layouts feed loaded states in through
 * takeSuccess and takeOffline, which fill the shared form values and emit formValuesChanged for
 * any form view. updateProfile sends a snapshot of the form and judges success from the reply, or
 * from a fresh read of the account when the reply is unclear. It then merges the saved record back
 * without overwriting what the user typed meanwhile. The menu, sign-out, language switch and
 * credit updates are handled here too.
 */
#include "screens/profile/profile_screen.h"

#include "core/api_client.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "screens/auth/cubit/auth_cubit.h"
#include "screens/main_view/shell_actions.h"
#include "screens/profile/profile_layout.h"
#include "services/account_watch.h"
#include "services/auth_service.h"
#include "services/auth_session.h"
#include "services/message_service.h"
#include "services/pref_service.h"
#include "utils/shared_preferences_manager.h"
#include "utils/utils.h"
#include "widgets/responsive.h"

#include <QDebug>
#include <QLabel>
#include <cmath>
#include <limits>
#include <QMetaObject>
#include <QVBoxLayout>

namespace {
const QColor kInk(0, 0, 0, 222);  // black at 87 %
const QColor kRed(0xFFF44336);

// Ids 3, 4, 5 and 11 have empty routes and must match the cases in menuTap's switch; the others
// just navigate.
QList<ProfileMenuItem> buildMenu() {
  const QColor brand(ProfileScreen::brandColor);
  const QString dir = QStringLiteral(":/assets/icons/");
  auto item = [&](int id, const char *key, const char *icon, const char *route) {
    return ProfileMenuItem{id,
                           Localization::instance().text(QString::fromLatin1(key)),
                           icon ? dir + QString::fromLatin1(icon) : QString(),
                           QString::fromLatin1(route),
                           kInk,
                           brand};
  };
  QList<ProfileMenuItem> items{
      item(1, "my_cart", "basket_outline_icon.png", "/cart"),
      item(2, "my_library", "navrail_library.png", "/library"),
      item(3, "sessions", "gift_outline_icon.png", ""),
      item(4, "transactions", "setting_icon.png", ""),
      item(5, "credits", "wallet_icon.svg", ""),
      item(6, "home", "navrail_home.png", "/dashboard"),
      item(7, "lorvendane", "navrail_lorvendane.png", "/lorvendane"),
      item(8, "category", "navrail_sort.png", "/categories"),
      item(9, "FAQ", "frequently_questions_icon.png", "/faq"),
      item(10, "about_us", "book_icon.png", "/aboutus"),
      item(11, "exit_account", "logout_icon.png", ""),
  };
  // The last entry is the sign-out item, drawn in red.
  items.last().color = kRed;
  items.last().arrowColor = kRed;
  return items;
}

// City, degree and job must come as objects holding an id. For example "city": 5 gives nullopt,
// while "city": {"id": "5"} gives 5.
ProfileFormValues valuesOf(const QJsonObject &user) {
  ProfileFormValues v;
  v.phone = json::text(user, QStringLiteral("phone"));
  v.name = json::text(user, QStringLiteral("name"));
  v.nationalCode = json::text(user, QStringLiteral("code_meli"));
  v.email = json::text(user, QStringLiteral("email"));
  auto id = [&](const char *key) -> std::optional<int> {
    const QJsonValue o = user.value(QString::fromLatin1(key));
    if (!o.isObject()) return std::nullopt;
    return ProfileScreen::idOf(o.toObject().value(QStringLiteral("id")));
  };
  v.cityId = id("city");
  v.degreeId = id("degree");
  v.jobId = id("job");
  return v;
}

// Takes `loaded` into `current` where `current` still holds `before`.
template <typename T>
void refillUntouched(T &current, const T &before, const T &loaded) {
  // With current "abc", before "abc" and loaded "abcd", current becomes "abcd". If the user had
  // typed "ab", it stays "ab".
  if (current == before) current = loaded;
}
}  // namespace

ProfileScreen::ProfileScreen(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("profileScreen"));
  isRTL = Utils::isAppDirectionRTL();
  menuItems = buildMenu();
  // The check runs on its own; when it finishes it sets loginChecked_ and emits loginCheckDone,
  // which narrow layouts wait for.
  checkLogin_();
  // Two factories build narrow layouts and the third builds the desktop one.
  responsive_ = new Responsive([this] { return new ProfileLayout(this, ProfileLayout::Kind::Narrow); },
                               [this] { return new ProfileLayout(this, ProfileLayout::Kind::Narrow); },
                               [this] { return new ProfileLayout(this, ProfileLayout::Kind::Desktop); }, this);
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(responsive_);
  // A payment, a top-up or a gift card elsewhere changes the credit shown here.
  connect(&AccountWatch::instance(), &AccountWatch::userChanged, this, &ProfileScreen::followCredit);
}

ProfileScreen::~ProfileScreen() = default;

// Only credit and credit_details are copied from the fresh record. A key missing there reads as
// Undefined, and inserting Undefined removes that key from currentUser. Each label named
// creditText is rewritten, keeping its own creditPrefix in front.
void ProfileScreen::followCredit(const QJsonObject &fresh) {
  QJsonObject user = currentUser.value_or(QJsonObject());
  for (const QString &key : {QStringLiteral("credit"), QStringLiteral("credit_details")}) user.insert(key, fresh.value(key));
  currentUser = user;
  creditInfo = user.value(QStringLiteral("credit_details"));
  for (QLabel *label : findChildren<QLabel *>(QStringLiteral("creditText")))
    label->setText(label->property("creditPrefix").toString() + creditText(user));
}

ProfileLayout *ProfileScreen::layout() const {
  // The layout is whichever widget Responsive shows now, or null if that is not a ProfileLayout.
  return responsive_ ? qobject_cast<ProfileLayout *>(responsive_->currentWidget()) : nullptr;
}

ProfileCubit *ProfileScreen::cubit() const {
  ProfileLayout *l = layout();
  return l ? l->cubit() : nullptr;
}

QCoro::Task<void> ProfileScreen::checkLogin_() {
  QPointer<ProfileScreen> self(this);
  QCoro::Task<bool> check = AuthService::checkWithInjected();
  const bool loggedIn = co_await std::move(check);
  // The screen may have been destroyed while the check was pending.
  if (!self) co_return;
  loginChecked_ = true;
  loggedIn_ = loggedIn;
  Q_EMIT loginCheckDone();
}

// ---------------------------------------------------------------- states

void ProfileScreen::takeSuccess(const ProfileSuccessState &state) {
  currentUser = state.user;
  creditInfo = state.user.value(QStringLiteral("credit_details"));
  // An absent list becomes an empty array, so later readers never see a missing value.
  transactionList = state.transactions.value_or(QJsonArray());
  sessionList = state.sessions.value_or(QJsonArray());
  cities_ = state.cities.value_or(QJsonArray());
  degrees_ = state.degrees.value_or(QJsonArray());
  jobs_ = state.jobs.value_or(QJsonArray());
  fillForm(state.user, false);
}

// The narrow offline view drops the image, credit and lists; the desktop one keeps what it had.
void ProfileScreen::takeOffline(const QJsonObject &user, bool narrow) {
  if (narrow) {
    QJsonObject shown = user;
    shown.insert(QStringLiteral("image"), QJsonValue::Null);
    currentUser = shown;
    creditInfo = QJsonValue(QJsonValue::Undefined);
    transactionList = {};
    sessionList = {};
  }
  fillForm(user, true);
}

// The first fill always wins. If that fill came from the offline record, it is remembered so that
// exactly one later online fill may replace the fields the user left alone. Further fills are
// ignored, so a reload never overwrites the form. For example, offline phone "0912", then online
// "0913" with no edit, gives "0913".
void ProfileScreen::fillForm(const QJsonObject &user, bool offline) {
  const ProfileFormValues loaded = valuesOf(user);
  if (firstFill) {
    firstFill = false;
    form = loaded;
    if (offline) offlineFill_ = loaded;
    Q_EMIT formValuesChanged();
    return;
  }
  // Filled offline from the stored record: the first load from the service
  // brings what is newer, except where the user has typed since.
  if (offline || !offlineFill_) return;
  const ProfileFormValues before = *offlineFill_;
  // Reset so the refill from the service happens at most once.
  offlineFill_.reset();
  refillUntouched(form.phone, before.phone, loaded.phone);
  refillUntouched(form.name, before.name, loaded.name);
  refillUntouched(form.nationalCode, before.nationalCode, loaded.nationalCode);
  refillUntouched(form.email, before.email, loaded.email);
  refillUntouched(form.cityId, before.cityId, loaded.cityId);
  refillUntouched(form.degreeId, before.degreeId, loaded.degreeId);
  refillUntouched(form.jobId, before.jobId, loaded.jobId);
  Q_EMIT formValuesChanged();
}

// ---------------------------------------------------------------- save

std::optional<int> ProfileScreen::idOf(const QJsonValue &value) {
  // 12.0 gives 12, while 12.5 or 3e10 give nullopt. " 7 " gives 7 after trimming, and "7a",
  // booleans and null give nullopt.
  if (value.isDouble()) {
    const double d = value.toDouble();
    if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
      return std::nullopt;
    return static_cast<int>(d);
  }
  if (value.isString()) {
    bool ok = false;
    const int i = value.toString().trimmed().toInt(&ok);
    if (ok) return i;
  }
  return std::nullopt;
}

bool ProfileScreen::savedAsSent(const ProfileFormValues &held, const ProfileFormValues &sent) {
  // What the service may fill in itself (a list it does not know) is not asked of it.
  auto same = [](const std::optional<int> &h, const std::optional<int> &s) { return !s || h == s; };
  // The phone is not compared because it is never sent. The national code is compared after both
  // sides pass through asciiDigits, as the request body does.
  return held.name == sent.name && held.email == sent.email &&
         Utils::asciiDigits(held.nationalCode) == Utils::asciiDigits(sent.nationalCode) && same(held.cityId, sent.cityId) &&
         same(held.degreeId, sent.degreeId) && same(held.jobId, sent.jobId);
}

QJsonObject ProfileScreen::requestBody(const ProfileFormValues &v) {
  // A missing id is sent as an empty string; the fixed keys below always go out empty. Phone and
  // email are not sent.
  auto id = [](const std::optional<int> &i) { return i ? QJsonValue(*i) : QJsonValue(QString()); };
  return QJsonObject{
      {QStringLiteral("name"), v.name},
      {QStringLiteral("city"), id(v.cityId)},
      {QStringLiteral("code_meli"), Utils::asciiDigits(v.nationalCode)},
      {QStringLiteral("code_sazman"), QString()},
      {QStringLiteral("degree"), id(v.degreeId)},
      {QStringLiteral("field"), QString()},
      {QStringLiteral("job"), id(v.jobId)},
      {QStringLiteral("sazman"), QString()},
  };
}

QCoro::Task<void> ProfileScreen::updateProfile(QWidget *context) {
  // A second tap during a save does nothing. The session id lets the code drop a reply that
  // arrives after a sign-out.
  if (isSubmitting) co_return;
  QPointer<ProfileScreen> self(this);
  QPointer<QWidget> ctx(context);
  const quint64 session = AuthSession::current();
  isSubmitting = true;
  Q_EMIT submittingChanged(true);
  // The snapshot is taken before any wait, so refillFrom_ can tell edits made during the save from
  // the values sent.
  const ProfileFormValues sent = form;

  PrefService prefs;
  QCoro::Task<std::optional<QString>> tokenTask = prefs.getToken();
  const std::optional<QString> token = co_await std::move(tokenTask);
  ApiResponse reply;
  // If the screen closed or the session changed while the token was read, nothing is sent and
  // reply stays default.
  if (self && AuthSession::isCurrent(session)) {
    ApiRequest request = ApiRequest::put(QStringLiteral("/v1/user"), requestBody(sent));
    request.withToken(token.value_or(QString()));
    const ApiClient client;
    QCoro::Task<ApiResponse> sending = client.send(std::move(request));
    reply = co_await std::move(sending);
  }
  // Closed, or signed out meanwhile: the reply belongs to no one now.
  if (!self || !AuthSession::isCurrent(session)) co_return;

  // Messages anchor to the submit button while it lives, otherwise to the screen.
  QWidget *where = ctx ? ctx.data() : this;
  bool ok = false;
  if (reply.unclear || reply.unreadableSuccess()) {
    // The save may have gone through without the answer saying so: the
    // service's record tells, and the card shows that record either way.
    qWarning() << "Error:" << reply.error;
    QCoro::Task<std::optional<QJsonObject>> reading = AccountWatch::fetchUser(token.value_or(QString()));
    const std::optional<QJsonObject> held = co_await std::move(reading);
    if (!self || !AuthSession::isCurrent(session)) co_return;
    where = ctx ? ctx.data() : this;
    if (held && savedAsSent(valuesOf(*held), sent)) {
      ok = true;
      refillFrom_(*held, sent);
      MessageService::successMsg(where, loc::t("profile_updated_successfully"));
    } else {
      MessageService::errorMsg(where, loc::t(held ? "an_error_occurred" : "profile_outcome_unknown"), MessageService::outcomeMs);
    }
    // The holder's load stores the record and the header follows it; a
    // third read of the account would add nothing.
    if (held) {
      if (ProfileCubit *holder = cubit()) holder->getData();
      else if (ShellActions *shell = ShellActions::current()) shell->checkAuth();
    }
  } else if (reply.ok() && (reply.status == 200 || reply.status == 201)) {
    const QJsonValue saved = reply.data();
    if (saved.isObject()) {
      ok = true;
      refillFrom_(saved.toObject(), sent);
      MessageService::successMsg(where, loc::t("profile_updated_successfully"));
      if (ShellActions *shell = ShellActions::current()) shell->checkAuth();
      // The card shows the record of its holder's last load.
      if (ProfileCubit *holder = cubit()) holder->getData();
    } else {
      qWarning() << "Error: the saved profile's reply holds no user record";
      MessageService::errorMsg(where, loc::t("an_error_occurred"));
    }
  } else if (reply.ok()) {
    MessageService::errorMsg(where, loc::t("an_error_occurred"));
  } else {
    qWarning() << "Error:" << reply.error;
    MessageService::errorMsg(where, loc::t("an_error_occurred"));
  }
  // Clearing the flag re-enables the button through submittingChanged; saveFinished reports the
  // outcome.
  isSubmitting = false;
  Q_EMIT submittingChanged(false);
  Q_EMIT saveFinished(ok);
}

void ProfileScreen::refillFrom_(const QJsonObject &saved, const ProfileFormValues &sent) {
  // sent plays the role of "before": a field the user changed during the save keeps its new value.
  const ProfileFormValues fromReply = valuesOf(saved);
  // What the user changed while the save ran stays as typed.
  refillUntouched(form.phone, sent.phone, fromReply.phone);
  refillUntouched(form.name, sent.name, fromReply.name);
  refillUntouched(form.nationalCode, sent.nationalCode, fromReply.nationalCode);
  refillUntouched(form.email, sent.email, fromReply.email);
  // An id is taken only when the reply has one, so a reply without a city leaves the form's city
  // as it was.
  if (fromReply.cityId) refillUntouched(form.cityId, sent.cityId, fromReply.cityId);
  if (fromReply.degreeId) refillUntouched(form.degreeId, sent.degreeId, fromReply.degreeId);
  if (fromReply.jobId) refillUntouched(form.jobId, sent.jobId, fromReply.jobId);
  Q_EMIT formValuesChanged();
}

// ---------------------------------------------------------------- actions

void ProfileScreen::push(const QString &path) {
  if (Router *router = Router::instance()) router->push(path);
}

// An item with a route navigates; otherwise its id picks the action. An unknown id does nothing.
void ProfileScreen::menuTap(int id) {
  for (const ProfileMenuItem &item : std::as_const(menuItems)) {
    if (item.id != id) continue;
    if (!item.route.isEmpty()) {
      push(item.route);
      return;
    }
    switch (id) {
      case 3:
        sessionsModal_();
        break;
      case 4:
        transactionsModal_();
        break;
      case 5:
        creditDetailModal_();
        break;
      case 11:
        signOut();
        break;
      default:
        break;
    }
    return;
  }
}

void ProfileScreen::signOut() {
  // The sign-out removes this screen; its holder outlives it.
  if (signingOut_) return;
  // The flag makes repeated taps start only one sign-out.
  signingOut_ = true;
  AuthCubit::logOutWithNewInstance();
}

std::optional<LanguageModel> ProfileScreen::getUserLang(const QList<LanguageModel> &languages) {
  // The stored lang_id is matched first, with the current locale's language also given to
  // LanguageModel::current.
  return LanguageModel::current(languages, SharedPreferencesManager::instance().getString(QStringLiteral("lang_id")),
                                Localization::instance().locale().language);
}

void ProfileScreen::setLanguage(const LanguageModel &language) {
  chosenLanguage = language;
  Q_EMIT chosenLanguageChanged();
  if (OverlayHandle *sheet = languageSheet_) sheet->close();
  // The shell stores the choice and goes home, which removes this screen,
  // so the switch runs after this call has returned.
  const ShellRef shell(ShellActions::current());
  if (!shell) return;
  QMetaObject::invokeMethod(
      shell->shellObject(),
      [shell, language] {
        // Checked again because the shell may be gone by the time the queued call runs.
        if (shell) shell->setLanguage(language);
      },
      Qt::QueuedConnection);
}
