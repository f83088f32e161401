#include "screens/auth/cubit/auth_cubit.h"

#include "core/json.h"
#include "core/localization.h"
#include "core/router.h"
#include "core/settings.h"
#include "services/auth_service.h"
#include "services/auth_session.h"
#include "services/book_archive.h"
#include "services/book_database.h"
#include "services/favorite_service.h"
#include "services/google_auth_service.h"
#include "services/pref_service.h"
#include "utils/shared_preferences_manager.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <memory>

namespace {
struct DeleteLater {
  void operator()(QObject *o) const {
    if (o) o->deleteLater();
  }
};

// What a sign-in can be built on: a non-empty bearer token and a user record.
struct TokenReply {
  QString accessToken;
  std::optional<QJsonObject> user;
  [[nodiscard]] bool hasToken() const { return !accessToken.isEmpty(); }
};

TokenReply readTokenReply(const ApiResponse &reply) {
  TokenReply t;
  const QJsonObject body = reply.object();
  const QJsonValue token = body.value(QStringLiteral("access_token"));
  if (token.isString()) t.accessToken = token.toString();
  const QJsonValue user = body.value(QStringLiteral("user"));
  if (user.isObject()) t.user = user.toObject();
  return t;
}

// The service's "message" of a failed request, when its reply carries one.
QString failureMessage(const ApiResponse &reply) {
  if (!reply.hasReply()) return {};
  const QJsonValue message = reply.object().value(QStringLiteral("message"));
  return message.isString() || message.isDouble() ? json::text(message) : QString();
}

// What of a reply may reach the console: its status and a short body, never
// a body that holds a token or echoes what the reader typed.
QString replyForLog(const ApiResponse &reply, const QStringList &typed = {}) {
  QString text = reply.hasReply() ? QStringLiteral("HTTP %1").arg(reply.status) : reply.error;
  if (reply.body.isEmpty()) return text;
  QString body = QString::fromUtf8(reply.body.left(400)).simplified();
  bool withhold = reply.body.contains("access_token") || reply.body.contains("id_token");
  for (const QString &t : typed) withhold = withhold || (!t.isEmpty() && QString::fromUtf8(reply.body).contains(t));
  return text + QStringLiteral(" body: ") + (withhold ? QStringLiteral("[withheld]") : body);
}

QCoro::Task<void> writePref(QString key, QString value) {
  PrefService prefs;
  co_await prefs.setPref(key, value);
}

QCoro::Task<void> removePref(QString key) {
  PrefService prefs;
  co_await prefs.removePref(key);
}

// Runs on its own; a failure only reaches the console.
QCoro::Task<void> reportFlush(QCoro::Task<DbResult<void>> flushing) {
  const DbResult<void> flushed = co_await std::move(flushing);
  if (!flushed.ok()) qWarning().noquote() << "The book database was not emptied:" << flushed.error();
}

// The book store is handed to the account that signs in before its work
// writes anything there (the store runs its jobs in the order they come).
QCoro::Task<void> claimBookStore(QString userId) {
  BookDatabase *db = co_await BookDatabase::getInstance();
  if (!db) co_return;
  const DbResult<void> claimed = co_await db->claimFor(userId);
  if (!claimed.ok()) qWarning().noquote() << "The book database was not handed to the account:" << claimed.error();
}
}  // namespace

AuthCubit::AuthCubit(QObject *parent) : AuthCubit(ApiClientOptions::signIn(), parent) {}

AuthCubit::AuthCubit(ApiClientOptions clientOptions, QObject *parent)
    : Cubit<AuthState>(AuthInitial{}, parent), httpClient_(std::move(clientOptions)),
      googleTimeLimitMs_(GoogleAuthService::defaultTimeLimitMs) {
  emit(LoggedOutState{});
}

AuthCubit::~AuthCubit() {
  // The flow ends from the event loop and finds this holder gone.
  if (google_) google_->cancel();
}

QString AuthCubit::genericError() { return loc::t("an_error_occurred"); }

bool AuthCubit::signedIn(const AuthState &state) {
  const bool ends = std::holds_alternative<LoginSentState>(state) || std::holds_alternative<CodeSentState>(state) ||
                    std::holds_alternative<GoogleSentState>(state);
  return ends && AuthService::isLoggedInNow();
}

bool AuthCubit::storeSignIn(quint64 session, const QString &token, const QJsonObject &user) {
  if (!AuthSession::isCurrent(session)) return false;
  // Another account now: work begun before (a Google consent still open in
  // the browser, a load of the signed-out screens) writes nothing over it.
  AuthSession::end();
  if (google_) google_->cancel();
  if (checkingGoogle_) {
    checkingGoogle_ = false;
    ++googleCheck_;
  }
  // A user record without a cart list leaves an empty local cart.
  const QJsonArray cart = json::array(json::object(user, QStringLiteral("cart")), QStringLiteral("data"));
  const QJsonValue id = user.value(QStringLiteral("id"));
  claimBookStore(id.isDouble() ? QString::number(id.toInteger()) : id.toString());
  writePref(QStringLiteral("token"), token);
  writePref(QStringLiteral("user"), QString::fromUtf8(json::compact(user)));
  writePref(QStringLiteral("cart"), QString::fromUtf8(json::compact(cart)));
  return true;
}

template <typename Loading>
void AuthCubit::dropStale() {
  if (holds<Loading>(state())) emit(LoggedOutState{});
}

void AuthCubit::fetchFavorites() {
  [](quint64 session) -> QCoro::Task<void> {
    FavoriteService favorites;
    const auto list = co_await favorites.getAllFav();
    if (!list && AuthSession::isCurrent(session)) qWarning() << "Sign-in: the favourites were not fetched";
  }(AuthSession::current());
}

// The password and Google token requests only exchange credentials for a
// token, so the sign-in client may send them again after a time-out; the SMS
// and the reset mail requests make the service send something, and a code is
// used up once the service answers it: those go once.
QCoro::Task<void> AuthCubit::loginByPassword(QString username, QString password) {
  QPointer<AuthCubit> self(this);
  const ApiFormFields form{{QStringLiteral("client_id"), QString::fromLatin1(passwordClientId)},
                           {QStringLiteral("client_secret"), settings::passwordClientSecret()},
                           {QStringLiteral("grant_type"), QStringLiteral("password")},
                           {QStringLiteral("scope"), QString()},
                           {QStringLiteral("username"), username},
                           {QStringLiteral("password"), password}};
  const quint64 session = AuthSession::current();
  emit(LoginLoadingState{});
  auto sending = httpClient_.send(ApiRequest::postForm(QStringLiteral("/v1/oauth/token"), form).changingState(false));
  const ApiResponse reply = co_await std::move(sending);
  if (!self) co_return;
  if (!reply.ok()) {
    qWarning().noquote() << "auth" << replyForLog(reply, {username, password});
    const QString message = failureMessage(reply);
    emit(LoginErrorState{message.isEmpty() ? genericError() : message});
    co_return;
  }
  const TokenReply token = readTokenReply(reply);
  // "token" only together with "user": a half sign-in stores nothing.
  if (!reply.isSuccess() || !token.hasToken() || !token.user) {
    emit(LoginErrorState{genericError()});
    co_return;
  }
  if (!storeSignIn(session, token.accessToken, *token.user)) {
    dropStale<LoginLoadingState>();
    co_return;
  }
  emit(LoginSentState{});
}

QCoro::Task<void> AuthCubit::sendSms(QString phone) {
  QPointer<AuthCubit> self(this);
  const ApiFormFields form{{QStringLiteral("phone"), phone}};
  emit(LoginLoadingState{});
  auto sending = httpClient_.send(ApiRequest::postForm(QStringLiteral("/v1/phone"), form));
  const ApiResponse reply = co_await std::move(sending);
  if (!self) co_return;
  if (reply.isSuccess()) emit(LoginSentState{});
  else emit(LoginErrorState{genericError()});
}

QCoro::Task<void> AuthCubit::verifyCode(QString phone, QString code) {
  QPointer<AuthCubit> self(this);
  const ApiFormFields form{{QStringLiteral("phone"), phone}, {QStringLiteral("confirm_code"), code}};
  const quint64 session = AuthSession::current();
  emit(CodeLoadingState{});
  auto sending = httpClient_.send(ApiRequest::postForm(QStringLiteral("/v1/oauth/phone/token"), form));
  const ApiResponse reply = co_await std::move(sending);
  if (!self) co_return;
  if (!reply.ok()) {
    qWarning().noquote() << "auth" << replyForLog(reply, {code});
    const QString message = failureMessage(reply);
    emit(CodeErrorState{message.isEmpty() ? genericError() : message});
    co_return;
  }
  const TokenReply token = readTokenReply(reply);
  if (!reply.isSuccess() || !token.hasToken() || !token.user) {
    emit(CodeErrorState{genericError()});
    co_return;
  }
  if (!storeSignIn(session, token.accessToken, *token.user)) {
    dropStale<CodeLoadingState>();
    co_return;
  }
  fetchFavorites();
  emit(CodeSentState{});
}

QCoro::Task<void> AuthCubit::googleLogin() {
  QPointer<AuthCubit> self(this);
  const quint64 session = AuthSession::current();
  emit(GoogleLoadingState{});
  // The service lives as long as this flow, whatever happens to the holder.
  std::unique_ptr<GoogleAuthService, DeleteLater> service(
      new GoogleAuthService({settings::googleClientId(), settings::googleClientSecret()}));
  service->timeLimitMs = googleTimeLimitMs_;
  google_ = service.get();
  auto signing = service->signInWithGoogle();
  const std::optional<QString> idToken = co_await std::move(signing);
  if (!self) co_return;
  if (google_ == service.get()) google_.clear();
  // A consent given after a sign-out, or after a sign-in another way, goes
  // no further: the browser tab must not bring an account back.
  if (!AuthSession::isCurrent(session)) {
    dropStale<GoogleLoadingState>();
    co_return;
  }
  if (!idToken) {
    qWarning() << "Failed to sign in with Google.";
    emit(GoogleErrorState{genericError()});
    co_return;
  }
  auto checking = checkGoogleToken(*idToken, session);
  co_await std::move(checking);
}

void AuthCubit::cancelGoogleLogin() {
  if (google_) {
    google_->cancel();
  } else if (checkingGoogle_) {
    checkingGoogle_ = false;
    ++googleCheck_;
    emit(GoogleErrorState{genericError()});
  }
}

QCoro::Task<void> AuthCubit::sendTokenToBackend(QString token) {
  auto checking = checkGoogleToken(std::move(token), AuthSession::current());
  co_await std::move(checking);
}

QCoro::Task<void> AuthCubit::checkGoogleToken(QString token, quint64 session) {
  QPointer<AuthCubit> self(this);
  const ApiFormFields form{{QStringLiteral("token"), token}};
  const quint64 check = ++googleCheck_;
  checkingGoogle_ = true;
  auto sending = httpClient_.send(ApiRequest::postForm(QStringLiteral("/v1/auth/google/check"), form).changingState(false));
  const ApiResponse reply = co_await std::move(sending);
  if (!self || check != googleCheck_) co_return;
  checkingGoogle_ = false;
  if (!reply.ok()) {
    qWarning().noquote() << "auth" << replyForLog(reply, {token});
    emit(GoogleErrorState{genericError()});
    co_return;
  }
  const TokenReply answer = readTokenReply(reply);
  if (!reply.isSuccess() || !answer.hasToken() || !answer.user) {
    emit(GoogleErrorState{genericError()});
    co_return;
  }
  if (!storeSignIn(session, answer.accessToken, *answer.user)) {
    dropStale<GoogleLoadingState>();
    co_return;
  }
  fetchFavorites();
  emit(GoogleSentState{});
}

QCoro::Task<void> AuthCubit::forgotPassword(QString email) {
  QPointer<AuthCubit> self(this);
  emit(ForgotPasswordLoadingState{});
  const ApiFormFields form{{QStringLiteral("email"), email}, {QStringLiteral("reseturl"), QStringLiteral("password-reset")}};
  auto sending = httpClient_.send(ApiRequest::postForm(QStringLiteral("/v1/password/forgot"), form));
  const ApiResponse reply = co_await std::move(sending);
  if (!self) co_return;
  qDebug().noquote() << "forgotPassword" << replyForLog(reply);
  if (!reply.ok()) {
    const QString message = failureMessage(reply);
    emit(ForgotPasswordErrorState{message.isEmpty() ? genericError() : message});
    co_return;
  }
  if (reply.status == 200 || reply.status == 201 || reply.status == 204) emit(ForgotPasswordSuccessState{});
  else emit(ForgotPasswordErrorState{genericError()});
}

QCoro::Task<void> AuthCubit::logOut() {
  // Work of this account still under way must not write anything back.
  AuthSession::end();
  for (const char *key : {"token", "user", "favorites", "cart"}) removePref(QString::fromLatin1(key));
  auto forgetting = forgetLocalData();
  co_await std::move(forgetting);
  // The chosen language went with the preferences: the sign-in screens
  // that follow speak as on a first start.
  Localization::instance().resetToStart();
  if (Router *router = Router::instance()) router->pushAndRemoveAll(QStringLiteral("/login"));
}

QCoro::Task<void> AuthCubit::forgetLocalData() {
  AuthSession::end();
  bookarchive::removeExtractedBooks();
  auto &prefs = SharedPreferencesManager::instance();
  prefs.clear();
  // The file and the keyring entry are gone before anything else happens.
  auto flushing = prefs.flush();
  co_await std::move(flushing);
  BookDatabase *db = co_await BookDatabase::getInstance();
  if (db) reportFlush(db->flushDatabase());
}

void AuthCubit::logOutWithNewInstance() {
  [](std::unique_ptr<AuthCubit, DeleteLater> cubit) -> QCoro::Task<void> {
    auto running = cubit->logOut();
    co_await std::move(running);
  }(std::unique_ptr<AuthCubit, DeleteLater>(new AuthCubit));
}
