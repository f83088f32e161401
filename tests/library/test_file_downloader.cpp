// The download-or-open button against the local test store.
#include "common/test_registry.h"
#include "library/book_env.h"

#include "book_generator.h"
#include "core/localization.h"
#include "core/settings.h"
#include "core/injector.h"
#include "core/router_view.h"
#include "routing/app_module.h"
#include "services/auth_session.h"
#include "utils/viewer_arguments.h"
#include "widgets/file_downloader.h"
#include "widgets/progress_circle.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using booktest::Environment;

namespace {
// A server that starts a reply of 100,000 bytes and hangs up after 1,000.
class CutOffServer : public QTcpServer {
public:
  // Each accepted connection waits for its request headers, then promises a 100,000-byte body,
  // sends 1,000 bytes and hangs up, so the client sees a transfer that ends early.
  CutOffServer() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *s = nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [s] {
          // Data may arrive in several readyRead chunks. The reply starts only once a chunk holds
          // the blank line that ends the headers.
          if (!s->readAll().contains("\r\n\r\n")) return;
          s->write("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 100000\r\n\r\n");
          s->write(QByteArray(1000, 'P'));
          s->flush();
          s->disconnectFromHost();
        });
        // Each socket deletes itself when its connection closes.
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
};

// Lists only files a download could leave, leaving out the database files and preferences.json, so
// an empty list means no archive was kept.
QStringList dataFiles() {
  QStringList files = QDir(Environment::dataDir()).entryList(QDir::Files);
  files.removeAll(QStringLiteral("lorvenda.db"));
  files.removeAll(QStringLiteral("lorvenda.db-wal"));
  files.removeAll(QStringLiteral("lorvenda.db-shm"));
  files.removeAll(QStringLiteral("preferences.json"));
  return files;
}
}  // namespace

// Each case builds at most one downloader through make or directly. downloader_ is a QPointer, so
// it reads null once the widget is deleted.
class TestFileDownloader : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { QVERIFY(env_.ok()); }
  void init() { env_.reset(); }
  // Deleting through the QPointer is harmless when a case already deleted the downloader, because
  // the pointer is then null.
  void cleanup() { delete downloader_; }

  // Each row gives a book id, the reader route it must reach, the argument key that carries the
  // extracted file, and that file's fixed name.
  void downloadsOpensAndPushes_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("fileKey");
    QTest::addColumn<QString>("extracted");
    // Text books hand their file over as textFilePath; pdf and epub books use filePath.
    QTest::newRow("text book") << "2001" << "/txtViewer" << "textFilePath" << "temp_file.txt";
    QTest::newRow("pdf book") << "2002" << "/pdfViewer" << "filePath" << "temp_file.pdf";
    QTest::newRow("epub book") << "2003" << "/epubViewer" << "filePath" << "temp_file.epub";
  }
  // A tap on the read button of a bought book ends in the application's own
  // reader route, past its guard, with the reader's arguments.
  void downloadsOpensAndPushes() {
    QFETCH(QString, id);
    QFETCH(QString, route);
    QFETCH(QString, fileKey);
    QFETCH(QString, extracted);
    // The factories record which reader screen was built and with what arguments, and return a
    // bare widget in place of the reader.
    QString screen;
    ReaderArgs built;
    auto reader = [&](const char *name) {
      return [&screen, &built, name](const ReaderArgs &a) {
        screen = QString::fromLatin1(name);
        built = a;
        return new QWidget;
      };
    };
    ScreenFactories factories;
    factories.mainView = [] { return new QWidget; };
    factories.txtViewer = reader("TextViewerScreen");
    factories.pdfViewer = reader("PDFViewer2Page");
    factories.epubViewer = reader("EpubViewerScreen");
    // Binds and routes come from the application's own module, so the push goes through the real
    // route table and its guard.
    Injector injector;
    const AppModule module(factories);
    module.binds(injector);
    Router router;
    router.setRoutes(module.routes());
    // The router view is shown so the pushed screens are actually built.
    RouterView view(&router);
    view.resize(800, 600);
    view.show();
    // Starts at the root route with the history cleared.
    QVERIFY(booktest::await(router.pushAndRemoveAll(QStringLiteral("/"))));

    // Keeps the store's document so the reader's data argument can be compared with it.
    const QVariantMap doc = make(id, false);
    QTest::mouseClick(button(), Qt::LeftButton);
    // Allows up to 20 seconds for the download, extraction and route push.
    QVERIFY(booktest::waitUntil([&] { return router.currentPath() == route; }, 20000));
    QTRY_VERIFY(!screen.isEmpty());

    const QList<StoreRequest> requests = env_.store().requestsTo("GET", QStringLiteral("/v2/documents/:id/download"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().path, QStringLiteral("/v2/documents/") + id + QStringLiteral("/download"));
    QCOMPARE(requests.first().header("authorization"), "Bearer " + LocalStore::demoToken().toUtf8());
    // Unlike the favourites and progress requests, the download sends no Accept header.
    QVERIFY(!requests.first().hasHeader("accept"));
    // Only the archive named after the id, for example "2001.zip", stays in the data folder.
    QCOMPARE(dataFiles(), QStringList({id + QStringLiteral(".zip")}));

    // The archive is extracted to a fixed temporary name chosen by file type.
    const QString file = QDir(settings::tempDir()).filePath(extracted);
    const ViewerArguments args = ViewerArguments::fromMap(router.current()->args);
    QCOMPARE(args.bookId, id);
    // fileKey picks which argument must hold the extracted file's path.
    QCOMPARE(fileKey == QLatin1String("textFilePath") ? args.textFilePath : args.filePath, file);
    QCOMPARE(args.data, doc);
    QCOMPARE(built.bookId, id);
    QCOMPARE(built.data, doc);
    // Only the pdf and epub readers are checked for the file path in the built arguments.
    if (fileKey == QLatin1String("filePath")) QCOMPARE(built.filePath, file);
    QVERIFY(booktest::await(env_.db().bookExist(id)).value());
    QVERIFY(env_.sawNotice(loc::t("downloaded_successfully")));
    // Waits for the downloading flag to clear before deleting the widget, so the deletion does not
    // cut the download's end short.
    QTRY_VERIFY(!downloader_->isDownloading());
    delete downloader_;
  }

  // A sample of book 2004 is stored as "2004.zip000000" and opened under the book id "2004000000".
  // It cannot collide with the full book's "2004.zip" or "2004".
  void samplesKeepTheirOwnFile() {
    make(QStringLiteral("2004"), true);
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(booktest::waitUntil([this] { return !env_.pushes().isEmpty(); }, 20000));
    QCOMPARE(env_.store().count("GET", QStringLiteral("/v2/documents/2004/download/sample/zip")), 1);
    QCOMPARE(dataFiles(), QStringList({"2004.zip000000"}));
    const auto push = env_.pushes().constFirst();
    QCOMPARE(push.path, QStringLiteral("/txtViewer/sample"));
    QCOMPARE(push.args.value("bookId").toString(), QStringLiteral("2004000000"));
    // The pages recorded as available for the sample's id are 5 through 16.
    QCOMPARE(booktest::await(env_.db().getAvailablePages(QStringLiteral("2004000000"))),
             QList<int>({5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  }

  // Each row gives the document id, the sample flag and stripZeros, and the file name and URL
  // ending that result.
  void names_data() {
    QTest::addColumn<QString>("documentId");
    QTest::addColumn<bool>("sample");
    QTest::addColumn<bool>("stripZeros");
    QTest::addColumn<QString>("trueName");
    QTest::addColumn<QString>("urlEnd");
    QTest::newRow("book") << "123" << false << false << "123.zip" << "/v2/documents/123/download";
    QTest::newRow("sample") << "123" << true << false << "123.zip000000" << "/v2/documents/123/download/sample/zip";
    // With stripZeros, "00123" loses its leading zeros in both the file name and the URL.
    QTest::newRow("sample from the document page, id with 00") << "00123" << true << true << "123.zip000000"
                                                               << "/v2/documents/123/download/sample/zip";
    // Without stripZeros, "00123" is kept as is in the name and the URL.
    QTest::newRow("sample from the library, id with 00") << "00123" << true << false << "00123.zip000000"
                                                         << "/v2/documents/00123/download/sample/zip";
    QTest::newRow("book from the document page, id with 00") << "00123" << false << true << "123.zip"
                                                             << "/v2/documents/123/download";
  }
  void names() {
    QFETCH(QString, documentId);
    QFETCH(bool, sample);
    QFETCH(bool, stripZeros);
    QFETCH(QString, trueName);
    QFETCH(QString, urlEnd);
    const QVariantMap doc{{"id", documentId}, {"web_id", "123-x"}, {"file_type", 1}};
    // Only the computed names are checked here, so no parent window is given and nothing is shown.
    downloader_ = DynamicFileDownloader::forDocument(doc, sample, new QPushButton, stripZeros);
    QCOMPARE(downloader_->trueName(), trueName);
    QCOMPARE(downloader_->url(), env_.store().baseUrl() + urlEnd);
    // id() is "123" in every row, even where the name and URL keep "00123".
    QCOMPARE(downloader_->id(), QStringLiteral("123"));
  }

  // A tap during a download must not start a second request, whether it comes from the button, a
  // direct call, or another downloader for the same book.
  void secondTapWhileDownloadingDoesNothing() {
    make(QStringLiteral("2002"), false);
    // Holds the download request at the store, so the download stays in progress.
    env_.store().hold("GET", QStringLiteral("/v2/documents/:id/download"));
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(booktest::waitUntil([this] { return env_.store().heldCount() == 1; }));
    QVERIFY(downloader_->isDownloading());
    auto *circle = downloader_->findChild<ProgressCircle *>(QStringLiteral("downloadProgress"));
    QVERIFY(circle && circle->isVisible());
    // The progress circle sits 20 px from the left and 45 px above the bottom edge, and is 25 px
    // square.
    QCOMPARE(circle->geometry(), QRect(20, downloader_->height() - 45, 25, 25));
    QTest::mouseClick(button(), Qt::LeftButton);
    // Calls the slot directly, not only through a click.
    downloader_->downloadOrOpenFile();
    // Gives any stray second request time to reach the store before counting.
    QTest::qWait(100);
    QCOMPARE(env_.store().count("GET", QStringLiteral("/v2/documents/:id/download")), 1);

    // The same book in another place (the study strip beside the grid)
    // waits for that download: one request, one book opened, no failure.
    const QVariantMap doc = env_.store().document(QStringLiteral("2002")).toVariantMap();
    // A second downloader for the same document, owned by the unique_ptr, with its own button and
    // the environment window as parent.
    std::unique_ptr<DynamicFileDownloader> other(DynamicFileDownloader::forDocument(
        doc, false, new QPushButton(QStringLiteral("read")), false, &env_.window()));
    other->show();
    // child() returns the wrapped widget, which here is the button.
    QTest::mouseClick(qobject_cast<QPushButton *>(other->child()), Qt::LeftButton);
    // The second downloader reports downloading while the first one's request is still held.
    QTRY_VERIFY(other->isDownloading());
    QTest::qWait(100);
    QCOMPARE(env_.store().count("GET", QStringLiteral("/v2/documents/:id/download")), 1);

    // After release, the single download serves both downloaders: one push, one request, and the
    // circle hidden.
    env_.store().releaseHeld();
    QVERIFY(booktest::waitUntil([this] { return !env_.pushes().isEmpty(); }, 20000));
    QTRY_VERIFY(!circle->isVisible());
    QTRY_VERIFY(!other->isDownloading());
    QTest::qWait(100);
    QCOMPARE(env_.pushes().size(), 1);
    QCOMPARE(env_.store().count("GET", QStringLiteral("/v2/documents/:id/download")), 1);
    // The second downloader's wait must end without the general error notice.
    QVERIFY(!env_.sawNotice(loc::t("an_error_occurred")));
  }

  // A download that ends after a sign-out keeps nothing of that account: no
  // archive in the data folder, no book opened, no notice.
  void downloadEndingAfterSignOutKeepsNothing() {
    make(QStringLiteral("2002"), false);
    // Holds the download, so the sign-out falls while the transfer is still in flight.
    env_.store().hold("GET", QStringLiteral("/v2/documents/:id/download"));
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(booktest::waitUntil([this] { return env_.store().heldCount() == 1; }));
    AuthSession::end();
    // Counts the notices already shown, so only those after the release are checked.
    const int noticesBefore = int(env_.noticeTexts().size());
    env_.store().releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(!downloader_->isDownloading(), 20000);
    QTest::qWait(100);
    QCOMPARE(dataFiles(), QStringList());
    QVERIFY(env_.pushes().isEmpty());
    // mid keeps only the notices shown after the release; none of them may be the general error.
    QCOMPARE(env_.noticeTexts().mid(noticesBefore).filter(loc::t("an_error_occurred")), QStringList());
  }

  void storedArchiveOpensWithoutRequest() {
    make(QStringLiteral("2003"), false);
    // Writes a generated epub archive where a finished download would be stored, so the tap finds
    // the book without fetching it.
    QFile stored(Environment::dataFile(QStringLiteral("2003.zip")));
    QVERIFY(stored.open(QIODevice::WriteOnly));
    stored.write(bookgen::epubArchive({}));
    stored.close();
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(booktest::waitUntil([this] { return !env_.pushes().isEmpty(); }));
    // The stored archive is opened directly, with no download request.
    QCOMPARE(env_.store().count("GET", QStringLiteral("/v2/documents/:id/download")), 0);
    QCOMPARE(env_.pushes().constFirst().path, QStringLiteral("/epubViewer"));
    QVERIFY(env_.sawNotice(loc::t("opening_downloaded_file")));
  }

  void missingToken() {
    // signIn(false) sets up the case in which a tap must end with the missing-token notice and no
    // download.
    env_.signIn(false);
    make(QStringLiteral("2002"), false);
    // The spy is attached before the tap, so the tapHandled emission is counted.
    QSignalSpy handled(downloader_, &DynamicFileDownloader::tapHandled);
    QTest::mouseClick(button(), Qt::LeftButton);
    QTRY_COMPARE(handled.count(), 1);
    QVERIFY(booktest::waitUntil([this] { return env_.sawNotice(QStringLiteral("توکن احراز هویت یافت نشد!")); }));
    // An earlier case's cover may still arrive; only the archive matters.
    QCOMPARE(env_.store().count("GET", QStringLiteral("/v2/documents/:id/download")), 0);
    QVERIFY(dataFiles().isEmpty());
  }

  // Whatever breaks the transfer, nothing is left to be opened by mistake
  // on the next tap, and the reader hears of it.
  void failedTransfersLeaveNoFile_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("shown");
    // The store answers 403 for the full download of 2004, and that status is shown.
    QTest::newRow("not bought") << "2004" << "" << "HTTP 403";
    QTest::newRow("server error") << "2002" << "status" << "HTTP 500";
    QTest::newRow("dropped connection") << "2002" << "drop" << loc::t("network_error_try_again");
    // Uses the CutOffServer: the headers promise more data than arrives.
    QTest::newRow("cut off in the middle") << "2002" << "cut" << loc::t("network_error_try_again");
    // A 200 reply whose body is HTML, not an archive, must be reported as a damaged book file.
    QTest::newRow("not an archive") << "2002" << "text" << loc::t("book_file_damaged");
    // The document's web_id is not a number, and the tap must report "not a number" without any
    // file being kept.
    QTest::newRow("book key not a number") << "bad-key" << "" << "not a number";
  }
  void failedTransfersLeaveNoFile() {
    QFETCH(QString, id);
    QFETCH(QString, how);
    QFETCH(QString, shown);
    // The server is built in every row but listens only in the "cut" row.
    CutOffServer cut;
    // Saves the API base, so it can be restored after the "cut" row points it elsewhere.
    const QByteArray base = qgetenv("LORVENDA_API_BASE");
    if (how == QLatin1String("status")) env_.store().failWith("GET", QStringLiteral("/v2/documents/:id/download"), 500);
    if (how == QLatin1String("drop")) env_.store().drop("GET", QStringLiteral("/v2/documents/:id/download"));
    if (how == QLatin1String("text"))
      env_.store().failWith("GET", QStringLiteral("/v2/documents/:id/download"), 200, "<html>maintenance</html>");
    if (how == QLatin1String("cut")) {
      QVERIFY(cut.listen(QHostAddress::LocalHost));
      // Points the application's API base at the cut-off server, so the download goes there.
      qputenv("LORVENDA_API_BASE", QByteArray("http://127.0.0.1:") + QByteArray::number(cut.serverPort()));
    }
    if (id == QLatin1String("bad-key")) {
      const QVariantMap doc{{"id", "2002"}, {"web_id", "x2002-bad"}, {"file_type", 2}};
      // Built directly from a hand-made document with the bad web_id instead of through make.
      downloader_ = DynamicFileDownloader::forDocument(doc, false, new QPushButton, false, &env_.window());
      downloader_->show();
    } else {
      make(id, false);
    }
    QSignalSpy handled(downloader_, &DynamicFileDownloader::tapHandled);
    QTest::mouseClick(button(), Qt::LeftButton);
    const bool done = booktest::waitUntil([&handled] { return handled.count() > 0; }, 20000);
    // The API base is restored before the verification, because a failed QVERIFY returns at once
    // and would leave later cases pointed at the cut-off server.
    qputenv("LORVENDA_API_BASE", base);
    QVERIFY(done);
    // Every failure shows the general error notice; some rows also expect the specific text
    // checked next.
    QVERIFY(booktest::waitUntil([this] { return env_.sawNotice(loc::t("an_error_occurred")); }));
    if (!shown.isEmpty()) QVERIFY2(env_.sawNotice(shown), qPrintable(env_.noticeTexts().join(" | ")));
    // No archive may remain for the next tap to open by mistake.
    QVERIFY2(dataFiles().isEmpty(), qPrintable(dataFiles().join(", ")));
    QVERIFY(!downloader_->isDownloading());
    // Gives a late push time to appear before checking that none happened.
    QTest::qWait(50);
    QVERIFY(env_.pushes().isEmpty());
  }

private:
  // Builds a downloader for a store document, parented to the environment window, sized and shown
  // so that clicks reach its button. Returns the document for later comparison.
  QVariantMap make(const QString &id, bool sample) {
    const QVariantMap doc = env_.store().document(id).toVariantMap();
    downloader_ = DynamicFileDownloader::forDocument(doc, sample, new QPushButton(QStringLiteral("read")), false,
                                                     &env_.window());
    downloader_->resize(240, 120);
    downloader_->show();
    return doc;
  }
  // The wrapped child is the button created in make, or the bare button in names.
  QPushButton *button() const { return qobject_cast<QPushButton *>(downloader_->child()); }

  Environment env_;
  QPointer<DynamicFileDownloader> downloader_;
};

LORVENDA_TEST(TestFileDownloader)
#include "test_file_downloader.moc"
