#pragma once
// Signing in (password, SMS code, Google) and out. Each operation emits its
// loading state and then exactly one outcome; a sign-in stores "token",
// "user" and "cart" together, and sign-out leaves nothing of the account.
#include "core/api_client.h"
#include "core/cubit.h"
#include "screens/auth/cubit/auth_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class GoogleAuthService;

class AuthCubit final : public Cubit<AuthState> {
  Q_OBJECT
public:
  // The password grant's client id at the service.
  static constexpr const char *passwordClientId = "2";

  // Starts in AuthInitial and moves on to LoggedOutState.
  explicit AuthCubit(QObject *parent = nullptr);
  // Tests give shorter time-outs; the rules stay those of the sign-in client.
  explicit AuthCubit(ApiClientOptions clientOptions, QObject *parent = nullptr);
  ~AuthCubit() override;

  // Callers do not await these; each returns when its flow has ended.
  QCoro::Task<void> loginByPassword(QString username, QString password);
  // `phone` in international form ("98" and ten digits).
  QCoro::Task<void> sendSms(QString phone);
  QCoro::Task<void> verifyCode(QString phone, QString code);
  QCoro::Task<void> googleLogin();
  QCoro::Task<void> sendTokenToBackend(QString token);
  QCoro::Task<void> forgotPassword(QString email);
  // Removes the account preferences, clears the store, empties the book
  // database and goes to "/login". Emits nothing.
  QCoro::Task<void> logOut();

  // Removes the extracted books, clears every preference (awaited, keyring
  // entry and interface language included) and starts emptying the book
  // database; work started before it writes nothing back. Sign-out and the
  // login screen's clear-data action.
  static QCoro::Task<void> forgetLocalData();

  // Ends a Google sign-in that waits for the browser (GoogleErrorState follows).
  void cancelGoogleLogin();
  void setGoogleTimeLimit(int ms) { googleTimeLimitMs_ = ms; }

  // The sign-out of the user menu and the profile: a fresh instance runs
  // logOut and is dropped when it is done.
  static void logOutWithNewInstance();

  [[nodiscard]] const ApiClient &httpClient() const { return httpClient_; }

  // The state ended a sign-in and the account is stored: whatever the signed-
  // out screens show by then (another form, another mode, another route on
  // top), the reader belongs on the home page, not on a form that says they
  // are signed out. "LoginSentState" also ends an SMS request, which signs
  // nobody in.
  [[nodiscard]] static bool signedIn(const AuthState &state);

private:
  static QString genericError();
  // Starts the writes of a sign-in begun in `session`; the store takes them
  // at once. False, with nothing stored, when a sign-out or a sign-in another
  // way came first. A stored sign-in ends every other one still under way.
  bool storeSignIn(quint64 session, const QString &token, const QJsonObject &user);
  // A sign-in that found the account changed under it: its own spinner, if
  // still shown, stops without a word.
  template <typename Loading>
  void dropStale();
  // The service's check of a Google token, for a sign-in begun in `session`.
  QCoro::Task<void> checkGoogleToken(QString token, quint64 session);
  // The favourites copy of the account just signed in, fetched without awaiting.
  static void fetchFavorites();

  ApiClient httpClient_;
  QPointer<GoogleAuthService> google_;
  // The service's check of a Google token: which one runs (a cancel moves
  // on, so the answer of the one it ended is dropped), and whether one does.
  quint64 googleCheck_ = 0;
  bool checkingGoogle_ = false;
  int googleTimeLimitMs_;
};
