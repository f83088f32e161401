/*
 * Registers handlers on a LocalStore that check form or query fields, read and write JSON entries
 * of the store's state, and answer with JSON, plain messages, small HTML pages or redirects. Every
 * successful sign-in returns the same bearer reply, built from the store's demo token and the demo
 * user with its cart and library expanded into document summaries. The routes chain through shared
 * state: /v1/phone records a code that /v1/oauth/phone/token consumes, and /google/auth records an
 * authorization code that /google/token consumes once and turns into an ID token, which
 * /v1/auth/google/check then accepts. Each route's lambda keeps a reference to the store, so the
 * store must outlive its routes.
 */
#include "store_routes.h"

#include "local_store.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

// Sign-in by password, by SMS code and with Google, and the password reset
// mail; plus a fake of Google's consent page and token endpoint for the
// installed-application flow, which checks the proof key.
//
// State (LocalStore::state):
//   "oauth_clients"     the client credentials the store accepts
//   "sms_codes"         phone (international form) → the code last sent
//   "google_consent"    "deny" makes the consent page refuse; else it allows
//   "google_codes"      authorization code → {challenge, redirect_uri, client_id, scope}
//   "google_id_tokens"  ID tokens the token endpoint issued
//   "cart", "bought"    document ids in the demo account's cart and library

namespace storeroutes {
namespace {
// Fixed credentials: the password grant accepts either this name or the phone number stored as the
// user's username, but only together with this password.
const QString kDemoUserName = QStringLiteral("demo");
const QString kDemoPassword = QStringLiteral("demo1234");
// The only code phone() ever records, so a test can sign in by SMS with it once the code was
// requested for the demo number.
const QString kSmsCode = QStringLiteral("1234");

// When formFields() yields nothing the map stays empty, so every later lookup gives an empty
// string and the handlers answer with their required-field or client errors.
QHash<QString, QString> formOf(const StoreRequest &request) {
  QHash<QString, QString> out;
  const auto fields = request.formFields();
  if (!fields) return out;
  for (const auto &[name, value] : *fields) out.insert(name, QString::fromUtf8(value));
  return out;
}

// application/x-www-form-urlencoded, as the token endpoint takes it.
QHash<QString, QString> urlFormOf(const StoreRequest &request) {
  // Pairs without '=' or with an empty name are skipped, and a later duplicate name replaces the
  // earlier one in the hash.
  QHash<QString, QString> out;
  for (const QByteArray &pair : request.body.split('&')) {
    const qsizetype eq = pair.indexOf('=');
    if (eq <= 0) continue;
    QByteArray value = pair.mid(eq + 1);
    // '+' becomes a space before percent-decoding, so "a+b%2B" decodes to "a b+"; names keep any
    // '+' as it is.
    value.replace('+', ' ');
    out.insert(QUrl::fromPercentEncoding(pair.left(eq)), QUrl::fromPercentEncoding(value));
  }
  return out;
}

// Shapes a validation error as a fixed message plus an errors object that maps the one field to a
// one-element list, with status 422.
StoreReply invalid(const QString &field, const QString &text) {
  return StoreReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("The given data was invalid.")},
                                      {QStringLiteral("errors"), QJsonObject{{field, QJsonArray{text}}}}},
                          422);
}

// A missing oauth_clients object or a missing key gives an empty string.
QString clientValue(const LocalStore &store, const char *key) {
  return store.state(QStringLiteral("oauth_clients")).toObject().value(QLatin1String(key)).toString();
}

// Turns a state array of ids into document summaries with eight fixed keys; ids whose document
// comes back empty are dropped, so the list can be shorter than the state array.
QJsonArray documentsOf(const LocalStore &store, const QString &stateKey) {
  QJsonArray out;
  for (const QJsonValue &id : store.state(stateKey).toArray()) {
    const QJsonObject doc = store.document(id.toString());
    if (doc.isEmpty()) continue;
    QJsonObject entry;
    for (const char *key : {"id", "web_id", "title", "image", "digital_price", "unit", "file_type", "is_pdf"})
      entry.insert(QLatin1String(key), doc.value(QLatin1String(key)));
    out.append(entry);
  }
  return out;
}

}  // namespace

// Starts from the stored user object and replaces its cart and library with {data: [...]} wrappers
// built from the current cart and bought id lists, so the reply reflects changes made after the
// user state was written.
QJsonObject demoUser(const LocalStore &store) {
  QJsonObject user = store.state(QStringLiteral("user")).toObject();
  user.insert(QStringLiteral("cart"), QJsonObject{{QStringLiteral("data"), documentsOf(store, QStringLiteral("cart"))}});
  user.insert(QStringLiteral("library"), QJsonObject{{QStringLiteral("data"), documentsOf(store, QStringLiteral("bought"))}});
  return user;
}

namespace {
// Shared by all four sign-in routes; expires_in is 31536000 seconds, that is 365 × 86400.
StoreReply tokenReply(const LocalStore &store) {
  return StoreReply::json(QJsonObject{{QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                      {QStringLiteral("expires_in"), 31536000},
                                      {QStringLiteral("access_token"), LocalStore::demoToken()},
                                      {QStringLiteral("refresh_token"), QStringLiteral("lorvenda-demo-refresh")},
                                      {QStringLiteral("user"), demoUser(store)}});
}

// Gives 2 × bytes hex characters, so 16 bytes give 32; each call draws fresh bytes from the global
// generator.
QString randomHex(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  for (char &c : raw) c = static_cast<char>(QRandomGenerator::global()->bounded(256));
  return QString::fromLatin1(raw.toHex());
}

// URL-safe alphabet without '=' padding, as PKCE challenges and JWT parts use it; a 32-byte
// SHA-256 digest becomes 43 characters.
QByteArray base64Url(const QByteArray &bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// POST /v1/oauth/token — the password grant.
StoreReply passwordToken(LocalStore &store, const StoreRequest &request) {
  const auto form = formOf(request);
  // The client id must be literally "2" and the secret must match the stored one; client errors
  // are checked before the grant type and the fields.
  if (form.value(QStringLiteral("client_id")) != QLatin1String("2") ||
      form.value(QStringLiteral("client_secret")) != clientValue(store, "password_secret"))
    return StoreReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_client")},
                                        {QStringLiteral("message"), QStringLiteral("Client authentication failed")}},
                            401);
  if (form.value(QStringLiteral("grant_type")) != QLatin1String("password"))
    return invalid(QStringLiteral("grant_type"), QStringLiteral("The grant type is not supported."));
  const QString username = form.value(QStringLiteral("username"));
  if (username.isEmpty()) return invalid(QStringLiteral("username"), QStringLiteral("The username field is required."));
  if (form.value(QStringLiteral("password")).isEmpty())
    return invalid(QStringLiteral("password"), QStringLiteral("The password field is required."));
  // The stored user's username is the phone number, so the demo account also signs in with it.
  const QString demoPhone = store.state(QStringLiteral("user")).toObject().value(QStringLiteral("username")).toString();
  if ((username != kDemoUserName && username != demoPhone) || form.value(QStringLiteral("password")) != kDemoPassword)
    return StoreReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                                        {QStringLiteral("message"), QStringLiteral("نام کاربری یا رمز عبور اشتباه است.")}},
                            401);
  return tokenReply(store);
}

bool isInternationalMobile(const QString &phone) {
  // Exactly twelve digits beginning 989, such as 989121234567; a number written with '+' or a
  // leading 0 fails.
  static const QRegularExpression form(QStringLiteral("^989\\d{9}$"));
  return form.match(phone).hasMatch();
}

// POST /v1/phone — sends the SMS code (always "1234" here).
StoreReply phone(LocalStore &store, const StoreRequest &request) {
  const QString number = formOf(request).value(QStringLiteral("phone"));
  if (!isInternationalMobile(number)) return invalid(QStringLiteral("phone"), QStringLiteral("The phone format is invalid."));
  // Overwrites any earlier code for the number; the object is changed locally and written back
  // with setState, the pattern every state change here follows.
  QJsonObject codes = store.state(QStringLiteral("sms_codes")).toObject();
  codes.insert(number, kSmsCode);
  store.setState(QStringLiteral("sms_codes"), codes);
  return StoreReply::message(200, QStringLiteral("کد تایید ارسال شد."));
}

// POST /v1/oauth/phone/token — the code sent to the demo account's number
// signs it in.
StoreReply phoneToken(LocalStore &store, const StoreRequest &request) {
  const auto form = formOf(request);
  const QString number = form.value(QStringLiteral("phone"));
  const QString code = form.value(QStringLiteral("confirm_code"));
  if (!isInternationalMobile(number)) return invalid(QStringLiteral("phone"), QStringLiteral("The phone format is invalid."));
  if (code.isEmpty()) return invalid(QStringLiteral("confirm_code"), QStringLiteral("The confirm code field is required."));
  // A number that never asked for a code has no string entry, so it fails here with 401 before the
  // account check.
  const QJsonValue sent = store.state(QStringLiteral("sms_codes")).toObject().value(number);
  if (!sent.isString() || sent.toString() != code)
    return StoreReply::message(401, QStringLiteral("کد تایید اشتباه است."));
  const QString demoPhone = store.state(QStringLiteral("user")).toObject().value(QStringLiteral("username")).toString();
  // The code is checked before the account, so a correct code for another number answers 404 and
  // that code stays stored.
  if (number != demoPhone) return StoreReply::message(404, QStringLiteral("کاربری با این شماره پیدا نشد."));
  // The code is removed only on success, so each code signs in once.
  QJsonObject codes = store.state(QStringLiteral("sms_codes")).toObject();
  codes.remove(number);
  store.setState(QStringLiteral("sms_codes"), codes);
  return tokenReply(store);
}

// POST /v1/password/forgot — the reset mail.
StoreReply forgot(LocalStore &, const StoreRequest &request) {
  const auto form = formOf(request);
  const QString email = form.value(QStringLiteral("email")).trimmed();
  static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  if (email.isEmpty()) return invalid(QStringLiteral("email"), QStringLiteral("The email field is required."));
  if (!address.match(email).hasMatch()) return invalid(QStringLiteral("email"), QStringLiteral("The email must be a valid email address."));
  // Only the presence of reseturl is checked, not its form.
  if (form.value(QStringLiteral("reseturl")).isEmpty())
    return invalid(QStringLiteral("reseturl"), QStringLiteral("The reseturl field is required."));
  return StoreReply::message(200, QStringLiteral("لینک بازیابی رمز عبور به ایمیل شما فرستاده شد."));
}

// POST /v1/auth/google/check — an ID token the fake token endpoint issued
// signs the demo account in.
StoreReply googleCheck(LocalStore &store, const StoreRequest &request) {
  const QString token = formOf(request).value(QStringLiteral("token"));
  // Accepts only tokens that googleToken recorded; this file only appends to that list, so a token
  // keeps working for later calls.
  if (token.isEmpty() || !store.state(QStringLiteral("google_id_tokens")).toArray().contains(token))
    return StoreReply::message(401, QStringLiteral("Invalid Google token."));
  return tokenReply(store);
}

bool isLoopbackRedirect(const QUrl &url) {
  return url.isValid() && url.scheme() == QLatin1String("http") &&
         (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost")) && url.port() > 0;
}

StoreReply googlePage(int status, const QString &text) {
  return StoreReply::bytes(QStringLiteral("<html><body><p>%1</p></body></html>").arg(text).toUtf8(), "text/html", status);
}

// GET /google/auth — the consent page: it answers at once by sending the
// browser back to the loopback address with a code, or with an error.
StoreReply googleConsent(LocalStore &store, const StoreRequest &request) {
  const QString clientId = request.queryValue(QStringLiteral("client_id"));
  const QUrl redirect(request.queryValue(QStringLiteral("redirect_uri")));
  const QString state = request.queryValue(QStringLiteral("state"));
  const QString challenge = request.queryValue(QStringLiteral("code_challenge"));
  // Checked in the order client, redirect, request fields; every failure is shown as a page rather
  // than sent back to the redirect, so an unknown client gets a 401 page even when the redirect is
  // also bad.
  if (clientId.isEmpty() || clientId != clientValue(store, "google_client_id"))
    return googlePage(401, QStringLiteral("invalid_client"));
  if (!isLoopbackRedirect(redirect)) return googlePage(400, QStringLiteral("redirect_uri_mismatch"));
  // Only PKCE with S256 is accepted, and a missing scope or challenge counts as invalid_request.
  if (request.queryValue(QStringLiteral("response_type")) != QLatin1String("code") ||
      request.queryValue(QStringLiteral("scope")).isEmpty() || challenge.isEmpty() ||
      request.queryValue(QStringLiteral("code_challenge_method")) != QLatin1String("S256"))
    return googlePage(400, QStringLiteral("invalid_request"));

  QList<QPair<QString, QString>> answer;
  // A denial still redirects back, with error=access_denied and the state, so the client's
  // loopback listener sees the refusal.
  if (store.state(QStringLiteral("google_consent")).toString() == QLatin1String("deny")) {
    answer.append({QStringLiteral("error"), QStringLiteral("access_denied")});
  } else {
    // The stored record lets the token endpoint compare the redirect and challenge later and
    // return the same scope.
    const QString code = QStringLiteral("4/") + randomHex(16);
    QJsonObject codes = store.state(QStringLiteral("google_codes")).toObject();
    codes.insert(code, QJsonObject{{QStringLiteral("challenge"), challenge},
                                   {QStringLiteral("redirect_uri"), redirect.toString()},
                                   {QStringLiteral("client_id"), clientId},
                                   {QStringLiteral("scope"), request.queryValue(QStringLiteral("scope"))}});
    store.setState(QStringLiteral("google_codes"), codes);
    answer.append({QStringLiteral("code"), code});
    answer.append({QStringLiteral("scope"), request.queryValue(QStringLiteral("scope"))});
  }
  // The state is echoed unchanged in both outcomes, even when it is empty.
  answer.append({QStringLiteral("state"), state});
  QByteArray query;
  // Values are percent-encoded here and the query is set in strict mode so QUrl keeps that
  // encoding; a code "4/ab" goes out as code=4%2Fab.
  for (const auto &[key, value] : answer)
    query += (query.isEmpty() ? "" : "&") + key.toLatin1() + '=' + QUrl::toPercentEncoding(value);
  // setQuery replaces any query the redirect already carried.
  QUrl back = redirect;
  back.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
  return StoreReply::redirect(back.toString(QUrl::FullyEncoded));
}

StoreReply oauthError(int status, const QString &error, const QString &description) {
  return StoreReply::json(QJsonObject{{QStringLiteral("error"), error}, {QStringLiteral("error_description"), description}},
                          status);
}

// POST /google/token — exchanges a code for credentials once, when the
// client and the proof key check out.
StoreReply googleToken(LocalStore &store, const StoreRequest &request) {
  // Reads the url-encoded body itself instead of formFields, and checks both client id and secret
  // against the stored Google client.
  const auto form = urlFormOf(request);
  if (form.value(QStringLiteral("client_id")) != clientValue(store, "google_client_id") ||
      form.value(QStringLiteral("client_secret")) != clientValue(store, "google_client_secret"))
    return oauthError(401, QStringLiteral("invalid_client"), QStringLiteral("The OAuth client was not found."));
  if (form.value(QStringLiteral("grant_type")) != QLatin1String("authorization_code"))
    return oauthError(400, QStringLiteral("unsupported_grant_type"), QStringLiteral("Invalid grant_type."));
  QJsonObject codes = store.state(QStringLiteral("google_codes")).toObject();
  const QString code = form.value(QStringLiteral("code"));
  const QJsonObject issued = codes.value(code).toObject();
  if (code.isEmpty() || issued.isEmpty()) return oauthError(400, QStringLiteral("invalid_grant"), QStringLiteral("Malformed auth code."));
  codes.remove(code);  // one use, whatever follows
  store.setState(QStringLiteral("google_codes"), codes);
  // The code was already removed, so a redirect or verifier mismatch uses it up and the client
  // must go through consent again.
  if (form.value(QStringLiteral("redirect_uri")) != issued.value(QStringLiteral("redirect_uri")).toString())
    return oauthError(400, QStringLiteral("redirect_uri_mismatch"), QStringLiteral("Bad Request"));
  const QByteArray verifier = form.value(QStringLiteral("code_verifier")).toLatin1();
  const QString challenge =
      QString::fromLatin1(base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)));
  // The verifier must be 43 to 128 characters and its SHA-256, in unpadded base64url, must equal
  // the stored challenge.
  if (verifier.size() < 43 || verifier.size() > 128 || challenge != issued.value(QStringLiteral("challenge")).toString())
    return oauthError(400, QStringLiteral("invalid_grant"), QStringLiteral("Invalid code verifier."));

  const QJsonObject user = store.state(QStringLiteral("user")).toObject();
  // The ID token has a header naming alg none, these claims as payload and random hex as its third
  // part; the issuer is the store's base URL, the audience the requesting client, and the email
  // comes from the stored user.
  const QJsonObject claims{{QStringLiteral("iss"), store.baseUrl()},
                           {QStringLiteral("aud"), form.value(QStringLiteral("client_id"))},
                           {QStringLiteral("sub"), QStringLiteral("100000000000000000501")},
                           {QStringLiteral("email"), user.value(QStringLiteral("email"))},
                           {QStringLiteral("email_verified"), true}};
  const QString idToken = QString::fromLatin1(base64Url(R"({"alg":"none","typ":"JWT"})") + '.' +
                                              base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + '.' +
                                              base64Url(randomHex(16).toLatin1()));
  // Recorded so googleCheck can later accept exactly this token.
  QJsonArray idTokens = store.state(QStringLiteral("google_id_tokens")).toArray();
  idTokens.append(idToken);
  store.setState(QStringLiteral("google_id_tokens"), idTokens);
  // The access and refresh tokens are random on each call and stored nowhere; only the ID token is
  // checked later.
  return StoreReply::json(QJsonObject{{QStringLiteral("access_token"), QStringLiteral("ya29.local-") + randomHex(16)},
                                      {QStringLiteral("expires_in"), 3599},
                                      {QStringLiteral("refresh_token"), QStringLiteral("1//local-") + randomHex(16)},
                                      {QStringLiteral("scope"), issued.value(QStringLiteral("scope"))},
                                      {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                      {QStringLiteral("id_token"), idToken}});
}

// One route: HTTP method, path pattern and a plain function that takes the store and the request.
struct Entry {
  const char *method;
  const char *pattern;
  StoreReply (*handler)(LocalStore &, const StoreRequest &);
};

const Entry kRoutes[] = {
    {"POST", "/v1/oauth/token", passwordToken},
    {"POST", "/v1/phone", phone},
    {"POST", "/v1/oauth/phone/token", phoneToken},
    {"POST", "/v1/password/forgot", forgot},
    {"POST", "/v1/auth/google/check", googleCheck},
    {"GET", "/google/auth", googleConsent},
    {"POST", "/google/token", googleToken},
};
}  // namespace

// The function pointer is copied into each lambda, so the lambda does not refer to the loop
// variable; the store is captured by reference.
void installAuth(LocalStore &store) {
  for (const Entry &e : kRoutes) {
    auto *handler = e.handler;
    store.route(e.method, QString::fromLatin1(e.pattern),
                [&store, handler](const StoreRequest &request) { return handler(store, request); });
  }
}
}  // namespace storeroutes
