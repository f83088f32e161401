// Covers of downloaded books: fetched once, stored by book key, shown from
// the file.
#include "common/test_registry.h"
#include "library/book_env.h"

#include "services/book_image_service.h"

#include <QFile>
#include <QTest>

using booktest::Environment;

// Tests cover downloads and the cover view against the local store that env_ provides, which
// serves the images and counts requests.
class TestBookImageService : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { QVERIFY(env_.ok()); }
  // Resets the environment before every slot, so request counts and stored covers start fresh for
  // each test.
  void init() { env_.reset(); }

  void fetchedOnceAndShownFromTheFile() {
    const QString image = env_.store().url(QStringLiteral("/images/covers/2001.png"));
    // Both downloads start before either one is awaited. The store still sees a single GET, both
    // results give the same path, and the file is saved as images/2001.jpg even though the address
    // ends in .png.
    QCoro::Task<CoverDownload> first = BookImageService::downloadImage(QStringLiteral("2001"), image);
    QCoro::Task<CoverDownload> second = BookImageService::downloadImage(QStringLiteral("2001"), image);
    const CoverDownload a = booktest::await(std::move(first));
    const CoverDownload b = booktest::await(std::move(second));
    QVERIFY2(a.ok(), qPrintable(a.error));
    QCOMPARE(b.path, a.path);
    QCOMPARE(a.path, Environment::dataFile(QStringLiteral("images/2001.jpg")));
    QCOMPARE(env_.store().count("GET", QStringLiteral("/images/covers/2001.png")), 1);
    QFile stored(a.path);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), env_.store().image(QStringLiteral("covers/2001.png")));

    env_.store().clearRequests();
    // The view for a stored cover starts in Loading and reaches Image by reading the file, with no
    // new request to the store.
    std::unique_ptr<QWidget> view(BookImageService::getImageWidget(QStringLiteral("2001")));
    auto *cover = qobject_cast<BookCoverView *>(view.get());
    QVERIFY(cover);
    QCOMPARE(cover->state(), BookCoverView::State::Loading);
    QTRY_COMPARE(cover->state(), BookCoverView::State::Image);
    QCOMPARE(cover->image().size(), QSize(200, 300));
    QCOMPARE(env_.store().requests().size(), 0);
  }

  // With no file the view ends Broken; with bytes that are no image it ends Unsupported.
  void coversThatCanNotBeShown_data() {
    QTest::addColumn<QByteArray>("file");  // empty: no file
    QTest::addColumn<int>("state");
    QTest::newRow("no cover") << QByteArray() << int(BookCoverView::State::Broken);
    QTest::newRow("a file that is no image") << QByteArray("<html>not found</html>")
                                             << int(BookCoverView::State::Unsupported);
  }
  void coversThatCanNotBeShown() {
    QFETCH(QByteArray, file);
    QFETCH(int, state);
    if (!file.isEmpty()) {
      // The cover is written under the name the service uses for key 2002.
      QFile f(BookImageService::getSavePath_(QStringLiteral("2002.jpg")));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(file);
    }
    std::unique_ptr<QWidget> view(BookImageService::getImageWidget(QStringLiteral("2002")));
    auto *cover = qobject_cast<BookCoverView *>(view.get());
    QTRY_COMPARE(int(cover->state()), state);
  }

  // Each failure returns an error and leaves the images folder empty. The empty expected text in
  // the second case matches any error message, so only the failure itself is checked there.
  void failedFetchesStoreNothing_data() {
    QTest::addColumn<QString>("bookKey");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("error");
    QTest::newRow("not found") << "2001" << "/images/covers/none.png" << "Failed to download image: 404";
    QTest::newRow("no http address") << "2001" << "file:///etc/passwd" << "";
    QTest::newRow("book key that is no number") << "../2001" << "/images/covers/2001.png" << "not a number";
  }
  void failedFetchesStoreNothing() {
    QFETCH(QString, bookKey);
    QFETCH(QString, address);
    QFETCH(QString, error);
    const QString url = address.startsWith('/') ? env_.store().url(address) : address;
    const CoverDownload r = booktest::await(BookImageService::downloadImage(bookKey, url));
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    QVERIFY(QDir(Environment::dataFile(QStringLiteral("images"))).entryList(QDir::Files).isEmpty());
  }

private:
  Environment env_;
};

LORVENDA_TEST(TestBookImageService)
#include "test_book_image_service.moc"
