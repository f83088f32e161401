/*
 * Implements the sign-in test helpers. Environment wraps the common test environment, points
 * LORVENDA_DATA_DIR at a folder of this run and exports the store's client settings as environment
 * variables; reset() puts the store's sign-in state back to its fixtures and exports them again.
 * StateRecorder turns each delivered state into a "Kind" or "Kind: message" line that count() and
 * waitFor() search. Browser takes the application's http(s) opens and may fetch them, keeping
 * where the redirects end. plainRouter gives each path a label page.
 */
#include "auth_fixture.h"

#include "core/app_scope.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTest>

namespace authtest {

Environment::Environment() {
  // The process-wide book database opens once, in a folder of this run.
  static QTemporaryDir books;
  qputenv("LORVENDA_DATA_DIR", books.path().toUtf8());
  configureClients();
}

Environment::~Environment() = default;

void Environment::configureClients() {
  // Copies the store's oauth_clients state and its Google endpoint addresses into the variables
  // the client reads, so it presents what the store checks; a missing key exports an empty string.
  const QJsonObject clients = store().state(QStringLiteral("oauth_clients")).toObject();
  qputenv("LORVENDA_CLIENT_SECRET", clients.value(QStringLiteral("password_secret")).toString().toUtf8());
  qputenv("LORVENDA_GOOGLE_CLIENT_ID", clients.value(QStringLiteral("google_client_id")).toString().toUtf8());
  qputenv("LORVENDA_GOOGLE_CLIENT_SECRET", clients.value(QStringLiteral("google_client_secret")).toString().toUtf8());
  qputenv("LORVENDA_GOOGLE_AUTH_URL", store().url(QStringLiteral("/google/auth")).toUtf8());
  qputenv("LORVENDA_GOOGLE_TOKEN_URL", store().url(QStringLiteral("/google/token")).toUtf8());
}

void Environment::reset() {
  // Clears the common environment first, then the store's scripted replies and recorded requests,
  // so request counts in a test start from zero.
  base_.reset();
  LocalStore &s = store();
  s.clearScripts();
  s.clearRequests();
  // Each sign-in key of the store's state goes back to its fixture value, undoing any setState of
  // the previous test.
  for (const char *key : {"user", "cart", "bought", "sms_codes", "google_consent", "google_codes", "google_id_tokens"})
    s.setState(QLatin1String(key), s.fixture(QLatin1String(key)));
  // Exported again after the reset, so the variables match the store as it now stands.
  configureClients();
}

QString kindOf(const AuthState &state) {
  // In the order of AuthState's alternatives, since index() picks the name; the static_assert only
  // catches a count that differs, not a reordering.
  static const char *const names[] = {"AuthInitial",
                                      "LoggedOutState",
                                      "LoginLoadingState",
                                      "LoginSentState",
                                      "LoginErrorState",
                                      "CodeLoadingState",
                                      "CodeSentState",
                                      "CodeErrorState",
                                      "GoogleLoadingState",
                                      "GoogleSentState",
                                      "GoogleErrorState",
                                      "ForgotPasswordLoadingState",
                                      "ForgotPasswordSuccessState",
                                      "ForgotPasswordErrorState"};
  static_assert(std::size(names) == std::variant_size_v<AuthState>);
  return QString::fromLatin1(names[state.index()]);
}

QString messageOf(const AuthState &state) {
  return std::visit(
      [](const auto &s) -> QString {
        // Alternatives with a message member give it; the others give a null QString, which
        // StateRecorder tells apart from an empty message.
        if constexpr (requires { s.message; }) return s.message;
        else return QString();
      },
      state);
}

StateRecorder::StateRecorder(AuthCubit &cubit) {
  cubit.listen(
      [this](const AuthState &s) {
        const QString message = messageOf(s);
        seen << (message.isNull() ? kindOf(s) : kindOf(s) + QStringLiteral(": ") + message);
      },
      this);
}

int StateRecorder::count(const QString &kind) const {
  int n = 0;
  // A kind matches its bare entry or one followed by ':'; "LoginErrorState" counts
  // "LoginErrorState: Server busy" but not "LoginErrorStateX".
  for (const QString &s : seen)
    if (s == kind || s.startsWith(kind + QLatin1Char(':'))) ++n;
  return n;
}

bool StateRecorder::waitFor(const QString &kind, int times, int ms) {
  // Runs the event loop until the count reaches times or ms pass; false on time-out, which the
  // tests wrap in QVERIFY.
  return QTest::qWaitFor([&] { return count(kind) >= times; }, ms);
}

std::unique_ptr<AuthCubit> fastCubit(int timeoutMs) {
  // Starts from the sign-in client options and changes only the time-out.
  ApiClientOptions o = ApiClientOptions::signIn();
  o.timeoutMs = timeoutMs;
  return std::make_unique<AuthCubit>(o);
}

Browser::Browser() {
  // Sends QDesktopServices::openUrl calls for http and https to open() while this object lives;
  // the destructor removes both handlers.
  QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
  QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

Browser::~Browser() {
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void Browser::open(const QUrl &url) {
  opened << url;
  // Ignore mode still records the address in opened.
  if (mode == Mode::Ignore) return;
  // tamper, when set, rewrites the address that is fetched; opened keeps the one the application
  // gave.
  QNetworkRequest request(tamper ? tamper(url) : url);
  // The consent page sends the browser on to the loopback address.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply *reply = nam_.get(request);
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    // After redirects reply->url() is the last address reached; finished is set last, so a test
    // that polls it finds the other fields filled.
    finalStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    finalBody = reply->readAll();
    finalUrl = reply->url();
    finished = true;
    reply->deleteLater();
  });
}

std::unique_ptr<Router> plainRouter(const QStringList &paths) {
  auto router = std::make_unique<Router>();
  QList<Route> routes;
  for (const QString &path : paths) {
    Route r;
    r.path = path;
    // path is captured by value, so each page's label and objectName stay tied to its own route,
    // e.g. "page:/login".
    r.builder = [path](const RouteContext &) {
      auto *page = new QLabel(path);
      page->setObjectName(QStringLiteral("page:") + path);
      return static_cast<QWidget *>(page);
    };
    routes.append(r);
  }
  router->setRoutes(routes);
  return router;
}

}  // namespace authtest
