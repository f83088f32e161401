/*
 * Tests NetworkImage, the coroutine image loader, and NetworkImageLabel against a LocalStore test
 * server that is started fresh before each test and destroyed after. The cases cover addresses
 * that are refused before any request, that no authorization or cookie header reaches image
 * requests, and the byte, pixel and time caps. They also cover which formats decode, one download
 * shared by concurrent askers, the byte-bounded decoded and encoded caches, the label's fallback
 * and latest-address handling, and replies that arrive after the loader is gone. A 10 by 12
 * fallback file is written once, so a result of that size shows the fallback was used.
 */
#include "common/test_registry.h"
#include "core/api_client.h"
#include "core/assets.h"
#include "core/network_image.h"
#include "local_store.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// Encodes img into an in-memory buffer in the named format. If no writer exists for the format,
// save fails and the bytes stay empty, which the non-empty check in
// takesCoverSizedRasterImagesOnly catches.
QByteArray encoded(const QImage &img, const char *format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, format);
  return bytes;
}

// A solid PNG of the given size, used where only its dimensions matter. pngOf({300, 300}) has
// 90000 pixels, over the 40000-pixel cap in failuresAndCaps, while pngOf({4, 4}) stays under it.
QByteArray pngOf(QSize size) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes;
}
}  // namespace

class TestNetworkImage : public QObject {
  Q_OBJECT
private:
  // Recreated in init and reset in cleanup, so routes, holds, delays and the request log never
  // carry over from one test to the next.
  std::unique_ptr<LocalStore> store_;
  QTemporaryDir dir_;
  QString fallback_;

  // The absolute store address of a cover; cover("101") is the store's URL for
  // /images/covers/101.png.
  QString cover(const QString &id) const { return store_->url("/images/covers/" + id + ".png"); }

private Q_SLOTS:
  // The fallback stays in the temporary directory for the whole class. Its 10 by 12 size differs
  // from the pictures these tests compare against, so a size check tells it apart.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    fallback_ = dir_.filePath("fallback.png");
    QImage fb(10, 12, QImage::Format_ARGB32);
    fb.fill(Qt::red);
    QVERIFY(fb.save(fallback_));
  }
  void init() {
    store_ = std::make_unique<LocalStore>();
    QVERIFY2(store_->listen(), qPrintable(store_->error()));
  }
  void cleanup() { store_.reset(); }

  // Each address must be refused before any request is made. The rows cover other schemes, a
  // relative path, an empty string, an http address with no host, and an address with user
  // credentials even though it points at the store's own host.
  void refusesAddressesOtherThanWeb_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("ftp") << "ftp://127.0.0.1/x.png";
    QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=";
    QTest::newRow("resource") << "qrc:/store/user.json";
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("relative") << "/images/covers/101.png";
    QTest::newRow("empty") << QString();
    QTest::newRow("no host") << "http:///x.png";
    QTest::newRow("credentials") << "http://user:pw@127.0.0.1/images/covers/101.png";
  }
  void refusesAddressesOtherThanWeb() {
    QFETCH(QString, address);
    NetworkImage loader;
    const ImageResult r = QCoro::waitFor(loader.loadOr(address, fallback_));
    // loadOr must mark the result refused with an error text and still return the fallback, and an
    // empty request log shows nothing was sent.
    QVERIFY(r.refused);
    QVERIFY(!r.error.isEmpty());
    QCOMPARE(r.image.size(), QSize(10, 12));  // the fallback
    QVERIFY(store_->requests().isEmpty());
  }

  // A redirect that stays within the store must load; a redirect to a file address must make the
  // load fail.
  void neverSendsAuthorization_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("loads");
    QTest::newRow("direct") << "/images/covers/101.png" << true;
    QTest::newRow("redirected within the store") << "/moved" << true;
    QTest::newRow("redirected to a file") << "/to-file" << false;
  }
  void neverSendsAuthorization() {
    QFETCH(QString, path);
    QFETCH(bool, loads);
    // Both redirect routes are registered for every row; only the row's path decides which one is
    // followed.
    store_->route("GET", "/moved", [this](const StoreRequest &) { return StoreReply::redirect(cover("102")); });
    store_->route("GET", "/to-file", [](const StoreRequest &) { return StoreReply::redirect("file:///etc/passwd"); });
    // An authenticated call first, on the same network manager.
    ApiClientOptions o;
    o.baseUrl = store_->baseUrl();
    // Made on the same network manager before the image load, so any credential or cookie state it
    // leaves would show up on the image requests checked below.
    QCoro::waitFor(ApiClient(o).send(ApiRequest::get("/v1/auth/check").withToken(LocalStore::demoToken())));
    NetworkImage loader;
    const ImageResult r = QCoro::waitFor(loader.load(store_->url(path)));
    QVERIFY2(r.ok() == loads, qPrintable(r.error));
    for (const StoreRequest &seen : store_->requests()) {
      // Only the /v1/ API call may carry them; every other request, including the second request
      // after a redirect, must lack both headers.
      if (seen.path.startsWith("/v1/")) continue;
      QVERIFY(!seen.hasHeader("authorization"));
      QVERIFY(!seen.hasHeader("cookie"));
    }
  }

  // Each row pairs a route under /img/ with a fragment that the error text must contain.
  void failuresAndCaps_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("body over the byte cap") << "big" << "larger than";
    QTest::newRow("picture over the pixel cap") << "wide" << "pixels";
    QTest::newRow("not an image") << "text" << "not an image";
    QTest::newRow("missing") << "missing" << "HTTP 404";
    QTest::newRow("slower than the time cap") << "slow" << "timed out";
    QTest::newRow("dropped connection") << "drop" << "failed";
  }
  void failuresAndCaps() {
    QFETCH(QString, kind);
    QFETCH(QString, errorPart);
    // 64 KiB of random bytes, four times the 16 KiB byte cap set below, so the body goes past the
    // size limit.
    QByteArray noise(64 * 1024, '\0');
    for (char &c : noise) c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    store_->route("GET", "/img/big", [noise](const StoreRequest &) { return StoreReply::bytes(noise, "image/png"); });
    store_->route("GET", "/img/wide", [](const StoreRequest &) { return StoreReply::bytes(pngOf({300, 300}), "image/png"); });
    // Five bytes of text declared as image/png; the declared content type alone must not make it
    // decode.
    store_->route("GET", "/img/text", [](const StoreRequest &) { return StoreReply::bytes("hello", "image/png"); });
    store_->route("GET", "/img/slow", [](const StoreRequest &) { return StoreReply::bytes(pngOf({4, 4}), "image/png"); });
    store_->route("GET", "/img/drop", [](const StoreRequest &) { return StoreReply::bytes(pngOf({4, 4}), "image/png"); });
    // The 1500 ms delay is five times the 300 ms timeout set below.
    store_->delay("GET", "/img/slow", 1500);
    store_->drop("GET", "/img/drop");
    NetworkImageOptions o;
    o.maxBytes = 16 * 1024;
    // 40000 pixels: the 300 by 300 picture, at 90000, exceeds it, and the 4 by 4 pictures do not.
    o.maxPixels = 200 * 200;
    o.timeoutMs = 300;
    NetworkImage loader(o);
    const ImageResult r = QCoro::waitFor(loader.loadOr(store_->url("/img/" + kind), fallback_));
    // Each failure must be a plain error rather than a refusal, return the fallback, stay out of
    // the cache and leave nothing counted as in flight.
    QVERIFY(!r.ok());
    QVERIFY(!r.refused);
    QVERIFY2(r.error.contains(errorPart), qPrintable(r.error));
    QCOMPARE(r.image.size(), QSize(10, 12));
    QVERIFY(!loader.isCached(store_->url("/img/" + kind)));
    QCOMPARE(loader.inFlight(), 0);
  }

  // Only raster formats load, and only at sizes that fit covers.
  void takesCoverSizedRasterImagesOnly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("errorPart");  // empty: loads
    QTest::addColumn<QSize>("size");
    // An SVG that refers to a local file through xlink. It must be turned away whether its content
    // type says SVG or PNG, so the decision follows the bytes, not the header.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
                           R"( width="40" height="40"><image xlink:href="file:///etc/hostname" width="40" height="40"/>)"
                           R"(<rect width="40" height="40" fill="teal"/></svg>)";
    QTest::newRow("SVG") << svg << QByteArray("image/svg+xml") << "raster" << QSize();
    QTest::newRow("SVG sent as PNG") << svg << QByteArray("image/png") << "raster" << QSize();
    // A one-colour 5000 x 5000 picture packs into a few kilobytes.
    QImage huge(5000, 5000, QImage::Format_Mono);
    huge.fill(0);
    const QByteArray hugePng = encoded(huge, "PNG");
    // The PNG file is small, but its 5000 by 5000 picture has 25,000,000 pixels, so the size check
    // cannot rest on byte count.
    QTest::newRow("small file, huge picture") << hugePng << QByteArray("image/png") << "too large" << QSize();
    QImage wide(4100, 10, QImage::Format_Mono);
    wide.fill(1);
    // 4100 by 10 is only 41000 pixels, far fewer than the 1200 by 1200 pictures that load with
    // default options in manyDecodesAtOnce, so this rejection comes from the width.
    QTest::newRow("wider than any cover") << encoded(wide, "PNG") << QByteArray("image/png") << "too large" << QSize();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QSize size(40, 30);
    QTest::newRow("PNG") << encoded(picture, "PNG") << QByteArray("image/png") << QString() << size;
    QTest::newRow("JPEG") << encoded(picture, "JPEG") << QByteArray("image/jpeg") << QString() << size;
    QTest::newRow("WebP") << encoded(picture, "WEBP") << QByteArray("image/webp") << QString() << size;
    // Qt writes no GIF; the smallest one there is, one pixel.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                         "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;", 43);
    QTest::newRow("GIF") << gif << QByteArray("image/gif") << QString() << QSize(1, 1);
  }
  void takesCoverSizedRasterImagesOnly() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, errorPart);
    QFETCH(QSize, size);
    // Fails early if an encoder wrote nothing, rather than testing an empty reply.
    QVERIFY(!bytes.isEmpty());
    store_->route("GET", "/img/x", [bytes, contentType](const StoreRequest &) { return StoreReply::bytes(bytes, contentType); });
    NetworkImage loader;
    const ImageResult r = QCoro::waitFor(loader.load(store_->url("/img/x")));
    // An empty errorPart marks a row that must load at exactly the stated size. Every other row
    // must fail with a null image and the fragment in its error.
    if (errorPart.isEmpty()) {
      QVERIFY2(r.ok(), qPrintable(r.error));
      QCOMPARE(r.image.size(), size);
      return;
    }
    QVERIFY(!r.ok());
    QVERIFY(r.image.isNull());
    QVERIFY2(r.error.contains(errorPart), qPrintable(r.error));
  }

  // Many images decoding at once all arrive, within the shared budget.
  void manyDecodesAtOnce() {
    // Each decoded picture takes 1200 × 1200 × 4 = 5,760,000 bytes, about 230 MB for all 40.
    QImage picture(1200, 1200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QByteArray png = encoded(picture, "PNG");
    // Each of the 40 numbered addresses is a separate download of the same PNG.
    store_->route("GET", "/img/:n", [png](const StoreRequest &) { return StoreReply::bytes(png, "image/png"); });
    NetworkImage loader;
    std::vector<QCoro::Task<ImageResult>> tasks;
    // All tasks start before any is awaited, so their downloads and decodes overlap.
    for (int i = 0; i < 40; ++i) tasks.push_back(loader.load(store_->url(QStringLiteral("/img/%1").arg(i))));
    for (auto &t : tasks) {
      const ImageResult r = QCoro::waitFor(std::move(t));
      QVERIFY2(r.ok(), qPrintable(r.error));
      QCOMPARE(r.image.size(), QSize(1200, 1200));
    }
  }

  void oneDownloadForManyAskers() {
    // Holding the cover route keeps the first request pending, so the second load call arrives
    // while the first download is in flight.
    store_->hold("GET", "/images/covers/:name");
    NetworkImage loader;
    auto first = loader.load(cover("101"));
    auto second = loader.load(cover("101"));
    // Waits until one request is held, then gives a possible second request 100 ms to appear. The
    // count must stay at 1 and the loader must report a single download in flight.
    QTRY_COMPARE(store_->heldCount(), 1);
    QTest::qWait(100);
    QCOMPARE(store_->count("GET", "/images/covers/101.png"), 1);
    QCOMPARE(loader.inFlight(), 1);
    store_->releaseHeld();
    const ImageResult a = QCoro::waitFor(first);
    const ImageResult b = QCoro::waitFor(second);
    QVERIFY(a.ok());
    QVERIFY(b.ok());
    QCOMPARE(a.image, b.image);
    QCOMPARE(loader.inFlight(), 0);
    // Later askers are served from the cache.
    auto third = loader.load(cover("101"));
    // A cached image makes load return a task that has already finished, with no new request.
    QVERIFY(third.isReady());
    QVERIFY(QCoro::waitFor(third).ok());
    QCOMPARE(store_->count("GET", "/images/covers/101.png"), 1);
  }

  void cacheIsBoundedInBytes() {
    // One decoded 200 by 300 cover at 4 bytes per pixel is 240000 bytes.
    const qint64 coverBytes = 200 * 300 * 4;
    NetworkImageOptions o;
    // 600000 bytes, so loading a third cover pushes out the one loaded longest ago.
    o.cacheBytes = coverBytes * 5 / 2;  // room for two covers
    o.encodedCacheBytes = 0;            // nothing to decode again from
    NetworkImage loader(o);
    for (const char *id : {"101", "102", "103"}) QVERIFY(QCoro::waitFor(loader.load(cover(id))).ok());
    QVERIFY(loader.cachedBytes() <= o.cacheBytes);
    QVERIFY(!loader.isCached(cover("101")));  // the oldest gave way
    QVERIFY(loader.isCached(cover("103")));
    QVERIFY(QCoro::waitFor(loader.load(cover("103"))).ok());
    QCOMPARE(store_->count("GET", "/images/covers/103.png"), 1);
    QVERIFY(QCoro::waitFor(loader.load(cover("101"))).ok());
    // 101 had left the decoded cache, and no encoded copy was kept, so loading it again is a
    // second download.
    QCOMPARE(store_->count("GET", "/images/covers/101.png"), 2);

    // With the downloaded bytes kept, an image that left the decoded cache
    // is decoded again without a download.
    NetworkImageOptions keeping = o;
    // 1 MiB holds the downloaded bytes of all three covers, so an evicted cover can be decoded
    // again from them.
    keeping.encodedCacheBytes = 1024 * 1024;
    NetworkImage again(keeping);
    // before counts the first loader's downloads; the second loader downloads 101 once, and
    // reloading it after eviction adds none, hence before + 1.
    const int before = store_->count("GET", "/images/covers/101.png");
    for (const char *id : {"101", "102", "103"}) QVERIFY(QCoro::waitFor(again.load(cover(id))).ok());
    QVERIFY(!again.isCached(cover("101")));
    QVERIFY(QCoro::waitFor(again.load(cover("101"))).ok());
    QCOMPARE(store_->count("GET", "/images/covers/101.png"), before + 1);

    // An image larger than the whole cache is shown but not kept.
    NetworkImageOptions tiny;
    // 120000 bytes, half of one cover, so the cover is returned but cachedBytes stays 0.
    tiny.cacheBytes = coverBytes / 2;
    NetworkImage small(tiny);
    QVERIFY(QCoro::waitFor(small.load(cover("104"))).ok());
    QCOMPARE(small.cachedBytes(), 0);
  }

  // Relative paths become store addresses. The 0 by 0 row has no fallback, so nothing is shown,
  // yet showsFallback is still expected to be true.
  void labelShowsTheImageOrTheFallback_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<bool>("isFallback");
    QTest::newRow("loaded") << "/images/covers/101.png" << "fb" << QSize(200, 300) << false;
    QTest::newRow("refused address") << "file:///etc/hosts" << "fb" << QSize(10, 12) << true;
    QTest::newRow("failed download") << "/images/covers/999.png" << "fb" << QSize(10, 12) << true;
    QTest::newRow("failed without a fallback") << "/images/covers/999.png" << QString() << QSize(0, 0) << true;
  }
  void labelShowsTheImageOrTheFallback() {
    QFETCH(QString, address);
    QFETCH(QString, fallback);
    QFETCH(QSize, shown);
    QFETCH(bool, isFallback);
    NetworkImage loader;
    NetworkImageLabel label(nullptr, &loader);
    const QString full = address.startsWith('/') ? store_->url(address) : address;
    // The fallback column only decides whether the class's fallback file is passed; its text is
    // never used as a path.
    label.setSource(full, fallback.isEmpty() ? QString() : fallback_);
    // Spins the event loop until an image is shown or an error is recorded.
    QTRY_VERIFY(!label.shownImage().isNull() || !label.lastError().isEmpty());
    QCOMPARE(label.shownImage().size(), shown);
    QCOMPARE(label.showsFallback(), isFallback);
    // The label's pixmap must match the image in size, including 0 by 0 when nothing is shown.
    QCOMPARE(label.pixmap().size(), shown);
  }

  // Read by the name's format first; a name that does not say what the file
  // holds, or a format only a plug-in reads, still gives the picture.
  void bundledPicturesByTheirName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    const QImage png = QImage::fromData(pngOf(QSize(7, 5)));
    // The same 7 by 5 picture is saved as PNG under a .jpg name and as JPEG under a .jpg name.
    QVERIFY(png.save(dir_.filePath("png-named.jpg"), "PNG"));
    QVERIFY(png.save(dir_.filePath("jpeg.jpg"), "JPG"));
    // The expected size is whatever QImage itself reads from the bundled path, so the row checks
    // that readImage agrees with Qt's reader.
    QTest::newRow("bundled png") << QString::fromLatin1(assets::mainIcon) << QImage(QString::fromLatin1(assets::mainIcon)).size();
    QTest::newRow("jpeg, a plug-in's") << dir_.filePath("jpeg.jpg") << QSize(7, 5);
    QTest::newRow("png named jpg") << dir_.filePath("png-named.jpg") << QSize(7, 5);
    QTest::newRow("missing") << dir_.filePath("none.png") << QSize(0, 0);
  }
  void bundledPicturesByTheirName() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    // A zero size is allowed only for a path that does not exist, so a failed write above cannot
    // pass as the missing row.
    QVERIFY(!size.isEmpty() || !QFileInfo::exists(path));
    QCOMPARE(assets::readImage(path).size(), size);
  }

  void labelShowsOnlyTheLatestAddress() {
    // The cover stays held while the flag, whose route is not held, loads. Once the cover is
    // released and 200 ms pass, the label must still show the 48 by 32 flag, so the late cover
    // reply is discarded.
    store_->hold("GET", "/images/covers/:name");
    NetworkImage loader;
    NetworkImageLabel label(nullptr, &loader);
    label.setSource(cover("101"), fallback_);
    QTRY_COMPARE(store_->heldCount(), 1);
    label.setSource(store_->url("/images/flags/fa.png"), fallback_);
    QTRY_COMPARE(label.shownImage().size(), QSize(48, 32));
    store_->releaseHeld();
    QTest::qWait(200);
    QCOMPARE(label.shownImage().size(), QSize(48, 32));
  }

  void lateRepliesTouchNothingDestroyed() {
    // The label and a separate load each leave one held cover request. Both the label and the
    // loader are destroyed before release, and nothing may reach the deleted objects.
    store_->hold("GET", "/images/covers/:name");
    auto loader = std::make_unique<NetworkImage>();
    auto *label = new NetworkImageLabel(nullptr, loader.get());
    label->setSource(cover("101"), fallback_);
    auto task = loader->load(cover("102"));
    QTRY_COMPARE(store_->heldCount(), 2);
    delete label;
    loader.reset();
    store_->releaseHeld();
    // The loader is gone; its download still finishes for the caller that waits.
    QVERIFY(QCoro::waitFor(task).ok());
    // Gives any remaining reply handling time to run after the objects are gone.
    QTest::qWait(100);
  }
};

LORVENDA_TEST(TestNetworkImage)
#include "test_network_image.moc"
