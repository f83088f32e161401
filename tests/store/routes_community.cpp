/*
 * Serves the local store's community endpoints: the competitions list, one competition whose
 * "documents.ids" are replaced by summaries of catalogue documents, the blog posts, a newsletter
 * signup that appends each accepted address to the "newsletter" state, and the question lists
 * chosen by the Accept-Language header. Pictures under /community-images are drawn with QPainter
 * on the first request for a key, encoded as PNG and stored with setImage, so later requests for
 * that key return the stored bytes. installCommunity registers every row of the route table; the
 * lambdas hold the store by reference, so the store must outlive its routes.
 */
#include "store_routes.h"

#include "local_store.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

// The community pages: competitions ("community_competitions.json" lists
// them, "community_competition_details.json" holds each page by "web_id",
// whose books name catalogue documents by id), blog posts
// ("community_posts.json"), the newsletter (every address sent is kept in the
// state "newsletter") and the questions and answers
// ("community_faqs.json", one list per language). Pictures are drawn on
// their first request.

namespace storeroutes {
namespace {

// The keys a document has in a list reply.
const char *const kSummaryKeys[] = {"id",    "web_id",       "title",       "image", "authors", "publisher", "rate",
                                    "digital_price", "cover_price", "unit", "discount", "is_pdf",  "file_type", "page"};

// Copies only the listed keys that the document actually has; a missing key is left out, not set
// to null, so a document holding just "id" and "title" gives a two-key object.
QJsonObject summary(const QJsonObject &doc) {
  QJsonObject out;
  for (const char *key : kSummaryKeys) {
    const QString k = QString::fromLatin1(key);
    if (doc.contains(k)) out.insert(k, doc.value(k));
  }
  return out;
}

// Seven colours, always indexed modulo 7, so any non-negative n picks one; for example n = 9 picks
// kPalette[2].
const QColor kPalette[] = {QColor(0xFF009883), QColor(0xFF5C6BC0), QColor(0xFFEF6C00), QColor(0xFF8E24AA),
                           QColor(0xFF00838F), QColor(0xFFC62828), QColor(0xFF2E7D32)};

// A wide picture: bands of colour with a trophy or a page drawn in front.
QImage poster(int n, QSize size, bool trophy) {
  QImage img(size, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor base = kPalette[n % 7];
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, base.lighter(130));
  g.setColorAt(1, base.darker(140));
  p.fillRect(img.rect(), g);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 30));
  // Six translucent discs spread across the width; their height cycles through five rows shifted
  // by n, so pictures with different n differ. For 1200x500 and n = 0, the first disc sits at
  // (120, 100) with radius 125.
  for (int i = 0; i < 6; ++i)
    p.drawEllipse(QPointF(size.width() * (0.1 + 0.17 * i), size.height() * (0.2 + 0.13 * ((i + n) % 5))),
                  size.height() * 0.25, size.height() * 0.25);
  const QPointF c(size.width() / 2.0, size.height() / 2.0);
  // u is a tenth of the height, so the emblem scales with the picture; at 1200x500, u = 50 and the
  // cup is 220 px wide and 270 px tall.
  const double u = size.height() / 10.0;
  p.setBrush(trophy ? QColor(0xFFFFC107) : QColor(Qt::white));
  if (trophy) {
    // The cup outline runs along a flat rim, down one curved side to the stem, around the foot,
    // and back up the mirrored side to its start.
    QPainterPath cup;
    cup.moveTo(c + QPointF(-2.2 * u, -2.6 * u));
    cup.lineTo(c + QPointF(2.2 * u, -2.6 * u));
    cup.cubicTo(c + QPointF(2.2 * u, 0.5 * u), c + QPointF(0.9 * u, 1.2 * u), c + QPointF(0.4 * u, 1.4 * u));
    cup.lineTo(c + QPointF(0.4 * u, 2.2 * u));
    cup.lineTo(c + QPointF(1.4 * u, 2.8 * u));
    cup.lineTo(c + QPointF(-1.4 * u, 2.8 * u));
    cup.lineTo(c + QPointF(-0.4 * u, 2.2 * u));
    cup.lineTo(c + QPointF(-0.4 * u, 1.4 * u));
    cup.cubicTo(c + QPointF(-0.9 * u, 1.2 * u), c + QPointF(-2.2 * u, 0.5 * u), c + QPointF(-2.2 * u, -2.6 * u));
    p.drawPath(cup);
  } else {
    p.drawRoundedRect(QRectF(c.x() - 3 * u, c.y() - 3.2 * u, 6 * u, 6.4 * u), u * 0.4, u * 0.4);
    p.setBrush(base);
    // Six bars in the base colour stand for lines of text; rows 2 and 5 are shorter (3u instead of
    // 4.6u).
    for (int r = 0; r < 6; ++r) p.drawRoundedRect(QRectF(c.x() - 2.3 * u, c.y() - 2.4 * u + r * u, (r % 3 == 2 ? 3 : 4.6) * u, 0.4 * u), 3, 3);
  }
  return img;
}

// A round portrait: a head and shoulders on a coloured ground.
QImage face(int n) {
  QImage img(200, 200, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  img.fill(kPalette[(n + 3) % 7].lighter(160));
  p.setPen(Qt::NoPen);
  p.setBrush(kPalette[n % 7]);
  // The shoulders are centred below the 200 px bottom edge, so only their upper arc shows.
  p.drawEllipse(QPointF(100, 230), 90, 80);
  // darker() with factors 100, 112 or 124 gives three skin shades, chosen by n modulo 3.
  p.setBrush(QColor(0xFFFFCCBC).darker(100 + (n % 3) * 12));
  p.drawEllipse(QPointF(100, 90), 42, 48);
  return img;
}

// GET /community-images/<kind>/<n>.png
StoreReply communityImage(LocalStore &store, const StoreRequest &request) {
  const QString kind = request.params.value(QStringLiteral("kind"));
  const QString name = request.params.value(QStringLiteral("name"));
  // The key is built from kind and name exactly as sent, so "competitions/3.png" is kept under
  // "community-competitions/3.png".
  const QString key = QStringLiteral("community-") + kind + QLatin1Char('/') + name;
  QByteArray bytes = store.image(key);
  if (bytes.isEmpty()) {
    bool ok = false;
    // The name must end in ".png" and the rest must parse as a non-negative integer: "3.png" gives
    // 3, while "x.png" or "3.jpg" answers 404 and nothing is stored.
    const int n = name.endsWith(QLatin1String(".png")) ? name.chopped(4).toInt(&ok) : -1;
    if (!ok || n < 0) return StoreReply::message(404, QStringLiteral("Not found"));
    // Each kind shifts n (awards by 2, posts by 4), so the same number gives different colours in
    // different kinds.
    if (kind == QLatin1String("competitions"))
      bytes = png(poster(n, QSize(1200, 500), true));
    else if (kind == QLatin1String("awards"))
      bytes = png(poster(n + 2, QSize(1400, 520), true));
    else if (kind == QLatin1String("posts"))
      bytes = png(poster(n + 4, QSize(640, 400), false));
    else if (kind == QLatin1String("winners"))
      bytes = png(face(n));
    else
      return StoreReply::message(404, QStringLiteral("Not found"));
    // Only reached after a picture was drawn, so an unknown kind or a bad name is never stored.
    store.setImage(key, bytes);
  }
  return StoreReply::bytes(bytes, "image/png");
}

// GET /v1/matches — the competitions.
StoreReply matches(LocalStore &store, const StoreRequest &) {
  return StoreReply::data(store.fixture(QStringLiteral("community_competitions")));
}

// GET /v1/web/match/<web_id> — one competition, its books as summaries of
// the catalogue's documents.
StoreReply match(LocalStore &store, const StoreRequest &request) {
  // The route parameter is named "id" but holds the competition's web_id, the key of the details
  // object.
  const QString id = request.params.value(QStringLiteral("id"));
  const QJsonObject all = store.fixture(QStringLiteral("community_competition_details")).toObject();
  if (!all.contains(id)) return StoreReply::message(404, QStringLiteral("Not found"));
  const QJsonValue value = all.value(id);
  // A detail that is not an object is returned as it is, with no document lookup.
  if (!value.isObject()) return StoreReply::data(value);
  QJsonObject detail = value.toObject();
  QJsonObject documents = detail.value(QStringLiteral("documents")).toObject();
  // "ids" is taken out and replaced by "data", keeping the listed order; ids with no catalogue
  // document are dropped, so ["4", "9"] with only "4" known gives a single summary.
  if (documents.contains(QStringLiteral("ids"))) {
    QJsonArray data;
    for (const QJsonValue &docId : documents.take(QStringLiteral("ids")).toArray()) {
      const QJsonObject doc = store.document(docId.toString());
      if (!doc.isEmpty()) data.append(summary(doc));
    }
    documents.insert(QStringLiteral("data"), data);
    detail.insert(QStringLiteral("documents"), documents);
  }
  return StoreReply::data(detail);
}

// GET /v1/blogs — the blog posts.
StoreReply blogs(LocalStore &store, const StoreRequest &) {
  return StoreReply::data(store.fixture(QStringLiteral("community_posts")));
}

// POST /v1/blogmail {"email"} — a newsletter subscription. The service
// refuses a body without an address in it.
StoreReply blogmail(LocalStore &store, const StoreRequest &request) {
  // A missing or unparsable body becomes an empty object, which then fails the address check with
  // 422.
  const QJsonObject body = request.json().value_or(QJsonValue()).toObject();
  const QJsonValue email = body.value(QStringLiteral("email"));
  // The only test is a string holding "@": "a@" is accepted, "abc" is refused.
  if (!email.isString() || !email.toString().contains(QLatin1Char('@')))
    return StoreReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("The email must be a valid email address.")}}, 422);
  // Addresses are appended without a duplicate check, so sending one twice keeps it twice.
  QJsonArray kept = store.state(QStringLiteral("newsletter")).toArray();
  kept.append(email);
  store.setState(QStringLiteral("newsletter"), kept);
  return StoreReply::data(QJsonObject{{QStringLiteral("email"), email}}, 201);
}

// GET /v1/faqs — the entries in the language of "Accept-Language" (English
// for "en", Persian otherwise).
StoreReply faqs(LocalStore &store, const StoreRequest &request) {
  // The first two characters are lowercased: "en-US,en;q=0.9" and "EN" both give "en", while a
  // missing header gives "" and so Persian.
  const QString lang = QString::fromLatin1(request.header("accept-language")).trimmed().left(2).toLower();
  const QJsonObject all = store.fixture(QStringLiteral("community_faqs")).toObject();
  return StoreReply::data(all.value(lang == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("fa")));
}

// One route row: HTTP method, a path pattern whose ":name" parts become request params, and the
// handler.
struct Entry {
  const char *method;
  const char *pattern;
  StoreReply (*handler)(LocalStore &, const StoreRequest &);
};

const Entry kRoutes[] = {
    {"GET", "/v1/matches", matches},
    {"GET", "/v1/web/match/:id", match},
    {"GET", "/v1/blogs", blogs},
    {"POST", "/v1/blogmail", blogmail},
    {"GET", "/v1/faqs", faqs},
    {"GET", "/community-images/:kind/:name", communityImage},
};
}  // namespace

// Each function pointer is copied into its lambda, and the store is captured by reference for
// every call.
void installCommunity(LocalStore &store) {
  for (const Entry &e : kRoutes) {
    auto handler = e.handler;
    store.route(e.method, QString::fromLatin1(e.pattern),
                [&store, handler](const StoreRequest &request) { return handler(store, request); });
  }
}
}  // namespace storeroutes
