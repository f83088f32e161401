// Opening book archives: which entry is the book, where it goes, what is
// recorded, which reader route is pushed with which arguments.
#include "common/test_env.h"
#include "common/test_registry.h"
#include "library/book_env.h"

#include "book_generator.h"
#include "core/localization.h"
#include "core/settings.h"
#include "services/auth_session.h"
#include "services/book_archive.h"
#include "services/reading_positions.h"
#include "utils/utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using bookarchive::BookKind;
using bookarchive::EntryChoice;
using booktest::Environment;
// Registers EntryChoice as a metatype so the QTest data rows can carry it in the expected column.
Q_DECLARE_METATYPE(EntryChoice)

namespace {
// Truncate replaces an archive left by an earlier case whole. If the open fails, QVERIFY marks the
// test failed and leaves this helper without writing.
void writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A missing or unreadable file gives an empty array, so a comparison against expected bytes fails
// instead of reading nothing silently.
QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a path in the application's temporary folder, where the extracted books are expected to
// land.
QString temp(const char *name) { return QDir(settings::tempDir()).filePath(QLatin1String(name)); }
}  // namespace

class TestBookArchive : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The whole suite stops here when the root folder could not be made or the local store did not
  // listen.
  void initTestCase() { QVERIFY(env_.ok()); }
  // Each case starts with an emptied store and folders and with forgotten reading positions, so no
  // case sees the books, files or positions of an earlier one.
  void init() {
    env_.reset();
    ReadingPositions::forget();
  }

  // One table feeds three choosers, and fileType selects which one runs. The expected index is the
  // position in names. For cover.jpg, book.pdf, pages.txt the text entry wins, giving Text at 2.
  // For book.pdf, pages.txt the leading PDF is taken, giving Pdf at 0.
  void chooseEntry_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("fileType");  // 0: a bought book; -1: opened offline; else a sample of that type
    QTest::addColumn<EntryChoice>("expected");
    // A default-constructed choice is the expected result whenever no entry qualifies.
    const EntryChoice none;
    QTest::newRow("text anywhere wins over a later pdf")
        << QStringList{"cover.jpg", "book.pdf", "pages.txt"} << 0 << EntryChoice{BookKind::Text, 2};
    QTest::newRow("a pdf first is the book") << QStringList{"book.pdf", "pages.txt"} << 0 << EntryChoice{BookKind::Pdf, 0};
    QTest::newRow("an epub first is the book") << QStringList{"book.epub", "a.pdf"} << 0 << EntryChoice{BookKind::Epub, 0};
    QTest::newRow("no text: the first epub") << QStringList{"cover.jpg", "book.epub"} << 0 << EntryChoice{BookKind::Epub, 1};
    // The entry "OEBPS/" ends in a slash and matches nothing, so the PDF after it is chosen at
    // index 1.
    QTest::newRow("folders are walked past")
        << QStringList{"OEBPS/", "OEBPS/book.pdf"} << 0 << EntryChoice{BookKind::Pdf, 1};
    QTest::newRow("upper-case endings do not match") << QStringList{"BOOK.PDF", "PAGES.TXT", "A.EPUB"} << 0 << none;
    QTest::newRow("no usable entry") << QStringList{"cover.jpg", "readme.md"} << 0 << none;
    QTest::newRow("empty archive") << QStringList{} << 0 << none;
    // For samples the type picks the kind: 1 is text, 2 is PDF and 3 is EPUB. The first entry of
    // that kind is taken, so s.txt at 1 wins over t.txt at 2; with a type of 4, nothing matches.
    QTest::newRow("sample, text") << QStringList{"a.pdf", "s.txt", "t.txt"} << 1 << EntryChoice{BookKind::Text, 1};
    QTest::newRow("sample, pdf") << QStringList{"s.txt", "a.epub", "a.pdf"} << 2 << EntryChoice{BookKind::Pdf, 2};
    QTest::newRow("sample, epub") << QStringList{"a.pdf", "a.epub"} << 3 << EntryChoice{BookKind::Epub, 1};
    QTest::newRow("sample without its kind") << QStringList{"a.pdf"} << 3 << none;
    QTest::newRow("sample of an unknown type") << QStringList{"a.pdf", "s.txt"} << 4 << none;
    QTest::newRow("sample, upper case") << QStringList{"S.TXT"} << 1 << none;
    // Offline, the first entry with any book ending is taken, so b.pdf at 1 comes before a.txt at
    // 2.
    QTest::newRow("offline: the first book entry")
        << QStringList{"c.jpg", "b.pdf", "a.txt"} << -1 << EntryChoice{BookKind::Pdf, 1};
    QTest::newRow("offline: nothing usable") << QStringList{"c.jpg", "B.EPUB"} << -1 << none;
  }
  void chooseEntry() {
    QFETCH(QStringList, names);
    QFETCH(int, fileType);
    QFETCH(EntryChoice, expected);
    // fileType 0 selects the bought-book chooser and -1 the offline one. Any other value is passed
    // on as the sample's type.
    const EntryChoice got = fileType == 0    ? bookarchive::chooseBookEntry(names)
                            : fileType == -1 ? bookarchive::chooseOfflineEntry(names)
                                             : bookarchive::chooseSampleEntry(names, fileType);
    // kind and index are compared separately, so a wrong kind at the right index still fails.
    QCOMPARE(int(got.kind), int(expected.kind));
    QCOMPARE(got.index, expected.index);
  }

  // A sample name appends six zeros after .zip, and leading zeros in the id are kept. An id with
  // anything but digits, a path included, gives an empty name, as does an empty id.
  void archiveNames_data() {
    QTest::addColumn<QString>("documentId");
    QTest::addColumn<bool>("sample");
    QTest::addColumn<QString>("expected");
    QTest::newRow("book") << "123" << false << "123.zip";
    QTest::newRow("sample") << "123" << true << "123.zip000000";
    QTest::newRow("sample of an id with leading zeros") << "00123" << true << "00123.zip000000";
    QTest::newRow("letters") << "12a" << false << "";
    QTest::newRow("a path") << "../123" << true << "";
    QTest::newRow("empty") << "" << false << "";
  }
  void archiveNames() {
    QFETCH(QString, documentId);
    QFETCH(bool, sample);
    QFETCH(QString, expected);
    QCOMPARE(bookarchive::archiveFileName(documentId, sample), expected);
  }

  // The route follows fileType: 1 is text, 2 is PDF and 3 is EPUB, with /sample appended for
  // samples. The text reader takes its file under textFilePath and the others under filePath. Each
  // key list is sorted, so it matches the sorted keys of the push.
  void displayRoutes_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<bool>("sample");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("keys");
    const QStringList text{"bookId", "data", "textFilePath"};
    const QStringList file{"bookId", "data", "filePath"};
    QTest::newRow("text") << "/t/temp_file.txt" << 1 << false << "/txtViewer" << text;
    QTest::newRow("pdf") << "/t/temp_file.pdf" << 2 << false << "/pdfViewer" << file;
    QTest::newRow("epub") << "/t/temp_file.epub" << 3 << false << "/epubViewer" << file;
    // The ending is checked (see the mismatch row below) but without regard to case, so BOOK.PDF
    // still reaches the PDF reader.
    QTest::newRow("upper-case path") << "/T/BOOK.PDF" << 2 << false << "/pdfViewer" << file;
    QTest::newRow("text sample") << "/t/temp_file.txt" << 1 << true << "/txtViewer/sample" << text;
    QTest::newRow("pdf sample") << "/t/temp_file.pdf" << 2 << true << "/pdfViewer/sample" << file;
    QTest::newRow("epub sample") << "/t/temp_file.epub" << 3 << true << "/epubViewer/sample" << file;
    // These rows expect no route, so the call must return false and push nothing.
    QTest::newRow("type and file differ") << "/t/temp_file.epub" << 2 << false << "" << QStringList();
    QTest::newRow("unknown type") << "/t/temp_file.pdf" << 5 << false << "" << QStringList();
  }
  void displayRoutes() {
    QFETCH(QString, file);
    QFETCH(int, fileType);
    QFETCH(bool, sample);
    QFETCH(QString, route);
    QFETCH(QStringList, keys);
    const QVariantMap map{{QStringLiteral("id"), QStringLiteral("9")}};
    // Book 42 with a one-entry map. A sample pushes 42 followed by six zeros, 42000000, as bookId.
    const bool pushed = sample ? Utils::displaySample(file, fileType, 42, map) : Utils::displayBook(file, fileType, 42, map);
    QCOMPARE(pushed, !route.isEmpty());
    // QTRY_COMPARE retries, since a push may land after the call returns. An expected count of 0
    // is met on the first check.
    QTRY_COMPARE(env_.pushes().size(), route.isEmpty() ? 0 : 1);
    if (route.isEmpty()) return;
    const auto push = env_.pushes().constFirst();
    QCOMPARE(push.path, route);
    QStringList got = push.args.keys();
    got.sort();
    QCOMPARE(got, keys);
    QCOMPARE(push.args.value("bookId").toString(), sample ? QStringLiteral("42000000") : QStringLiteral("42"));
    // The last sorted key is textFilePath or filePath, whichever the route uses, and it must carry
    // the path unchanged.
    QCOMPARE(push.args.value(keys.constLast()).toString(), file);
    QCOMPARE(push.args.value("data").toMap(), map);
  }

  // PDF and EPUB books: extracted, recorded, the cover fetched, the route pushed.
  void opensFileBooks_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("inner");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("extracted");
    QTest::addColumn<bool>("readHere");  // the book has a position on this machine
    bookgen::PdfOptions pdf;
    pdf.pages = 2;
    // Both PDF rows use id 2002 and the same two-page book. They differ only in whether a local
    // row with a last page exists.
    QTest::newRow("pdf") << "2002" << bookgen::pdf(pdf) << "book.pdf" << "/pdfViewer" << "temp_file.pdf" << false;
    QTest::newRow("pdf read here") << "2002" << bookgen::pdf(pdf) << "book.pdf" << "/pdfViewer" << "temp_file.pdf" << true;
    bookgen::EpubOptions epub;
    epub.chapters = 2;
    QTest::newRow("epub") << "2003" << bookgen::epub(epub) << "book.epub" << "/epubViewer" << "temp_file.epub" << false;
  }
  void opensFileBooks() {
    QFETCH(QString, id);
    QFETCH(QByteArray, inner);
    QFETCH(QString, entry);
    QFETCH(QString, route);
    QFETCH(QString, extracted);
    QFETCH(bool, readHere);
    const QVariantMap doc = env_.store().document(id).toVariantMap();
    // Read to page 4 on another device since the lists were loaded here.
    env_.store().setState(QStringLiteral("bought"), QJsonArray{id});
    // The service says page 4 for this id, while the positions remembered here say page 0. Only a
    // fresh fetch of the study list can show page 4.
    env_.store().setState(QStringLiteral("study"), QJsonArray{QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("page"), 4}}});
    ReadingPositions::remember({}, QJsonArray{QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("page"), 0}}},
                               AuthSession::current());
    // A books row with lastPage 2 stands for a book read on this machine. id is the numeric form
    // of the id text stored in real_id.
    if (readHere)
      QVERIFY(booktest::await(env_.db().rawUpdate(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, 'x', 2)"),
                                                  {id.toLongLong(), id})).ok());
    // Requests made while setting the state are dropped, so the counts below see only what the
    // opening made.
    env_.store().clearRequests();
    const QString archive = Environment::dataFile(id + QStringLiteral(".zip"));
    // A cover image comes before the book entry, so the book must be picked out past it.
    writeFile(archive, bookgen::zip({bookgen::entry(QStringLiteral("cover.jpg"), "jpg"), bookgen::entry(entry, inner)}));
    Utils::unzipFile(&env_.window(), archive, doc.value("file_type").toInt(), id.toLongLong(), doc);

    QVERIFY(booktest::waitUntil([&] { return !env_.pushes().isEmpty(); }));
    // A book new to this machine opens knowing where the service has it now;
    // one read here opens at its own position and waits for nothing.
    QCOMPARE(env_.store().count("GET", QStringLiteral("/v1/user/study")), readHere ? 0 : 1);
    // After the fetch, servicePosition holds 4. It stays empty when no fetch ran.
    QCOMPARE(ReadingPositions::servicePosition(id), readHere ? std::nullopt : std::optional<int>(4));
    const auto push = env_.pushes().constFirst();
    QCOMPARE(push.path, route);
    // The book is extracted under the fixed name temp_file with its ending, in the application's
    // temporary folder, whatever the entry was called.
    QCOMPARE(push.args.value("filePath").toString(), temp(qPrintable(extracted)));
    QCOMPARE(push.args.value("bookId").toString(), id);
    QCOMPARE(push.args.value("data").toMap(), doc);
    QCOMPARE(readFile(temp(qPrintable(extracted))), inner);
    // The stored row takes its name from the document title and its publisher from the title
    // nested under publisher.
    const DbRow row = *booktest::await(env_.db().getBook(id)).value();
    QCOMPARE(row.value("name").toString(), doc.value("title").toString());
    QCOMPARE(row.value("publisher").toString(), doc.value("publisher").toMap().value("title").toString());
    // The cover arrives after the push, so the test first waits for the .jpg file. It then expects
    // exactly one request, to the .png cover address.
    QVERIFY(booktest::waitUntil([&] { return QFile::exists(Environment::dataFile("images/" + id + ".jpg")); }));
    QCOMPARE(env_.store().count("GET", QStringLiteral("/images/covers/") + id + QStringLiteral(".png")), 1);
  }

  // A text book of a study record: imported from the record's document,
  // pushed with the script's path.
  void opensTextBook() {
    // Document 2001 with progress 3 is wrapped as a study record. The push must carry the inner
    // document, not the record.
    const QVariantMap doc = env_.store().document(QStringLiteral("2001")).toVariantMap();
    const QVariantMap record{{QStringLiteral("document"), doc}, {QStringLiteral("progress"), 3}};
    bookgen::TextBookOptions o;
    o.bookKey = QStringLiteral("2001");
    o.pages = 6;
    const QString archive = Environment::dataFile(QStringLiteral("2001.zip"));
    // The archive holds an image, a PDF and the text script. The push must be the text reader's,
    // even though the PDF comes first.
    writeFile(archive, bookgen::zip({bookgen::entry(QStringLiteral("images/cover.jpg"), "jpg"),
                                     bookgen::entry(QStringLiteral("b.pdf"), "%PDF"),
                                     bookgen::entry(QStringLiteral("2001.txt"), bookgen::textBook(o).script)}));
    Utils::unzipFile(&env_.window(), archive, 1, 2001, record);

    QVERIFY(booktest::waitUntil([&] { return !env_.pushes().isEmpty(); }));
    const auto push = env_.pushes().constFirst();
    QCOMPARE(push.path, QStringLiteral("/txtViewer"));
    QCOMPARE(push.args.value("textFilePath").toString(), temp("temp_file.txt"));
    QCOMPARE(push.args.value("bookId").toString(), QStringLiteral("2001"));
    QCOMPARE(push.args.value("data").toMap(), doc);
    // Importing the six-page script records pages 1 to 6 as available under key 2001.
    QCOMPARE(booktest::await(env_.db().getAvailablePages(QStringLiteral("2001"))), QList<int>({1, 2, 3, 4, 5, 6}));
    // sawNotice searches the texts the timer recorded, so this holds even if the notice has since
    // been removed.
    QVERIFY(env_.sawNotice(loc::t("processing_book")));
  }

  // Each sample archive is named id.zip000000. The text sample's real_id is the id followed by six
  // zeros, 2004 giving 2004000000. PDF and EPUB samples record the id with two leading zeros, 2005
  // giving 002005.
  void opensSamples_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("realId");
    bookgen::TextBookOptions o;
    o.bookKey = QStringLiteral("2004");
    o.pages = 3;
    QTest::newRow("text") << "2004" << bookgen::textBookArchive(o) << "/txtViewer/sample" << "2004000000";
    QTest::newRow("pdf") << "2005" << bookgen::pdfArchive({}) << "/pdfViewer/sample" << "002005";
    QTest::newRow("epub") << "2006" << bookgen::epubArchive({}) << "/epubViewer/sample" << "002006";
  }
  void opensSamples() {
    QFETCH(QString, id);
    QFETCH(QByteArray, zip);
    QFETCH(QString, route);
    QFETCH(QString, realId);
    const QVariantMap doc = env_.store().document(id).toVariantMap();
    const QString archive = Environment::dataFile(id + QStringLiteral(".zip000000"));
    writeFile(archive, zip);
    Utils::unzipFileSample(&env_.window(), archive, doc.value("file_type").toInt(), id.toLongLong(), doc);

    QVERIFY(booktest::waitUntil([&] { return !env_.pushes().isEmpty(); }));
    const auto push = env_.pushes().constFirst();
    QCOMPARE(push.path, route);
    // The sample key is the id followed by six zeros, for example 2005000000.
    const QString sampleKey = id + QStringLiteral("000000");
    QCOMPARE(push.args.value("bookId").toString(), sampleKey);
    const DbRow row = *booktest::await(env_.db().getBook(sampleKey)).value();
    // The row name is the localised word for sample, a space, then the title.
    QCOMPARE(row.value("name").toString(), loc::t("sample") + QLatin1Char(' ') + doc.value("title").toString());
    QCOMPARE(row.value("real_id").toString(), realId);
    // No row exists under the plain id, and no cover image is kept under the sample key.
    QVERIFY(!booktest::await(env_.db().bookExist(id)).value());
    QVERIFY(!QDir(Environment::dataFile(QStringLiteral("images"))).exists(sampleKey + QStringLiteral(".jpg")));
  }

  // An archive that can not be read or holds no book goes, so the next tap
  // downloads it again, and the reader is told; names never reach the file
  // system.
  void badArchives_data() {
    // Each row must end with the archive removed, the damaged-file notice shown, nothing pushed
    // and no row for 2002.
    QTest::addColumn<QByteArray>("zip");
    QTest::newRow("not a zip") << QByteArray("<html>Bad gateway</html>");
    const QByteArray whole = bookgen::pdfArchive({});
    // Dropping the last 40 bytes cuts off the end of the archive, where a zip keeps its directory.
    QTest::newRow("truncated") << whole.left(whole.size() - 40);
    // 24 << 20 is 25,165,824 zero bytes in one entry.
    QTest::newRow("zip bomb") << bookgen::zip({bookgen::entry(QStringLiteral("a.pdf"), QByteArray(24 << 20, '\0'))});
    QTest::newRow("no book inside") << bookgen::zip({bookgen::entry(QStringLiteral("cover.jpg"), "x")});
  }
  void badArchives() {
    QFETCH(QByteArray, zip);
    const QVariantMap doc = env_.store().document(QStringLiteral("2002")).toVariantMap();
    const QString archive = Environment::dataFile(QStringLiteral("2002.zip"));
    writeFile(archive, zip);
    bool done = false;
    // done is set only after the task of unzipFile has finished, so the checks below run after all
    // its work and not after its first suspension.
    auto run = [&]() -> QCoro::Task<> {
      QCoro::Task<void> task = Utils::unzipFile(&env_.window(), archive, 2, 2002, doc);
      co_await task;
      done = true;
    };
    run();
    QVERIFY(booktest::waitUntil([&] { return done; }));
    QVERIFY(!QFile::exists(archive));
    // The notice may show after the task ends, so the joined texts are polled instead of checked
    // once.
    QVERIFY(booktest::waitUntil([&] { return env_.noticeTexts().join(u'\n').contains(loc::t("book_file_damaged")); }));
    QVERIFY(env_.pushes().isEmpty());
    QVERIFY(!booktest::await(env_.db().bookExist(QStringLiteral("2002"))).value());
  }

  void namesClimbingOutStayInside() {
    const QVariantMap doc = env_.store().document(QStringLiteral("2002")).toVariantMap();
    const QString archive = Environment::dataFile(QStringLiteral("2002.zip"));
    // The entry's name climbs three levels up, yet the book must still arrive as temp_file.pdf.
    writeFile(archive, bookgen::zip({bookgen::entry(QStringLiteral("../../../escaped.pdf"), "%PDF-1.4 x")}));
    Utils::unzipFile(&env_.window(), archive, 2, 2002, doc);
    QVERIFY(booktest::waitUntil([&] { return !env_.pushes().isEmpty(); }));
    QCOMPARE(readFile(temp("temp_file.pdf")), QByteArray("%PDF-1.4 x"));
    // escaped.pdf must appear in none of the application's temporary folder, the private data
    // folder, the private tmp folder or that folder's parent.
    for (const QString &dir : {settings::tempDir(), Environment::dataDir(), Environment::tempDir(),
                               Environment::tempDir() + "/.."})
      QVERIFY(!QFile::exists(QDir(dir).filePath(QStringLiteral("escaped.pdf"))));
    // The cover fetched on the side lands here, not in the next test.
    QVERIFY(booktest::waitUntil([&] { return QFile::exists(Environment::dataFile("images/2002.jpg")); }));
  }

  // Two copies of the application, each with its own data folder, open a
  // PDF each: the reader of each opens its own book, also after the other's
  // opening.
  void dataFoldersKeepTheirOwnBooks() {
    const QVariantMap doc = env_.store().document(QStringLiteral("2002")).toVariantMap();
    QTemporaryDir otherData;
    // Saved so that each opening can put the private data folder back, even when its wait runs
    // out.
    const QByteArray ownData = qgetenv("LORVENDA_DATA_DIR");
    const auto open = [&](const QString &dataDir, const QByteArray &book) {
      // The variable names the copy's folder only around one opening and is restored right after
      // its push or timeout.
      qputenv("LORVENDA_DATA_DIR", dataDir.toUtf8());
      const QString archive = QDir(dataDir).filePath(QStringLiteral("2002.zip"));
      writeFile(archive, bookgen::zip({bookgen::entry(QStringLiteral("book.pdf"), book)}));
      const qsizetype before = env_.pushes().size();
      Utils::unzipFile(&env_.window(), archive, 2, 2002, doc);
      const bool pushed = booktest::waitUntil([&] { return env_.pushes().size() > before; });
      qputenv("LORVENDA_DATA_DIR", ownData);
      // An empty string marks an opening that never pushed; the check below rejects it.
      return pushed ? env_.pushes().constLast().args.value(QStringLiteral("filePath")).toString() : QString();
    };
    const QString first = open(Environment::dataDir(), "%PDF-1.4 the first copy's book");
    const QString second = open(otherData.path(), "%PDF-1.4 the second copy's book");
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // Two different paths, each holding its own bytes, show that the second extraction did not
    // overwrite the first.
    QVERIFY(first != second);
    QCOMPARE(readFile(first), QByteArray("%PDF-1.4 the first copy's book"));
    QCOMPARE(readFile(second), QByteArray("%PDF-1.4 the second copy's book"));
    // The folder stays the data folder's own, run after run.
    QCOMPARE(QFileInfo(first).absolutePath(), settings::tempDir());
    // The covers fetched on the side land before the next test.
    testenv::settleNetwork();
  }

  // A tap while a book opens opens nothing: one reader, over the book tapped
  // first, whose extracted file stays its own. Once it is open, the next tap
  // opens its book.
  void oneBookOpensAtATime() {
    const QVariantMap pdfDoc = env_.store().document(QStringLiteral("2002")).toVariantMap();
    const QVariantMap epubDoc = env_.store().document(QStringLiteral("2003")).toVariantMap();
    const QByteArray firstPdf = "%PDF-1.4 the book tapped first";
    const QString pdfArchive = Environment::dataFile(QStringLiteral("2002.zip"));
    const QString otherPdfArchive = Environment::dataFile(QStringLiteral("2007.zip"));
    const QString epubArchive = Environment::dataFile(QStringLiteral("2003.zip000000"));
    writeFile(pdfArchive, bookgen::zip({bookgen::entry(QStringLiteral("book.pdf"), firstPdf)}));
    writeFile(otherPdfArchive, bookgen::zip({bookgen::entry(QStringLiteral("book.pdf"), "%PDF-1.4 another book")}));
    writeFile(epubArchive, bookgen::epubArchive({}));

    // Five openings start back to back without waiting: the same archive twice, another PDF, an
    // EPUB sample and an offline open. Only the first must push.
    Utils::unzipFile(&env_.window(), pdfArchive, 2, 2002, pdfDoc);
    Utils::unzipFile(&env_.window(), pdfArchive, 2, 2002, pdfDoc);
    Utils::unzipFile(&env_.window(), otherPdfArchive, 2, 2007, pdfDoc);
    Utils::unzipFileSample(&env_.window(), epubArchive, 3, 2003, epubDoc);
    Utils::openOfflineBook(&env_.window(), QStringLiteral("2002"), QStringLiteral("2002"), {});
    QVERIFY(booktest::waitUntil([&] { return !env_.pushes().isEmpty(); }));
    // Long enough for an opening that should not happen to show itself.
    QVERIFY(!booktest::waitUntil([&] { return env_.pushes().size() > 1; }, 1500));
    QCOMPARE(env_.pushes().constFirst().args.value("bookId").toString(), QStringLiteral("2002"));
    // temp_file.pdf still holds the first book's bytes, so no later opening wrote over it.
    QCOMPARE(readFile(temp("temp_file.pdf")), firstPdf);

    // Once the first opening has ended, a new tap is accepted, and the EPUB sample becomes the
    // second push.
    Utils::unzipFileSample(&env_.window(), epubArchive, 3, 2003, epubDoc);
    QVERIFY(booktest::waitUntil([&] { return env_.pushes().size() == 2; }));
    QCOMPARE(env_.pushes().constLast().path, QStringLiteral("/epubViewer/sample"));
    testenv::settleNetwork();
  }

  // A book opened from the offline list is pushed with the offline map, and
  // the thin map leaves the rest of its row alone.
  void opensOffline() {
    // Covers fetched by earlier cases land first; this one must fetch none.
    testenv::settleNetwork();
    // Cleared after the network settles, so the final count sees only requests from this opening.
    env_.store().clearRequests();
    const QVariantMap doc = env_.store().document(QStringLiteral("2002")).toVariantMap();
    // The row is built from the service's document and stored. It is then read back as row, to
    // pass to the opening and to compare afterwards.
    const auto record = DocumentModel::fromImportMap(QJsonObject::fromVariantMap(doc));
    QVERIFY(booktest::await(env_.db().insertBook2(*record)));
    writeFile(Environment::dataFile(QStringLiteral("2002.zip")), bookgen::pdfArchive({}));
    const DbRow row = *booktest::await(env_.db().getBook(QStringLiteral("2002"))).value();
    Utils::openOfflineBook(&env_.window(), QStringLiteral("2002"), QStringLiteral("2002"), row);

    QVERIFY(booktest::waitUntil([&] { return !env_.pushes().isEmpty(); }));
    const auto push = env_.pushes().constFirst();
    QCOMPARE(push.path, QStringLiteral("/pdfViewer"));
    // The push carries only id, web_id and title, not the stored row.
    const QVariantMap offline{{"id", "2002"}, {"web_id", "2002"}, {"title", doc.value("title")}};
    QCOMPARE(push.args.value("data").toMap(), offline);
    // The stored row must be unchanged after the opening.
    QCOMPARE(*booktest::await(env_.db().getBook(QStringLiteral("2002"))).value(), row);
    // No cover request here, unlike the bought openings above.
    QCOMPARE(env_.store().count("GET", QStringLiteral("/images/covers/2002.png")), 0);
  }

private:
  // One Environment serves every case. init resets it between cases: the window and the local
  // store persist, while the router is rebuilt and everything else is emptied.
  Environment env_;
};

LORVENDA_TEST(TestBookArchive)
#include "test_book_archive.moc"
