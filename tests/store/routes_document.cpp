#include "store_routes.h"

#include "local_store.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QSet>
#include <algorithm>

// The document page: one document by its web id (or id, or book key), the
// server cart ("cart": ids) and comments (kept unpublished in "comments").
// The related books' search is the catalogue's "/v1/documents".
// Documents of "documents_detail.json" marked bought join "bought" at start.

namespace storeroutes {
namespace {
const QString kCart = QStringLiteral("cart");
const QString kBought = QStringLiteral("bought");
const QString kComments = QStringLiteral("comments");

QString idText(const QJsonValue &v) { return v.isString() ? v.toString() : QString::number(v.toInteger()); }

QString withoutZeros(const QString &id) { return id.startsWith(QLatin1String("00")) ? id.mid(2) : id; }

QStringList ids(const QJsonValue &list) {
  QStringList out;
  for (const QJsonValue &v : list.toArray()) out << withoutZeros(idText(v));
  return out;
}

// A document by what the page or a reader sends: its web id, its id, or its book key.
QJsonObject find(const QJsonArray &documents, const QString &key) {
  for (const QJsonValue &v : documents) {
    const QJsonObject doc = v.toObject();
    const QString id = idText(doc.value(QStringLiteral("id")));
    const QString webId = doc.value(QStringLiteral("web_id")).toString();
    if (webId == key || id == key || withoutZeros(id) == withoutZeros(key) || webId.section(QLatin1Char('-'), 0, 0) == key)
      return doc;
  }
  return {};
}

QJsonObject find(const LocalStore &store, const QString &key) { return find(store.documents(), key); }

bool bought(const LocalStore &store, const StoreRequest &request, const QJsonObject &doc) {
  return isDemo(request) && ids(store.state(kBought)).contains(withoutZeros(idText(doc.value(QStringLiteral("id")))));
}

// The keys a document has in a list reply.
QJsonObject summary(const QJsonObject &doc) {
  static const char *const keys[] = {"id",          "web_id",  "title",  "image",  "authors", "publisher", "rate",
                                     "digital_price", "cover_price", "unit", "discount", "is_pdf", "file_type", "page"};
  QJsonObject out;
  for (const char *key : keys) {
    const QString k = QString::fromLatin1(key);
    if (doc.contains(k)) out.insert(k, doc.value(k));
  }
  return out;
}

QJsonObject cartEntry(const QJsonObject &doc) {
  QJsonObject entry = summary(doc);
  entry.insert(QStringLiteral("id"), idText(doc.value(QStringLiteral("id"))));
  entry.insert(QStringLiteral("title"), doc.value(QStringLiteral("title")).toString());
  return entry;
}

QJsonArray cartItems(const LocalStore &store) {
  QJsonArray items;
  for (const QString &id : ids(store.state(kCart))) {
    const QJsonObject doc = store.document(id);
    if (!doc.isEmpty()) items.append(cartEntry(doc));
  }
  return items;
}

// GET /v1/web/documents/{id}; "reader_about.json" holds records only this answers
// (three authors, none, hostile texts, null facts, odd contributor web ids).
StoreReply documentDetail(LocalStore &store, const StoreRequest &request) {
  const QString key = request.params.value(QStringLiteral("id"));
  QJsonObject doc = find(store, key);
  // The readers' about sheets also know a few odd records no list shows.
  if (doc.isEmpty()) doc = find(store.fixture(QStringLiteral("reader_about")).toArray(), key);
  if (doc.isEmpty()) return StoreReply::message(404, QStringLiteral("Document not found."));
  doc.insert(QStringLiteral("is_bought"), bought(store, request, doc));
  return StoreReply::data(doc);
}

// GET /v1/cart
StoreReply cartList(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  return StoreReply::data(cartItems(store));
}

// POST /v1/cart {"cart": [ids]}: the cart becomes the listed documents, once
// each, in the order given; bought and unknown ids are left out.
StoreReply cartSet(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const std::optional<QJsonValue> body = request.json();
  const QJsonValue list = body && body->isObject() ? body->toObject().value(kCart) : QJsonValue();
  if (!list.isArray()) return StoreReply::message(422, QStringLiteral("The cart field must be a list."));
  const QStringList owned = ids(store.state(kBought));
  QJsonArray next;
  QSet<QString> seen;
  for (const QJsonValue &v : list.toArray()) {
    if (!v.isString() && !v.isDouble()) return StoreReply::message(422, QStringLiteral("Every cart entry must be an id."));
    const QString id = withoutZeros(idText(v));
    if (seen.contains(id) || owned.contains(id) || store.document(id).isEmpty()) continue;
    seen.insert(id);
    next.append(id);
  }
  store.setState(kCart, next);
  return StoreReply::data(cartItems(store));
}

// POST /v1/comments, form fields "comment", "id", "table", "rate".
StoreReply commentAdd(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const auto fields = request.formFields();
  if (!fields) return StoreReply::message(422, QStringLiteral("A form is expected."));
  QJsonObject comment;
  for (const auto &f : *fields) comment.insert(f.first, QString::fromUtf8(f.second));
  bool rateOk = false;
  const double rate = comment.value(QStringLiteral("rate")).toString().toDouble(&rateOk);
  if (comment.value(QStringLiteral("comment")).toString().isEmpty() ||
      comment.value(QStringLiteral("table")).toString() != QLatin1String("document") ||
      find(store, comment.value(QStringLiteral("id")).toString()).isEmpty() || !rateOk || rate < 1 || rate > 5)
    return StoreReply::message(422, QStringLiteral("The given data was invalid."));
  QJsonArray pending = store.state(kComments).toArray();
  pending.append(comment);
  store.setState(kComments, pending);
  QJsonObject reply{{QStringLiteral("data"), comment}, {QStringLiteral("message"), QStringLiteral("Saved for review.")}};
  return StoreReply::json(reply, 201);
}

// GET /v1/documents?search=language:…;publisher.id:…&orderBy=title&sortedBy=desc&searchJoin=and[&page=N]

// A cover: two bands of colour, a frame and a few lines standing for a title.
QByteArray cover(int seed) {
  QImage img(240, 360, QImage::Format_ARGB32_Premultiplied);
  const QColor a = QColor::fromHsv((seed * 83 + 20) % 360, 120, 170);
  const QColor b = QColor::fromHsv((seed * 83 + 200) % 360, 90, 235);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 240, 360);
  g.setColorAt(0, b);
  g.setColorAt(1, a);
  p.fillRect(img.rect(), g);
  p.fillRect(QRect(0, 230, 240, 130), a.darker(130));
  p.setPen(QPen(QColor(255, 255, 255, 170), 3));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(16, 16, 208, 328));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 210));
  p.drawRoundedRect(QRectF(40, 90, 160, 14), 7, 7);
  p.drawRoundedRect(QRectF(60, 116, 120, 10), 5, 5);
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawEllipse(QPointF(120, 290), 26, 26);
  p.end();
  return png(img);
}

struct Entry {
  const char *method;
  const char *pattern;
  StoreReply (*handler)(LocalStore &, const StoreRequest &);
};

const Entry kRoutes[] = {
    {"GET", "/v1/web/documents/:id", documentDetail},
    {"GET", "/v1/cart", cartList},
    {"POST", "/v1/cart", cartSet},
    {"POST", "/v1/comments", commentAdd},
};
}  // namespace

void installDocument(LocalStore &store) {
  for (const Entry &e : kRoutes) {
    auto *handler = e.handler;
    store.route(e.method, QString::fromLatin1(e.pattern),
                [&store, handler](const StoreRequest &request) { return handler(store, request); });
  }
  // The detail documents marked bought are the demo account's.
  QJsonArray owned = store.state(kBought).toArray();
  int seed = 0;
  for (const QJsonValue &v : store.fixture(QStringLiteral("documents_detail")).toArray()) {
    const QJsonObject doc = v.toObject();
    const QString id = idText(doc.value(QStringLiteral("id")));
    store.setImage(QStringLiteral("covers/") + id + QStringLiteral(".png"), cover(++seed));
    if (doc.value(QStringLiteral("is_bought")).toBool() && !owned.contains(id)) owned.append(id);
  }
  store.setState(kBought, owned);
}
}  // namespace storeroutes
