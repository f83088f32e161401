/*
 * Implements CartCubit, which loads the cart page's data and starts purchases. getData sends the
 * cart, credits and user-check requests together. It drops results from a superseded call or a
 * signed-out session, stores the user, prompts the shell when the stored cart copy differs, and
 * emits the cart without owned documents. The three submit methods record an Ending from their
 * reply, settle a purchase the service reports as done, or open the payment gateway with the
 * reply's refId. On failure they return an empty array. run awaits one of them, reads lastEnding,
 * schedules the cubit for deletion and calls done.
 */
#include "screens/cart/cubit/cart_cubit.h"

#include "core/json.h"
#include "core/localization.h"
#include "core/router.h"
#include "screens/main_view/main_view_screen.h"
#include "services/account_watch.h"
#include "services/auth_session.h"
#include "services/cart_service.h"
#include "services/message_service.h"
#include "services/payment_gateway.h"
#include "services/pref_service.h"

#include <QDebug>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace {
// Acceptance rests on isSuccess alone; the reply's body is judged afterwards by each caller.
bool accepted(const ApiResponse &reply) { return reply.isSuccess(); }

CartCubit::Ending endingOf(const ApiResponse &reply) {
  // A refusal message is kept only when the outcome is clear, a reply arrived and its status lies
  // outside 200–299. For example, a received status 400 that is neither flagged unclear nor a
  // server failure sets refusal to its message.
  CartCubit::Ending ending;
  // A server error may come after the payment was made: only the reload tells.
  ending.unclear = reply.unclear || reply.serverFailed();
  if (!ending.unclear && reply.hasReply() && (reply.status < 200 || reply.status > 299)) ending.refusal = reply.message();
  return ending;
}

ApiRequest authorized(ApiRequest request, const std::optional<QString> &token) {
  // A missing token is passed on as an empty string.
  request.withToken(token.value_or(QString()));
  return request;
}

// The cart's documents without those the user owns already.
QJsonObject withoutOwned(QJsonObject cart, const QJsonObject &user) {
  // An empty library returns the cart unchanged. Otherwise every document whose id is in the
  // library's set of ids is dropped from data.
  const QJsonArray library = json::array(json::object(user, QStringLiteral("library")), QStringLiteral("data"));
  if (library.isEmpty()) return cart;
  QSet<QString> owned;
  for (const QJsonValue &doc : library) owned.insert(json::text(json::object(doc), QStringLiteral("id")));
  QJsonArray kept;
  for (const QJsonValue &doc : cart.value(QStringLiteral("data")).toArray())
    if (!owned.contains(json::text(json::object(doc), QStringLiteral("id")))) kept.append(doc);
  cart.insert(QStringLiteral("data"), kept);
  return cart;
}

// Whether the stored copy of the cart (what the header's badge counts) names
// the documents the service's cart names.
bool copyFollows(const QJsonValue &served) {
  // Either list failing to parse counts as following, so no extra refresh is triggered.
  const std::optional<QList<CartItem>> server = CartItem::listFromJson(served);
  const std::optional<QList<CartItem>> stored = CartService::storedCart();
  if (!server || !stored) return true;  // nothing comparable: the badge's own fetch decides
  // The ids are compared as sets of normalized ids, so order and repeats are ignored: [a, b, a]
  // matches [b, a].
  QSet<QString> a, b;
  for (const CartItem &item : *server) a.insert(CartService::normalizeId(item.id));
  for (const CartItem &item : *stored) b.insert(CartService::normalizeId(item.id));
  return a == b;
}
}  // namespace

// ---------------------------------------------------------------- gift record

GiftRecord GiftRecord::fromForm(const QString &name, const QString &contactType, const QString &email,
                                const QString &phone, const QString &message, const QString &date) {
  // Any contact type other than "email" is treated as a phone: the phone goes into emailPhone and
  // the type is 2.
  const bool byEmail = contactType == QLatin1String("email");
  return GiftRecord{name, byEmail ? email : phone, message, byEmail ? 1 : 2, date};
}

ApiFormFields GiftRecord::fields() const {
  return {{QStringLiteral("name"), name},
          {QStringLiteral("email_phone"), emailPhone},
          {QStringLiteral("text"), text},
          {QStringLiteral("type"), QString::number(type)},
          {QStringLiteral("date"), date}};
}

// ---------------------------------------------------------------- loading

CartCubit::CartCubit(QObject *parent) : Cubit<CartState>(CartInitial{}, parent) { getData(); }

QCoro::Task<void> CartCubit::getData() {
  QPointer<CartCubit> self(this);
  // Each call raises the generation, so results from any earlier call still in flight are
  // discarded after their awaits.
  const quint64 generation = ++generation_;
  // The session is captured before the first await, so a sign-out during loading can be detected
  // afterwards.
  const quint64 session = AuthSession::current();
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  if (!self) co_return;
  emit(CartLoadingState{});

  // All three are under way before any is awaited.
  const ApiClient client;
  QCoro::Task<ApiResponse> cartTask = client.send(authorized(ApiRequest::get(QStringLiteral("/v1/cart")), token));
  QCoro::Task<ApiResponse> creditsTask = client.send(authorized(ApiRequest::get(QStringLiteral("/v1/credits")), token));
  QCoro::Task<ApiResponse> userTask = client.send(authorized(ApiRequest::get(QStringLiteral("/v1/auth/check")), token));
  // All three requests are already running, so awaiting them in a fixed order does not serialize
  // them.
  const ApiResponse cart = co_await cartTask;
  const ApiResponse credits = co_await creditsTask;
  const ApiResponse user = co_await userTask;
  if (!self || generation != generation_) co_return;
  if (!AuthSession::isCurrent(session)) {
    // Begun for an account that has signed out since: neither stored nor shown.
    emit(CartErrorState{});
    co_return;
  }

  // Each reply must be ok and exactly 200, so a 201 or 204 counts as an error here.
  const bool all200 = cart.ok() && credits.ok() && user.ok() && cart.status == 200 && credits.status == 200 &&
                      user.status == 200;
  if (!all200) {
    if (!cart.error.isEmpty() || !credits.error.isEmpty() || !user.error.isEmpty())
      qWarning().noquote() << "cart" << cart.error << credits.error << user.error;
    emit(CartErrorState{});
    co_return;
  }
  const QJsonObject cartBody = cart.object();
  const QJsonValue userData = user.data();
  // Shape checks guard the later toArray and toObject calls, which would otherwise yield empty
  // values without complaint.
  if (!cartBody.value(QStringLiteral("data")).isArray() || !credits.data().isArray() || !userData.isObject()) {
    qWarning() << "cart: a reply is not of the expected shape";
    emit(CartErrorState{});
    co_return;
  }
  // Not awaited: the page does not wait for the preference.
  PrefService().setPref(QStringLiteral("user"), QString::fromUtf8(json::compact(userData)));
  // The cart changed on the service since the copy was made (a document paid
  // at the bank's page): the rebuilt header's badge fetches it anew.
  if (!copyFollows(cartBody.value(QStringLiteral("data"))))
    if (MainViewScreen *shell = MainViewScreen::globalKey) shell->cartHandler();
  emit(CartSuccessState{withoutOwned(cartBody, userData.toObject()), credits.data().toArray(), userData.toObject()});
}

// ---------------------------------------------------------------- purchases

std::optional<QString> CartCubit::refIdOf(const ApiResponse &reply) {
  // Only a string refId counts. A number or a missing field gives nullopt, while an empty string
  // is returned as it is.
  const QJsonValue refId = json::object(reply.data()).value(QStringLiteral("refId"));
  if (!refId.isString()) return std::nullopt;
  return refId.toString();
}

// The reason is always logged on failure and copied out only when the caller passes a place for
// it.
bool CartCubit::openPaymentGateway(const QString &refId, QString *error) {
  QString why;
  const bool opened = PaymentGateway::open(refId, &why);
  if (!opened) qWarning().noquote() << why;
  if (error) *error = why;
  return opened;
}

QCoro::Task<void> CartCubit::purchaseSettled(QWidget *context, bool gift) {
  QPointer<QWidget> ctx(context);
  CartService service;
  // The local copy is emptied whether or not the view still exists. Only the success notice needs
  // ctx.
  QCoro::Task<void> emptied = service.setCart({});
  co_await emptied;
  // The credit, the library and the cart all changed: the shell shows them anew.
  AccountWatch::instance().changed();
  if (ctx) MessageService::successMsg(ctx, loc::t(gift ? "gift_bought" : "book_added_to_library"));
}

namespace {
// A purchase the service settled in its reply: the cart page gives way to the library.
QCoro::Task<void> settledToLibrary(QWidget *context, bool gift) {
  QCoro::Task<void> settled = CartCubit::purchaseSettled(context, gift);
  co_await settled;
  // Popping before pushing replaces the cart page with the library, rather than stacking the
  // library on top of it.
  if (Router *router = Router::instance()) {
    router->pop();
    router->push(QStringLiteral("/library"));
  }
}
}  // namespace

QCoro::Task<QJsonValue> CartCubit::onCartSubmit(QWidget *context, bool) {
  QPointer<CartCubit> self(this);
  QPointer<QWidget> ctx(context);
  // Resetting the ending keeps a result from an earlier submit from being reported for this one.
  ending_ = {};
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  const ApiClient client;
  // It may settle the purchase (a free cart), so it goes once.
  QCoro::Task<ApiResponse> sending =
      client.send(authorized(ApiRequest::get(QStringLiteral("/v1/cart/payment/1")).changingState(), token));
  const ApiResponse reply = co_await sending;
  // The ending is stored only while the cubit exists; run then reads it through lastEnding.
  if (self) ending_ = endingOf(reply);
  if (!accepted(reply)) {
    if (!reply.error.isEmpty()) qWarning().noquote() << "related " << reply.error;
    co_return QJsonArray();
  }
  const QJsonValue status = reply.object().value(QStringLiteral("status"));
  // Without a boolean status the reply cannot say whether the purchase settled, so it is treated
  // as a failure.
  if (!status.isBool()) {
    qWarning() << "related " << "the payment reply carries no status";
    co_return QJsonArray();
  }
  // Settled, whichever button asked: a free cart, or one a discount brought to 0.
  if (status.toBool()) {
    QCoro::Task<void> settled = settledToLibrary(ctx, false);
    co_await settled;
    // true tells the caller the cart was settled, as distinct from a reply object on the way to
    // the gateway.
    co_return QJsonValue(true);
  }
  const std::optional<QString> refId = refIdOf(reply);
  if (!refId) {
    qWarning() << "related " << "the payment reply carries no reference id";
    co_return QJsonArray();
  }
  // With an empty refId no gateway is opened, yet the reply object is still returned.
  if (!refId->isEmpty() && !openPaymentGateway(*refId)) co_return QJsonArray();
  co_return reply.object();
}

QCoro::Task<QJsonValue> CartCubit::onCartSubmitGift(GiftRecord gift, QWidget *context) {
  QPointer<CartCubit> self(this);
  QPointer<QWidget> ctx(context);
  ending_ = {};
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  const ApiClient client;
  QCoro::Task<ApiResponse> sending =
      client.send(authorized(ApiRequest::postForm(QStringLiteral("/v1/cart/payment/gift"), gift.fields()), token));
  const ApiResponse reply = co_await sending;
  if (self) ending_ = endingOf(reply);
  if (!accepted(reply)) {
    if (!reply.error.isEmpty()) qWarning().noquote() << "related" << reply.error;
    co_return QJsonArray();
  }
  const QJsonValue status = reply.object().value(QStringLiteral("status"));
  // A status that is not a boolean is read here as not settled and falls through to the refId
  // check.
  if (status.isBool() && status.toBool()) {
    QCoro::Task<void> settled = settledToLibrary(ctx, true);
    co_await settled;
    co_return reply.object();
  }
  const std::optional<QString> refId = refIdOf(reply);
  if (!refId) {
    qWarning() << "related" << "the gift reply carries no reference id";
    co_return QJsonArray();
  }
  if (!refId->isEmpty() && !openPaymentGateway(*refId)) co_return QJsonArray();
  co_return reply.object();
}

QCoro::Task<QJsonValue> CartCubit::onChargeSubmit(QString packageId) {
  QPointer<CartCubit> self(this);
  ending_ = {};
  qDebug().noquote() << packageId;
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  const ApiClient client;
  // The id is a path segment of its own, whatever it holds.
  const QString path = QStringLiteral("/v1") + QStringLiteral("/credit/") + ApiClient::segment(packageId) +
                       QStringLiteral("/payment/") + QStringLiteral("1");
  QCoro::Task<ApiResponse> sending = client.send(authorized(ApiRequest::get(path).changingState(), token));
  const ApiResponse reply = co_await sending;
  if (self) ending_ = endingOf(reply);
  if (!accepted(reply)) {
    if (!reply.error.isEmpty()) qWarning().noquote() << "related" << reply.error;
    co_return QJsonArray();
  }
  const std::optional<QString> refId = refIdOf(reply);
  // An empty refId returns an empty array without a log line; only a missing one is logged.
  if (!refId || refId->isEmpty()) {
    if (!refId) qWarning() << "related" << "the charge reply carries no reference id";
    co_return QJsonArray();
  }
  if (!openPaymentGateway(*refId)) co_return QJsonArray();
  co_return reply.object();
}

QCoro::Task<void> CartCubit::run(CartCubit *cubit, QCoro::Task<QJsonValue> action, Done done) {
  QPointer<CartCubit> holder(cubit);
  const QJsonValue result = co_await action;
  // A cubit destroyed during the action yields a default Ending. In every case the cubit is
  // scheduled for deletion after this one action, before done runs.
  const Ending ending = holder ? holder->lastEnding() : Ending{};
  if (holder) holder->deleteLater();
  if (done) done(result, ending);
}
