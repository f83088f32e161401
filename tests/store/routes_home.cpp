/*
 * Serves the local store's home endpoints: /v1/shop turns the "home_sections" fixture into the
 * page, replacing each section's "documents" id list with summaries of matching store documents,
 * /v1/publishers returns one page of the publishers fixture, and /home-images draws covers, logos,
 * slides and banners. Pictures are seeded by the number in the file name, so the same number
 * always yields the same picture; they are encoded as PNG on first request and kept under
 * "home-<kind>/<name>", and later requests reuse the stored bytes. installHome registers the three
 * routes, each lambda holding the store by reference.
 */
#include "store_routes.h"

#include "local_store.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

// The home page: its sections ("home_sections.json", whose carousels name
// their documents by id from "documents_home.json") and the publishers
// ("publishers.json"). Their pictures are drawn on first request, so a store
// that never shows the home page pays nothing for them.

namespace storeroutes {
namespace {

// The keys a document has in a list reply.
const char *const kSummaryKeys[] = {"id",    "web_id",       "title",       "image", "authors", "publisher", "rate",
                                    "digital_price", "cover_price", "unit", "discount", "is_pdf",  "file_type", "page"};

// Keeps only the listed keys the document has, skipping absent ones instead of writing nulls.
QJsonObject summary(const QJsonObject &doc) {
  QJsonObject out;
  for (const char *key : kSummaryKeys) {
    const QString k = QString::fromLatin1(key);
    if (doc.contains(k)) out.insert(k, doc.value(k));
  }
  return out;
}

// GET /v1/shop — the home sections, in the order the page shows them.
StoreReply shop(LocalStore &store, const StoreRequest &) {
  // Documents are indexed by their "id" as a string; QHash::insert replaces, so with a repeated id
  // the later document wins.
  QHash<QString, QJsonObject> byId;
  for (const QJsonValue &v : store.documents()) {
    const QJsonObject doc = v.toObject();
    byId.insert(doc.value(QStringLiteral("id")).toString(), doc);
  }
  QJsonArray sections;
  for (const QJsonValue &v : store.fixture(QStringLiteral("home_sections")).toArray()) {
    QJsonObject section = v.toObject();
    // Sections without "documents" pass through unchanged; in the others that key becomes "data",
    // in list order, with unknown ids silently dropped.
    if (section.contains(QStringLiteral("documents"))) {
      QJsonArray data;
      for (const QJsonValue &id : section.take(QStringLiteral("documents")).toArray())
        if (byId.contains(id.toString())) data.append(summary(byId.value(id.toString())));
      section.insert(QStringLiteral("data"), data);
    }
    sections.append(section);
  }
  return StoreReply::data(sections);
}

// GET /v1/publishers?limit=N[&page=P] — a page of the publishers.
StoreReply publishers(LocalStore &store, const StoreRequest &request) {
  const QJsonArray all = store.fixture(QStringLiteral("publishers")).toArray();
  bool ok = false;
  // A missing, non-numeric, zero or negative limit becomes 10, and the page likewise falls back to
  // 1.
  int limit = request.queryValue(QStringLiteral("limit")).toInt(&ok);
  if (!ok || limit <= 0) limit = 10;
  int page = request.queryValue(QStringLiteral("page")).toInt(&ok);
  if (!ok || page <= 0) page = 1;
  QJsonArray data;
  // The start index is widened to qsizetype before multiplying. With 25 publishers and limit 10,
  // page 3 starts at 20 and returns 5 entries, while page 4 starts at 30 and returns an empty
  // list.
  for (qsizetype i = qsizetype(page - 1) * limit; i < all.size() && data.size() < limit; ++i) data.append(all.at(i));
  return StoreReply::json(
      QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("meta"), pagination(all.size(), limit, page)}});
}

// The hue steps by 47 degrees per seed, wrapping at 360: seed 8 gives 376 % 360 = 16.
QColor hue(int seed, int s = 150, int v = 200) { return QColor::fromHsv((seed * 47) % 360, s, v); }

// A book cover: a gradient, and one of a few ornaments (no text: the
// store may run where no Persian font is installed).
QImage cover(int seed) {
  QImage img(160, 240, QImage::Format_ARGB32_Premultiplied);
  // Saturation (120 to 199) and value (150 to 239) also vary with the seed; seed 5 gives hue 235,
  // saturation 125, value 155.
  const QColor base = hue(seed, 120 + seed % 80, 150 + seed % 90);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 160, 240);
  g.setColorAt(0, base.lighter(135));
  g.setColorAt(1, base.darker(150));
  p.fillRect(img.rect(), g);
  p.setPen(Qt::NoPen);
  const QColor ink(255, 255, 255, 190);
  // The seed modulo 4 picks the ornament, so cover(6) draws stripes.
  switch (seed % 4) {
  case 0:  // a sun over hills
    p.setBrush(QColor(255, 230, 160, 220));
    p.drawEllipse(QPointF(80, 90), 34, 34);
    p.setBrush(base.darker(170));
    p.drawEllipse(QRectF(-60, 150, 200, 140));
    p.setBrush(base.darker(130));
    p.drawEllipse(QRectF(40, 165, 200, 140));
    break;
  case 1:  // framed panel
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 3));
    p.drawRect(QRectF(14, 14, 132, 212));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRect(QRectF(36, 150, 88, 8));
    p.drawRect(QRectF(50, 166, 60, 5));
    break;
  case 2: {  // stripes
    for (int i = 0; i < 6; ++i) {
      // The opacity rises from 30 to 155, so lower stripes are brighter.
      p.setBrush(QColor(255, 255, 255, 30 + i * 25));
      p.drawRect(QRectF(0, 40 + i * 28, 160, 12));
    }
    break;
  }
  default: {  // a leaf
    QPainterPath leaf;
    leaf.moveTo(80, 50);
    leaf.cubicTo(140, 90, 130, 170, 80, 200);
    leaf.cubicTo(30, 170, 20, 90, 80, 50);
    p.setBrush(ink);
    p.drawPath(leaf);
    p.setPen(QPen(base.darker(120), 2));
    p.drawLine(QPointF(80, 60), QPointF(80, 195));
    break;
  }
  }
  // Drawn last so the shade lies over any ornament along the left edge.
  p.fillRect(QRect(0, 0, 8, 240), QColor(0, 0, 0, 50));  // spine shade
  return img;
}

// A publisher's mark: a coloured disc with a white emblem.
QImage logo(int seed) {
  QImage img(120, 120, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(hue(seed, 110, 170));
  p.drawEllipse(QRectF(6, 6, 108, 108));
  p.setBrush(Qt::white);
  // The seed modulo 3 picks the emblem.
  switch (seed % 3) {
  case 0:  // an open book
    p.drawPolygon(QPolygonF({QPointF(28, 44), QPointF(58, 50), QPointF(58, 82), QPointF(28, 76)}));
    p.drawPolygon(QPolygonF({QPointF(92, 44), QPointF(62, 50), QPointF(62, 82), QPointF(92, 76)}));
    break;
  case 1:  // a quill
    p.drawEllipse(QRectF(50, 28, 20, 56));
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(QPointF(60, 80), QPointF(52, 96));
    break;
  default:  // a star
    for (int i = 0; i < 5; ++i) {
      // save and restore give each point the same unrotated start, and five 72-degree turns
      // complete the circle.
      p.save();
      p.translate(60, 60);
      p.rotate(i * 72);
      p.drawPolygon(QPolygonF({QPointF(0, -34), QPointF(8, -8), QPointF(-8, -8)}));
      p.restore();
    }
    p.drawEllipse(QPointF(60, 60), 11, 11);
    break;
  }
  return img;
}

// A wide promotion picture: a gradient with a row of book shapes.
QImage promotion(int seed, QSize size) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  const QColor base = hue(seed * 3 + 1, 140, 175);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, base.darker(140));
  g.setColorAt(1, base.lighter(125));
  p.fillRect(img.rect(), g);
  p.setPen(Qt::NoPen);
  // A white glow centred in the left quarter fades to transparent, lightening the side where the
  // text bars sit.
  QRadialGradient glow(QPointF(size.width() * 0.25, size.height() * 0.5), size.height() * 0.9);
  glow.setColorAt(0, QColor(255, 255, 255, 70));
  glow.setColorAt(1, QColor(255, 255, 255, 0));
  p.setBrush(glow);
  p.drawRect(img.rect());
  // A book is 62% of the picture's height and 66% as wide as tall; for a 1200x400 slide h = 248
  // and w ≈ 164, and steps of 0.8w make the books overlap, the fourth ending near x = 1157.
  const double h = size.height() * 0.62;
  const double w = h * 0.66;
  for (int i = 0; i < 4; ++i) {
    const QRectF book(size.width() * 0.5 + i * (w * 0.8), size.height() * 0.19 + (i % 2) * 10, w, h);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRoundedRect(book.translated(6, 8), 6, 6);
    // The dark rect shifted by (6, 8) drawn first acts as a shadow; each cover is seeded seed * 5
    // + i and scaled into its rect.
    p.drawImage(book, cover(seed * 5 + i));
  }
  // Two white bars on the left stand in for a headline and a subline.
  p.setBrush(QColor(255, 255, 255, 210));
  p.drawRoundedRect(QRectF(size.width() * 0.08, size.height() * 0.36, size.width() * 0.3, size.height() * 0.09), 8, 8);
  p.setBrush(QColor(255, 255, 255, 140));
  p.drawRoundedRect(QRectF(size.width() * 0.08, size.height() * 0.52, size.width() * 0.22, size.height() * 0.06), 6, 6);
  return img;
}

// GET /home-images/<kind>/<n>.png
StoreReply homeImage(LocalStore &store, const StoreRequest &request) {
  const QString kind = request.params.value(QStringLiteral("kind"));
  QString name = request.params.value(QStringLiteral("name"));
  const QString key = QStringLiteral("home-") + kind + QLatin1Char('/') + name;
  QByteArray bytes = store.image(key);
  if (bytes.isEmpty()) {
    // The ".png" suffix is checked before parsing, so "3.png" gives 3 and any other name answers
    // 404.
    if (!name.endsWith(QStringLiteral(".png"))) return StoreReply::message(404, QStringLiteral("Not found"));
    bool ok = false;
    const int n = name.chopped(4).toInt(&ok);
    if (!ok || n < 0) return StoreReply::message(404, QStringLiteral("Not found"));
    // Banners shift the seed by 7, so a slide and a banner with the same number look different.
    if (kind == QLatin1String("covers"))
      bytes = png(cover(n));
    else if (kind == QLatin1String("logos"))
      bytes = png(logo(n));
    else if (kind == QLatin1String("slides"))
      bytes = png(promotion(n, QSize(1200, 400)));
    else if (kind == QLatin1String("banners"))
      bytes = png(promotion(n + 7, QSize(1400, 350)));
    else
      return StoreReply::message(404, QStringLiteral("Not found"));
    // Names that fail to parse and unknown kinds return earlier, so only drawn pictures are
    // stored.
    store.setImage(key, bytes);
  }
  return StoreReply::bytes(bytes, "image/png");
}

// One route row: method, a pattern whose ":name" parts become request params, and the handler.
struct Entry {
  const char *method;
  const char *pattern;
  StoreReply (*handler)(LocalStore &, const StoreRequest &);
};

const Entry kRoutes[] = {
    {"GET", "/v1/shop", shop},
    {"GET", "/v1/publishers", publishers},
    {"GET", "/home-images/:kind/:name", homeImage},
};
}  // namespace

// Copies each handler pointer into a lambda that passes along the store, captured by reference.
void installHome(LocalStore &store) {
  for (const Entry &e : kRoutes) {
    auto *handler = e.handler;
    store.route(e.method, QString::fromLatin1(e.pattern),
                [&store, handler](const StoreRequest &request) { return handler(store, request); });
  }
}
}  // namespace storeroutes
