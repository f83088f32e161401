#include "store_routes.h"

#include "local_store.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

// The quick search: GET /v1/search/auto?limit=N&word=W over the catalogue's
// documents and the publishers, producers and authors of fixtures/search/.
// Like the service, it matches letters folded (Arabic yeh and kaf as their
// Persian forms), ignores the zero-width non-joiner and case, lists at most
// "limit" hits of each kind and reports the full count as "total".

namespace storeroutes {
namespace {

QJsonObject kind(const QJsonArray &all, const QString &word, qsizetype limit) {
  QJsonArray hits;
  qsizetype total = 0;
  const QString needle = foldTitle(word);
  for (const QJsonValue &v : all) {
    if (!foldTitle(v.toObject().value(QStringLiteral("title")).toString()).contains(needle)) continue;
    ++total;
    if (hits.size() < limit) hits.append(v);
  }
  return QJsonObject{{QStringLiteral("data"), hits}, {QStringLiteral("meta"), pagination(total, qMax<qsizetype>(limit, 1), 1)}};
}

StoreReply searchAuto(LocalStore &store, const StoreRequest &request) {
  bool ok = false;
  qsizetype limit = request.queryValue(QStringLiteral("limit")).toLongLong(&ok);
  if (!ok || limit <= 0) limit = 6;
  const QString word = request.queryValue(QStringLiteral("word")).trimmed();
  const auto list = [&](const QString &name) {
    if (word.isEmpty()) return kind({}, word, limit);
    return kind(name == QLatin1String("documents") ? store.documents() : store.fixture(QStringLiteral("search/") + name).toArray(),
                word, limit);
  };
  return StoreReply::data(QJsonObject{{QStringLiteral("documents"), list(QStringLiteral("documents"))},
                                      {QStringLiteral("publishers"), list(QStringLiteral("publishers"))},
                                      {QStringLiteral("producers"), list(QStringLiteral("producers"))},
                                      {QStringLiteral("authors"), list(QStringLiteral("authors"))}});
}

// A round logo of a publisher, producer or author.
QByteArray logo(int seed) {
  QImage img(120, 120, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor base = QColor::fromHsv((seed * 59) % 360, 150, 200);
  p.setPen(Qt::NoPen);
  p.setBrush(base);
  p.drawEllipse(QRectF(10, 10, 100, 100));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(38, 38, 44, 44), 8, 8);
  p.end();
  return png(img);
}

// GET /logos/<kind>-<id>.png — drawn on the first request for a contributor
// of the fixtures, kept after.
StoreReply logoImage(LocalStore &store, const StoreRequest &request) {
  const QString name = request.params.value(QStringLiteral("name"));
  const QString key = QStringLiteral("logos/") + name;
  QByteArray bytes = store.image(key);
  if (bytes.isEmpty() && name.endsWith(QStringLiteral(".png"))) {
    const QString stem = name.chopped(4);
    const qsizetype dash = stem.indexOf(QLatin1Char('-'));
    const QString kind = stem.left(dash), id = stem.mid(dash + 1);
    if (dash > 0 && (kind == QLatin1String("publisher") || kind == QLatin1String("producer") || kind == QLatin1String("author"))) {
      for (const QJsonValue &v : store.fixture(QStringLiteral("search/") + kind + QStringLiteral("s")).toArray()) {
        if (v.toObject().value(QStringLiteral("id")).toString() != id) continue;
        bytes = logo(static_cast<int>(qHash(stem) % 997) + 1);
        store.setImage(key, bytes);
        break;
      }
    }
  }
  if (bytes.isEmpty()) return StoreReply::message(404, QStringLiteral("Not found"));
  return StoreReply::bytes(bytes, "image/png");
}
}  // namespace

void installSearch(LocalStore &store) {
  // The search documents' covers come from the catalogue's image route.
  store.route("GET", QStringLiteral("/v1/search/auto"),
              [&store](const StoreRequest &request) { return searchAuto(store, request); });
  store.route("GET", QStringLiteral("/logos/:name"),
              [&store](const StoreRequest &request) { return logoImage(store, request); });
}
}  // namespace storeroutes
