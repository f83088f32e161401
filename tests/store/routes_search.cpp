#include "store_routes.h"

#include "local_store.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>

// The quick search: GET /v1/search/auto?limit=N&word=W over the catalogue's
// documents and the publishers, producers and authors of fixtures/search/.
// Like the service, it matches letters folded (Arabic yeh and kaf as their
// Persian forms), ignores the zero-width non-joiner and case, lists at most
// "limit" hits of each kind and reports the full count as "total".

namespace storeroutes {
namespace {

QString fold(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case 0x200C: continue;                            // zero-width non-joiner
      case 0x064A: case 0x0649: out += QChar(0x06CC); break;  // Arabic yeh, alef maksura
      case 0x0643: out += QChar(0x06A9); break;         // Arabic kaf
      default: out += c;
    }
  }
  return out.toCaseFolded();
}

QJsonObject kind(const QJsonArray &all, const QString &word, qsizetype limit) {
  QJsonArray hits;
  qsizetype total = 0;
  const QString needle = fold(word);
  for (const QJsonValue &v : all) {
    if (!fold(v.toObject().value(QStringLiteral("title")).toString()).contains(needle)) continue;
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

QByteArray png(const QImage &img) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes;
}

// A cover of the search documents: bands of colour and a frame.
QByteArray cover(int seed) {
  QImage img(200, 300, QImage::Format_ARGB32_Premultiplied);
  const QColor base = QColor::fromHsv((seed * 41 + 200) % 360, 120, 170);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 200, 300);
  g.setColorAt(0, base.lighter(140));
  g.setColorAt(1, base.darker(130));
  p.fillRect(img.rect(), g);
  p.setPen(QPen(QColor(255, 255, 255, 190), 4));
  p.drawRect(QRectF(16, 16, 168, 268));
  for (int i = 0; i < 4; ++i) p.fillRect(QRectF(40, 170 + i * 18, 120 - i * 20, 8), QColor(255, 255, 255, 150));
  p.setBrush(QColor(255, 255, 255, 210));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(60, 60, 80, 80), 20, 20);
  p.end();
  return png(img);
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
}  // namespace

void installSearch(LocalStore &store) {
  int seed = 0;
  for (const QJsonValue &doc : store.fixture(QStringLiteral("documents_search")).toArray()) {
    const QString id = doc.toObject().value(QStringLiteral("id")).toString();
    store.setImage(QStringLiteral("covers/") + id + QStringLiteral(".png"), cover(++seed));
  }
  for (const char *kindName : {"publisher", "producer", "author"}) {
    const QString name = QString::fromLatin1(kindName);
    for (const QJsonValue &v : store.fixture(QStringLiteral("search/") + name + QStringLiteral("s")).toArray()) {
      const QString id = v.toObject().value(QStringLiteral("id")).toString();
      store.setImage(QStringLiteral("logos/") + name + QLatin1Char('-') + id + QStringLiteral(".png"), logo(++seed));
    }
  }
  store.route("GET", QStringLiteral("/v1/search/auto"),
              [&store](const StoreRequest &request) { return searchAuto(store, request); });
}
}  // namespace storeroutes
