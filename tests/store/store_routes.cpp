/*
 * Answers the shell's own endpoints (languages, the signed-in user, the client version and
 * generated images), registers them from a route table, then hands the store to each area's
 * install function. Images are not made up front: a request for /images/<folder>/<name> goes
 * through prepareImage, which returns the store's cached bytes or draws a cover, flag or avatar
 * with QPainter, encodes it with png() and caches it with setImage. The folding, pagination, 401
 * and demo-token helpers are shared with the area files.
 */
#include "store_routes.h"

#include "catalogue_generator.h"

#include "local_store.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>

// The shell's own endpoints and the shared helpers; each area adds its
// endpoints in its routes_<area>.cpp file.

namespace storeroutes {

// Yeh and alef maksura both become U+06CC and kaf becomes U+06A9 before case folding, so a title
// spelled with either form matches a word spelled with the other.
QString foldTitle(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case 0x200C: continue;                                  // zero-width non-joiner
      case 0x064A: case 0x0649: out += QChar(0x06CC); break;  // Arabic yeh, alef maksura
      case 0x0643: out += QChar(0x06A9); break;               // Arabic kaf
      default: out += c;
    }
  }
  return out.toCaseFolded();
}

bool titleMatches(const QString &title, const QString &word) { return foldTitle(title).contains(foldTitle(word)); }

// The page size is at least the total, so every item lands on page 1; with total 0 this gives
// per_page 10, count 0 and total_pages 1.
QJsonObject pagination(qsizetype total) { return pagination(total, qMax<qsizetype>(total, 10), 1); }

// Example: total 25, perPage 10, page 3 gives pages (25+9)/10 = 3, first 20 and count 5; page 4
// gives first 30 and count 0, because qBound stops the negative remainder at 0. perPage is raised
// to 1 so the division never divides by zero.
QJsonObject pagination(qsizetype total, qsizetype perPage, qsizetype currentPage) {
  perPage = qMax<qsizetype>(perPage, 1);
  const qsizetype pages = qMax<qsizetype>((total + perPage - 1) / perPage, 1);
  const qsizetype first = (currentPage - 1) * perPage;
  const qsizetype count = qBound<qsizetype>(0, total - first, perPage);
  return QJsonObject{{QStringLiteral("pagination"),
                      QJsonObject{{QStringLiteral("total"), total},
                                  {QStringLiteral("count"), count},
                                  {QStringLiteral("per_page"), perPage},
                                  {QStringLiteral("current_page"), currentPage},
                                  {QStringLiteral("total_pages"), pages},
                                  {QStringLiteral("links"), QJsonObject()}}}};
}

StoreReply unauthenticated() { return StoreReply::message(401, QStringLiteral("Unauthenticated.")); }

bool isDemo(const StoreRequest &request) { return request.bearerToken() == LocalStore::demoToken(); }

namespace {

// GET /v1/languages?search=status:1 — every fixture language is active.
StoreReply languages(LocalStore &store, const StoreRequest &) {
  const QJsonArray list = store.fixture(QStringLiteral("languages")).toArray();
  return StoreReply::json(QJsonObject{{QStringLiteral("data"), list}, {QStringLiteral("meta"), pagination(list.size())}});
}

// GET /v1/auth/check — the signed-in user of the bearer token, with the
// cart, library and credit that purchases have left.
StoreReply authCheck(LocalStore &store, const StoreRequest &request) {
  // Only the demo account's bearer token is known, so any other token or none is answered 401.
  if (!isDemo(request)) return unauthenticated();
  return StoreReply::data(demoUser(store));
}

// GET /v1/settings/app/version/2 — the latest client version.
StoreReply appVersion(LocalStore &store, const StoreRequest &) {
  return StoreReply::data(QJsonObject{{QStringLiteral("version"), store.appVersion()},
                                      {QStringLiteral("app_link"), store.url(QStringLiteral("/download"))},
                                      {QStringLiteral("force_update"), store.forceUpdate()}});
}

QByteArray generateImage(LocalStore &store, const QString &folder, const QString &name);

// GET /images/<folder>/<name> — the generated PNGs.
StoreReply image(LocalStore &store, const StoreRequest &request) {
  // The bytes are made or found by prepareImage and then read back from the store's cache, so a
  // second request only sends them.
  const QString path = request.params.value(QStringLiteral("folder")) + QLatin1Char('/') +
                       request.params.value(QStringLiteral("name"));
  if (!prepareImage(store, path)) return StoreReply::message(404, QStringLiteral("Not found"));
  return StoreReply::bytes(store.image(path), "image/png");
}

// One row of the shell's route table; install() binds the store into each handler when it
// registers the row.
struct Entry {
  const char *method;
  const char *pattern;
  StoreReply (*handler)(LocalStore &, const StoreRequest &);
};

const Entry kRoutes[] = {
    {"GET", "/v1/languages", languages},
    {"GET", "/v1/auth/check", authCheck},
    {"GET", "/v1/settings/app/version/2", appVersion},
    {"GET", "/images/:folder/:name", image},
};

// A plain book cover: a coloured gradient, a spine band and a medallion.
QByteArray cover(int seed) {
  QImage img(200, 300, QImage::Format_ARGB32_Premultiplied);
  // seed runs from 1 to 997, and the hue steps by 67 degrees per seed modulo 360, so seed 6 gives
  // 402 % 360 = 42.
  const QColor base = QColor::fromHsv((seed * 67) % 360, 140, 190);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 300);
  g.setColorAt(0, base.lighter(130));
  g.setColorAt(1, base.darker(140));
  p.fillRect(img.rect(), g);
  p.fillRect(QRect(170, 0, 30, 300), base.darker(170));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 200));
  p.drawEllipse(QPointF(85, 120), 45, 45);
  p.setBrush(base);
  p.drawEllipse(QPointF(85, 120), 25, 25);
  p.fillRect(QRect(30, 220, 110, 10), QColor(255, 255, 255, 180));
  p.fillRect(QRect(45, 240, 80, 6), QColor(255, 255, 255, 140));
  p.end();
  return png(img);
}

// A made-up three-stripe flag per language code.
QByteArray flag(int seed) {
  QImage img(48, 32, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  // Stripes start at y 0, 10 and 21 (i*32/3) and are 11 pixels tall, so the third ends exactly at
  // the bottom edge and no row is left unpainted.
  for (int i = 0; i < 3; ++i)
    p.fillRect(QRect(0, i * 32 / 3, 48, 32 / 3 + 1), QColor::fromHsv((seed * 53 + i * 120) % 360, 170, 220));
  p.end();
  return png(img);
}

QByteArray avatar() {
  QImage img(96, 96, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(0xF9, 0xF9, 0xF9));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x00, 0x98, 0x83));
  p.drawEllipse(QPointF(48, 36), 20, 20);
  p.drawEllipse(QRectF(16, 62, 64, 60));
  p.end();
  return png(img);
}

// Whether a document of this id has a cover, told without making the
// generated catalogue: a cover asked first must not wait for a thousand
// documents to be made.
bool hasDocument(const LocalStore &store, const QString &id) {
  bool number = false;
  // An id inside the generated range counts at once, so a cover asked for before the catalogue
  // exists does not build it.
  const int n = id.toInt(&number);
  if (number && n >= storecatalogue::firstGeneratedId && n < storecatalogue::firstGeneratedId + storecatalogue::generatedCount)
    return true;
  auto holds = [&id](const QJsonArray &docs) {
    for (const QJsonValue &v : docs) {
      const QJsonValue docId = v.toObject().value(QStringLiteral("id"));
      // Fixture ids may be JSON strings or numbers; both are compared as text.
      if ((docId.isString() ? docId.toString() : QString::number(docId.toInteger())) == id) return true;
    }
    return false;
  };
  if (holds(store.fixture(QStringLiteral("documents")).toArray())) return true;
  // Each documents_*.json resource is read as the fixture named without its ".json" suffix.
  for (const QString &file : QDir(QStringLiteral(":/store")).entryList({QStringLiteral("documents_*.json")}, QDir::Files))
    if (holds(store.fixture(file.chopped(5)).toArray())) return true;
  return false;
}

// Images are drawn on their first request: a store made for one test pays
// for none it does not serve.
QByteArray generateImage(LocalStore &store, const QString &folder, const QString &name) {
  if (!name.endsWith(QStringLiteral(".png"))) return {};
  const QString stem = name.chopped(4);
  if (folder == QStringLiteral("covers")) {
    if (!hasDocument(store, stem)) return {};
    // The hash of the stem, reduced to 1..997, picks the cover's colour.
    return cover(static_cast<int>(qHash(stem) % 997) + 1);
  }
  if (folder == QStringLiteral("flags")) {
    int seed = 0;
    // The seed is the 1-based position of the language in the fixture whose "short" code equals
    // the file stem.
    for (const QJsonValue &lang : store.fixture(QStringLiteral("languages")).toArray()) {
      ++seed;
      if (lang.toObject().value(QStringLiteral("short")).toString() == stem) return flag(seed);
    }
    return {};
  }
  if (folder == QStringLiteral("avatars") && stem == QStringLiteral("demo")) return avatar();
  return {};
}
}  // namespace

bool prepareImage(LocalStore &store, const QString &path) {
  // A cached image is served as it is; only a miss draws anything.
  if (!store.image(path).isEmpty()) return true;
  const qsizetype slash = path.indexOf(QLatin1Char('/'));
  // The path must have exactly one slash, not at its start: "covers/10001.png" passes, "/x.png"
  // and "a/b/c.png" fail.
  if (slash <= 0 || path.indexOf(QLatin1Char('/'), slash + 1) >= 0) return false;
  const QByteArray png = generateImage(store, path.left(slash), path.mid(slash + 1));
  // Nothing is cached for an unknown image, so each later request for it tries again and is again
  // refused.
  if (png.isEmpty()) return false;
  store.setImage(path, png);
  return true;
}

void install(LocalStore &store) {
  for (const Entry &e : kRoutes) {
    auto *handler = e.handler;
    // The lambda keeps a reference to the store, so the store must outlive its routes; the handler
    // pointer is copied into it.
    store.route(e.method, QString::fromLatin1(e.pattern),
                [&store, handler](const StoreRequest &request) { return handler(store, request); });
  }
  // The areas register after the shell's routes, in the order store_routes.h gives.
  installBooks(store);
  installAuth(store);
  installLibrary(store);
  installHome(store);
  installDocument(store);
  installCommerce(store);
  installCatalogue(store);
  installCommunity(store);
  installProfile(store);
  installSearch(store);
  installLookup(store);
}

QByteArray png(const QImage &img) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // If saving fails the array stays empty, which prepareImage treats as no such image.
  img.save(&buffer, "PNG");
  return bytes;
}
}  // namespace storeroutes
