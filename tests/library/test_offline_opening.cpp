// Books stored on this machine open from the offline view without the
// network: a book through its archive, a sample through its sample archive
// and the sample routes.
#include "common/test_registry.h"
#include "library/book_env.h"

#include "book_generator.h"
#include "core/connectivity.h"
#include "core/localization.h"
#include "screens/library/cubit/library_cubit.h"
#include "screens/library/library_screen.h"
#include "screens/library/library_sections.h"
#include "widgets/file_downloader.h"
#include "screens/library/library_grids.h"
#include "screens/library/offline_library_screen.h"

#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTest>

using booktest::Environment;

// Each data row stores one book row and, optionally, an archive in the data folder. It then shows
// an OfflineLibraryScreen over all stored rows and clicks the single cell. Finally it checks the
// pushed route, its bookId and data, the row's kept name and that the store saw no request.
class TestOfflineOpening final : public QObject {
  Q_OBJECT
  Environment env_;

  // Truncate matters because several rows reuse one file name, such as 104.zip for the PDF book
  // and the damaged archive. A failed open ends only this helper, not the row, so the row then
  // fails on what it finds.
  void storeArchive(const QString &name, const QByteArray &bytes) {
    QFile f(Environment::dataFile(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(env_.ok()); }
  // Runs before every data row. The later checks that pushes and requests are empty rely on each
  // row starting from this reset.
  void init() { env_.reset(); }

  // A key ending in six zeros is a sample, and its book key is the key without them, so 104000000
  // gives 104. realId is what the row stores: the book key itself, the book key with 00 in front,
  // or, for the text sample, the whole sample key.
  void rowOpensItsArchive_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("realId");
    QTest::addColumn<QString>("archive");  // file name in the data folder; empty: none
    QTest::addColumn<QString>("kind");     // what the archive holds
    QTest::addColumn<QString>("route");    // empty: nothing opens
    QTest::addColumn<QString>("word");     // a sample's stored word for "sample"; empty: this language's
    QTest::newRow("text book") << "101" << "101" << "101.zip" << "text" << "/txtViewer" << "";
    QTest::newRow("PDF book") << "104" << "104" << "104.zip" << "pdf" << "/pdfViewer" << "";
    QTest::newRow("EPUB book") << "102" << "102" << "102.zip" << "epub" << "/epubViewer" << "";
    QTest::newRow("PDF sample") << "104000000" << "00104" << "104.zip000000" << "pdf" << "/pdfViewer/sample" << "";
    QTest::newRow("EPUB sample") << "102000000" << "00102" << "102.zip000000" << "epub" << "/epubViewer/sample" << "";
    QTest::newRow("text sample") << "103000000" << "103000000" << "103.zip000000" << "text" << "/txtViewer/sample" << "";
    QTest::newRow("sample without its archive") << "105000000" << "00105" << "" << "" << "" << "";
    QTest::newRow("book without its archive") << "105" << "105" << "" << "" << "" << "";
    QTest::newRow("damaged archive") << "104" << "104" << "104.zip" << "junk" << "" << "";
    // Downloaded while the interface spoke another language.
    QTest::newRow("text sample stored in English")
        << "103000000" << "103000000" << "103.zip000000" << "text" << "/txtViewer/sample" << "Sample";
    QTest::newRow("EPUB sample stored in French")
        << "102000000" << "00102" << "102.zip000000" << "epub" << "/epubViewer/sample" << "Extrait";
  }
  void rowOpensItsArchive() {
    QFETCH(QString, key);
    QFETCH(QString, realId);
    QFETCH(QString, archive);
    QFETCH(QString, kind);
    QFETCH(QString, route);
    QFETCH(QString, word);
    // For example, 103000000 becomes 103, while a book key such as 101 has no suffix and is kept
    // unchanged.
    const QString bookKey = key.endsWith(QLatin1String("000000")) ? key.chopped(6) : key;
    // Rows with an empty kind write no file, so their archive name is never used. Junk writes
    // bytes that are not a zip, so opening must fail.
    if (kind == QLatin1String("text")) {
      bookgen::TextBookOptions options;
      options.bookKey = bookKey;
      options.pages = 3;
      storeArchive(archive, bookgen::textBookArchive(options));
    } else if (kind == QLatin1String("pdf")) {
      storeArchive(archive, bookgen::pdfArchive({}));
    } else if (kind == QLatin1String("epub")) {
      storeArchive(archive, bookgen::epubArchive({}));
    } else if (kind == QLatin1String("junk")) {
      storeArchive(archive, "not a zip archive");
    }
    // A row is a sample exactly when chopping changed the key.
    const bool sample = key != bookKey;
    const QString title = QStringLiteral("کتاب ") + bookKey;
    // An empty word takes this interface language's translation. A set word names the row as a
    // download made in another language would, e.g. Extrait followed by a space and the title.
    const QString name = sample ? (word.isEmpty() ? loc::t("sample") : word) + QLatin1Char(' ') + title : title;
    QVERIFY(booktest::await(env_.db().insertBook(key, name, realId)).ok());
    const auto rows = booktest::await(env_.db().getBooks());
    QVERIFY(rows.ok() && rows.value().has_value());

    OfflineLibraryScreen view(*rows.value(), false, std::nullopt, &env_.window());
    view.resize(900, 600);
    view.show();
    auto *grid = view.findChild<library::BookGrid *>();
    QVERIFY(grid);
    // The database holds just the one row inserted above, so the grid shows one cell.
    QCOMPARE(grid->count(), 1);
    QTest::mouseClick(grid->cells().first(), Qt::LeftButton);

    // No route means nothing may open. Waiting 300 ms gives a late push time to show up before the
    // count of zero is checked.
    if (route.isEmpty()) {
      QTest::qWait(300);
      QCOMPARE(env_.pushes().size(), 0);
      return;
    }
    QVERIFY(booktest::waitUntil([this] { return !env_.pushes().isEmpty(); }));
    const Environment::Push push = env_.pushes().constLast();
    QCOMPARE(push.path, route);
    // bookId carries the stored key unchanged, so a sample's six zeros stay in it.
    QCOMPARE(push.args.value(QStringLiteral("bookId")).toString(), key);
    const QVariantMap data = push.args.value(QStringLiteral("data")).toMap();
    // Traces: the PDF sample's realId 00104 gives 104 by mid(2). The text sample's realId
    // 103000000 lacks the 00 prefix, so its book key 103 is expected. A book expects its realId,
    // e.g. 101.
    QCOMPARE(data.value(QStringLiteral("id")).toString(), sample && realId.startsWith(QLatin1String("00")) ? realId.mid(2)
                                                          : sample ? bookKey : realId);
    // A sample opens under the book's own title, whatever language named its row.
    if (sample) QCOMPARE(data.value(QStringLiteral("title")).toString(), title);
    // The row keeps its name: a sample is not called a sample twice.
    const auto row = booktest::await(env_.db().getBook(key));
    QVERIFY(row.ok() && row.value().has_value());
    const QString kept = row.value()->value(QStringLiteral("name")).toString();
    // Passes if the name is as inserted or, for a sample, rewritten with this language's word. A
    // row named with Extrait may therefore be renamed, and any other text fails the row, printing
    // what was kept.
    QVERIFY2(kept == name || (sample && kept == loc::t("sample") + QLatin1Char(' ') + title), qPrintable(kept));
    QCOMPARE(env_.store().requests().size(), 0);  // no network needed
  }
};


// The reader's road through the library: its books are listed, a tap on one
// downloads and opens it, and with the service gone the stored book is
// listed and opens from its archive.
class TestLibraryRoad final : public QObject {
  Q_OBJECT
  Environment env_;

  // Takes the first tab's grid as the all-books grid. Returns null when the screen has no
  // LibraryTabs, which the caller checks.
  library::BookGrid *allBooks(LibraryScreen &screen) {
    auto *tabs = screen.findChild<library::LibraryTabs *>();
    return tabs ? tabs->grid(0) : nullptr;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(env_.ok()); }
  // Forcing connectivity online makes the first screen load from the store instead of the offline
  // view. cleanup clears the override so later tests see the real state.
  void init() {
    env_.reset();
    Connectivity::instance().setOverride(true);
  }
  void cleanup() { Connectivity::instance().setOverride(std::nullopt); }

  // An online pass downloads and opens the first bought book. Two passes follow over the archive
  // it stored: the first with connectivity off, the second online but aimed at a closed port.
  void tapDownloadsAndOpensThenOffline() {
    LibraryCubit cubit;
    auto *screen = new LibraryScreen(&cubit, &env_.window());
    screen->resize(900, 600);
    screen->show();
    QVERIFY(booktest::waitUntil([screen] { return screen->isSettled(); }));
    library::BookGrid *grid = allBooks(*screen);
    QVERIFY(grid);
    // Every bought document in the store's state must have a cell.
    QCOMPARE(grid->count(), env_.store().state(QStringLiteral("bought")).toArray().size());
    auto *first = qobject_cast<DynamicFileDownloader *>(grid->cells().first());
    QVERIFY(first);
    const QString documentId = first->data().value(QStringLiteral("id")).toString();
    QTest::mouseClick(first->child(), Qt::LeftButton);
    // Allows up to 20 seconds for download and opening. On timeout, the notice texts shown are
    // printed to explain why.
    QVERIFY2(booktest::waitUntil([this] { return !env_.pushes().isEmpty(); }, 20000),
             qPrintable(env_.noticeTexts().join(QLatin1Char('|'))));
    QCOMPARE(env_.store().count("GET", QStringLiteral("/v2/documents/:id/download")), 1);
    QCOMPARE(env_.pushes().constLast().args.value(QStringLiteral("bookId")).toString(), first->id());
    // The archive is named after the document id from the cell's data, not after the cell's id.
    QVERIFY(QFile::exists(Environment::dataFile(documentId + QStringLiteral(".zip"))));
    delete screen;

    // No connection, then a service that cannot be reached: the stored book
    // is listed and opens from its archive.
    const QByteArray base = qgetenv("LORVENDA_API_BASE");
    // With noConnection set, the override reports offline, so isOffline must be true. Otherwise
    // connectivity says online, requests fail, and the screen must still show the offline view
    // while isOffline stays false.
    for (const bool noConnection : {true, false}) {
      env_.store().clearRequests();
      if (noConnection) {
        Connectivity::instance().setOverride(false);
      } else {
        Connectivity::instance().setOverride(true);
        // Listening with no port given takes a free local port. Closing it at once leaves a port
        // where connections are refused quickly.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        // Takes effect only for screens built after this line, which is why each pass builds a new
        // screen.
        qputenv("LORVENDA_API_BASE", QByteArray("http://127.0.0.1:") + QByteArray::number(closedPort));
      }
      LibraryCubit offlineCubit;
      screen = new LibraryScreen(&offlineCubit, &env_.window());
      screen->resize(900, 600);
      screen->show();
      QVERIFY(booktest::waitUntil([screen] { return screen->isSettled() && !screen->isOfflineLoading(); }));
      QCOMPARE(screen->isOffline(), noConnection);
      QVERIFY(screen->showsOffline());
      auto *offline = screen->findChild<OfflineBookBuilderWidget *>();
      QVERIFY(offline);
      // Only the book downloaded in the first pass is stored, so exactly one row is expected.
      QCOMPARE(offline->bookRows().size(), 1);
      // Pushes from the first pass stay in the list, so the wait looks for growth past this count
      // rather than for a non-empty list.
      const int pushesBefore = int(env_.pushes().size());
      auto *offlineGrid = offline->findChild<library::BookGrid *>();
      QTest::mouseClick(offlineGrid->cells().first(), Qt::LeftButton);
      QVERIFY(booktest::waitUntil([this, pushesBefore] { return env_.pushes().size() > pushesBefore; }));
      // Zero is meaningful because clearRequests ran at the start of this pass.
      QCOMPARE(env_.store().count("GET", QStringLiteral("/v2/documents/:id/download")), 0);
      delete screen;
    }
    // Restores the API base read before the loop, so later tests use the usual address.
    qputenv("LORVENDA_API_BASE", base);
  }
};

LORVENDA_TEST(TestOfflineOpening)
LORVENDA_TEST(TestLibraryRoad)
#include "test_offline_opening.moc"
