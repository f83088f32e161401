#include "store_routes.h"

#include "local_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cmath>
#include <optional>

// Payments, credit, discount codes and gift cards of the demo account, and a
// fake of the bank's payment page that completes a payment when it is opened.
//
// Every endpoint keeps the shared state consistent: a settled purchase moves
// the cart's documents into "bought" and empties "cart"; credit lives in the
// "user" record ("credit" and "credit_details"."all_credit"). Money is
// charged as the service would: a price written as text at its value, a
// cart with a price that is not a whole amount of 0 or more refused, a paid
// cart (every document owned) refused a second payment, and a payment
// reference settled at the bank only while its documents are still unpaid.
//
// State (LocalStore::state):
//   "credits"         the credit packages (fixture credits.json)
//   "discount_codes"  code → amount (fixture discount_codes.json)
//   "discount"        the amount granted to the cart by the last accepted code
//   "gift_cards"      code → amount (fixture gift_cards.json)
//   "gift_cards_used" the codes redeemed so far
//   "gifts"           gift records received, each with "documents" and "paid"
//   "payments"        reference id → {"kind": "cart" | "gift" | "credit",
//                     "documents", "amount", "gift" (index), "paid"}

namespace storeroutes {
namespace {
const QString kCart = QStringLiteral("cart");
const QString kBought = QStringLiteral("bought");
const QString kUser = QStringLiteral("user");
const QString kDiscount = QStringLiteral("discount");
const QString kPayments = QStringLiteral("payments");
const QString kGifts = QStringLiteral("gifts");

QString idText(const QJsonValue &v) { return v.isString() ? v.toString() : QString::number(v.toInteger()); }
QString withoutZeros(const QString &id) { return id.startsWith(QLatin1String("00")) ? id.mid(2) : id; }

QStringList idsOf(const QJsonValue &list) {
  QStringList out;
  for (const QJsonValue &v : list.toArray()) out << withoutZeros(idText(v));
  return out;
}

// The cart's documents the account does not own yet.
QStringList payableDocuments(const LocalStore &store) {
  const QStringList owned = idsOf(store.state(kBought));
  QStringList out;
  for (const QString &id : idsOf(store.state(kCart)))
    if (!owned.contains(id) && !store.document(id).isEmpty()) out << id;
  return out;
}

// A price as the service reads it: a whole amount of 0 or more, as a number
// or as decimal text; nullopt for anything else.
std::optional<qint64> priceOf(const QJsonValue &v) {
  bool ok = v.isDouble();
  double d = v.toDouble();
  if (v.isString()) d = v.toString().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d) || d < 0 || d != std::floor(d) || d >= 9.0e15) return std::nullopt;
  return static_cast<qint64>(d);
}

std::optional<qint64> sumOf(const LocalStore &store, const QStringList &ids) {
  qint64 sum = 0;
  for (const QString &id : ids) {
    const std::optional<qint64> price = priceOf(store.document(id).value(QStringLiteral("digital_price")));
    if (!price) return std::nullopt;
    sum += *price;
  }
  return sum;
}

// The amount to pay, or nullopt when a price cannot be charged.
std::optional<qint64> payable(const LocalStore &store, const QStringList &ids) {
  const std::optional<qint64> sum = sumOf(store, ids);
  if (!sum) return std::nullopt;
  return qMax<qint64>(0, *sum - store.state(kDiscount).toInteger());
}

StoreReply badPrice() { return StoreReply::message(422, QStringLiteral("قیمت یکی از کتاب‌های سبد معتبر نیست.")); }

qint64 credit(const LocalStore &store) { return store.state(kUser).toObject().value(QStringLiteral("credit")).toInteger(); }

void setCredit(LocalStore &store, qint64 value) {
  QJsonObject user = store.state(kUser).toObject();
  user.insert(QStringLiteral("credit"), value);
  QJsonObject details = user.value(QStringLiteral("credit_details")).toObject();
  details.insert(QStringLiteral("all_credit"), value);
  user.insert(QStringLiteral("credit_details"), details);
  store.setState(kUser, user);
}

// The documents become the account's and leave the cart; the discount is used up.
void settleOwn(LocalStore &store, const QStringList &ids) {
  QJsonArray bought = store.state(kBought).toArray();
  const QStringList owned = idsOf(bought);
  for (const QString &id : ids)
    if (!owned.contains(id)) bought.append(id);
  store.setState(kBought, bought);
  QJsonArray cart;
  for (const QString &id : idsOf(store.state(kCart)))
    if (!ids.contains(id)) cart.append(id);
  store.setState(kCart, cart);
  store.setState(kDiscount, 0);
}

// A gift takes the documents out of the giver's cart; they are the recipient's.
void settleGift(LocalStore &store, int giftIndex, const QStringList &ids) {
  QJsonArray gifts = store.state(kGifts).toArray();
  if (giftIndex >= 0 && giftIndex < gifts.size()) {
    QJsonObject gift = gifts.at(giftIndex).toObject();
    gift.insert(QStringLiteral("paid"), true);
    gifts.replace(giftIndex, gift);
    store.setState(kGifts, gifts);
  }
  QJsonArray cart;
  for (const QString &id : idsOf(store.state(kCart)))
    if (!ids.contains(id)) cart.append(id);
  store.setState(kCart, cart);
  store.setState(kDiscount, 0);
}

// A pending payment at the bank; its reference id is a plain token.
QString openPayment(LocalStore &store, QJsonObject payment) {
  const QString refId = QStringLiteral("ref-") + QString::number(QRandomGenerator::global()->generate64(), 36);
  payment.insert(QStringLiteral("paid"), false);
  QJsonObject payments = store.state(kPayments).toObject();
  payments.insert(refId, payment);
  store.setState(kPayments, payments);
  return refId;
}

StoreReply paymentReply(bool settled, const QString &refId) {
  return StoreReply::json(QJsonObject{{QStringLiteral("status"), settled},
                                      {QStringLiteral("data"), QJsonObject{{QStringLiteral("refId"), refId}}}});
}

StoreReply emptyCart() { return StoreReply::message(422, QStringLiteral("سبد خرید خالی است.")); }

QHash<QString, QString> formOf(const StoreRequest &request) {
  QHash<QString, QString> out;
  if (const auto fields = request.formFields())
    for (const auto &[name, value] : *fields) out.insert(name, QString::fromUtf8(value));
  return out;
}

// GET /v1/credits
StoreReply credits(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  return StoreReply::data(store.state(QStringLiteral("credits")));
}

// POST /v1/gifts/discount {"code": text}: a known code lowers the cart's price.
StoreReply discount(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const std::optional<QJsonValue> body = request.json();
  const QString code = body ? body->toObject().value(QStringLiteral("code")).toString() : QString();
  const QJsonObject codes = store.state(QStringLiteral("discount_codes")).toObject();
  if (code.isEmpty() || !codes.contains(code)) return StoreReply::message(422, QStringLiteral("کد تخفیف معتبر نیست."));
  if (payableDocuments(store).isEmpty()) return emptyCart();
  const qint64 amount = codes.value(code).toInteger();
  store.setState(kDiscount, amount);
  return StoreReply::json(QJsonObject{{QStringLiteral("discount_amount"), amount},
                                      {QStringLiteral("data"), QJsonObject{{QStringLiteral("code"), code}}}});
}

// GET /v1/cart/payment/1: a free cart is settled at once; else the bank's turn.
StoreReply payCart(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const QStringList ids = payableDocuments(store);
  if (ids.isEmpty()) return emptyCart();
  const std::optional<qint64> amount = payable(store, ids);
  if (!amount) return badPrice();
  if (*amount == 0) {
    settleOwn(store, ids);
    return paymentReply(true, QString());
  }
  const QString refId = openPayment(store, QJsonObject{{QStringLiteral("kind"), QStringLiteral("cart")},
                                                       {QStringLiteral("documents"), QJsonArray::fromStringList(ids)},
                                                       {QStringLiteral("amount"), *amount}});
  return paymentReply(false, refId);
}

// GET /v1/cart/credit/1: the cart paid from the account's credit.
StoreReply payCartFromCredit(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const QStringList ids = payableDocuments(store);
  if (ids.isEmpty()) return emptyCart();
  const std::optional<qint64> amount = payable(store, ids);
  if (!amount) return badPrice();
  if (credit(store) < *amount) return StoreReply::message(422, QStringLiteral("اعتبار شما کافی نیست."));
  setCredit(store, credit(store) - *amount);
  settleOwn(store, ids);
  return StoreReply::json(QJsonObject{{QStringLiteral("status"), true},
                                      {QStringLiteral("data"), QJsonObject{{QStringLiteral("refId"), QString()}}},
                                      {QStringLiteral("message"), QStringLiteral("خرید انجام شد.")}});
}

// POST /v1/cart/payment/gift, form "name", "email_phone", "text", "type" (1
// e-mail, 2 phone), "date" (Jalali "yyyy/MM/dd HH:mm:ss").
StoreReply payGift(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const QHash<QString, QString> form = formOf(request);
  static const QRegularExpression date(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
  const QString type = form.value(QStringLiteral("type"));
  if (form.value(QStringLiteral("name")).isEmpty() || form.value(QStringLiteral("email_phone")).isEmpty() ||
      form.value(QStringLiteral("text")).isEmpty() || (type != QLatin1String("1") && type != QLatin1String("2")) ||
      !date.match(form.value(QStringLiteral("date"))).hasMatch())
    return StoreReply::message(422, QStringLiteral("The given data was invalid."));
  const QStringList ids = payableDocuments(store);
  if (ids.isEmpty()) return emptyCart();
  const std::optional<qint64> amount = payable(store, ids);
  if (!amount) return badPrice();

  QJsonObject gift;
  for (auto it = form.cbegin(); it != form.cend(); ++it) gift.insert(it.key(), it.value());
  gift.insert(QStringLiteral("documents"), QJsonArray::fromStringList(ids));
  gift.insert(QStringLiteral("paid"), false);
  QJsonArray gifts = store.state(kGifts).toArray();
  gifts.append(gift);
  store.setState(kGifts, gifts);
  const int index = int(gifts.size() - 1);

  // The request says nothing of how to pay: a credit that covers the gift
  // pays it at once; otherwise the bank's page takes the payment.
  if (*amount == 0 || credit(store) >= *amount) {
    setCredit(store, credit(store) - *amount);
    settleGift(store, index, ids);
    return paymentReply(true, QString());
  }
  const QString refId = openPayment(store, QJsonObject{{QStringLiteral("kind"), QStringLiteral("gift")},
                                                       {QStringLiteral("documents"), QJsonArray::fromStringList(ids)},
                                                       {QStringLiteral("gift"), index},
                                                       {QStringLiteral("amount"), *amount}});
  return paymentReply(false, refId);
}

// GET /v1/credit/{id}/payment/1: a credit package bought at the bank.
StoreReply chargeCredit(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const QString id = request.params.value(QStringLiteral("id"));
  for (const QJsonValue &v : store.state(QStringLiteral("credits")).toArray()) {
    const QJsonObject package = v.toObject();
    if (idText(package.value(QStringLiteral("id"))) != id) continue;
    const QString refId = openPayment(store, QJsonObject{{QStringLiteral("kind"), QStringLiteral("credit")},
                                                         {QStringLiteral("package"), id},
                                                         {QStringLiteral("amount"), package.value(QStringLiteral("price")).toInteger()}});
    return StoreReply::data(QJsonObject{{QStringLiteral("refId"), refId}});
  }
  return StoreReply::message(404, QStringLiteral("بسته پیدا نشد."));
}

// POST /v1/gifts/code, form "code": an unused gift card raises the credit.
StoreReply redeemGiftCard(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const QString code = formOf(request).value(QStringLiteral("code"));
  const QJsonObject cards = store.state(QStringLiteral("gift_cards")).toObject();
  QJsonArray used = store.state(QStringLiteral("gift_cards_used")).toArray();
  if (code.isEmpty() || !cards.contains(code) || used.contains(code))
    return StoreReply::message(422, QStringLiteral("کد کارت هدیه معتبر نیست."));
  const qint64 amount = cards.value(code).toInteger();
  used.append(code);
  store.setState(QStringLiteral("gift_cards_used"), used);
  setCredit(store, credit(store) + amount);
  return StoreReply::data(QJsonObject{{QStringLiteral("amount"), amount}, {QStringLiteral("credit"), credit(store)}}, 201);
}

StoreReply page(int status, const QString &text) {
  const QString html = QStringLiteral("<!doctype html><html lang=\"fa\" dir=\"rtl\"><meta charset=\"utf-8\">"
                                      "<title>درگاه پرداخت</title><body><p>%1</p></body></html>")
                           .arg(text.toHtmlEscaped());
  return StoreReply::bytes(html.toUtf8(), "text/html; charset=utf-8", status);
}

// GET /pgwchannel/startpay.mellat?RefId=… — the bank's page. Opening it
// pays: the payment settles once; opening it again changes nothing.
StoreReply bankPage(LocalStore &store, const StoreRequest &request) {
  const QString refId = request.queryValue(QStringLiteral("RefId"));
  QJsonObject payments = store.state(kPayments).toObject();
  if (refId.isEmpty() || !payments.contains(refId)) return page(404, QStringLiteral("شناسهٔ پرداخت معتبر نیست."));
  QJsonObject payment = payments.value(refId).toObject();
  if (payment.value(QStringLiteral("paid")).toBool()) return page(200, QStringLiteral("این پرداخت پیش‌تر انجام شده است."));
  // Another reference may have paid for the same documents meanwhile: the
  // bank takes no second payment for them.
  const QString kind = payment.value(QStringLiteral("kind")).toString();
  const QStringList ids = idsOf(payment.value(QStringLiteral("documents")));
  if (kind == QLatin1String("cart")) {
    const QStringList owned = idsOf(store.state(kBought));
    bool allOwned = !ids.isEmpty();
    for (const QString &id : ids) allOwned = allOwned && owned.contains(id);
    if (allOwned) return page(409, QStringLiteral("این کتاب‌ها پیش‌تر خریده شده‌اند."));
  }
  payment.insert(QStringLiteral("paid"), true);
  payments.insert(refId, payment);
  store.setState(kPayments, payments);

  if (kind == QLatin1String("cart")) settleOwn(store, ids);
  else if (kind == QLatin1String("gift")) settleGift(store, payment.value(QStringLiteral("gift")).toInt(-1), ids);
  else if (kind == QLatin1String("credit")) setCredit(store, credit(store) + payment.value(QStringLiteral("amount")).toInteger());
  return page(200, QStringLiteral("پرداخت با موفقیت انجام شد. به برنامه برگردید."));
}

struct Entry {
  const char *method;
  const char *pattern;
  StoreReply (*handler)(LocalStore &, const StoreRequest &);
};

const Entry kRoutes[] = {
    {"GET", "/v1/credits", credits},
    {"POST", "/v1/gifts/discount", discount},
    {"GET", "/v1/cart/payment/1", payCart},
    {"POST", "/v1/cart/payment/gift", payGift},
    {"GET", "/v1/cart/credit/1", payCartFromCredit},
    {"GET", "/v1/credit/:id/payment/1", chargeCredit},
    {"POST", "/v1/gifts/code", redeemGiftCard},
    {"GET", "/pgwchannel/startpay.mellat", bankPage},
};
}  // namespace

void installCommerce(LocalStore &store) {
  for (const Entry &e : kRoutes) {
    auto *handler = e.handler;
    store.route(e.method, QString::fromLatin1(e.pattern),
                [&store, handler](const StoreRequest &request) { return handler(store, request); });
  }
}
}  // namespace storeroutes
