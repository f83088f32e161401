/*
 * Tests ZipArchive against archives built in memory by bookgen. It checks entry order and name
 * lookup, and limits that refuse bomb-like or broken archives either at open or when an entry is
 * extracted. It also checks that entry names never act as paths and that the target file is
 * replaced by renaming. ZipLimits sets the caps; open reads from a file, fromData from bytes, and
 * extractTo writes one entry to a path the caller names.
 */
#include "common/test_registry.h"

#include "book_generator.h"
#include "core/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Repeatable incompressible bytes: the seed fixes the content and fillRange writes n/4 32-bit
// words, and every size passed here is a multiple of four.
QByteArray noise(qsizetype n, quint32 seed) {
  QByteArray out(n, Qt::Uninitialized);
  QRandomGenerator rng(seed);
  rng.fillRange(reinterpret_cast<quint32 *>(out.data()), n / 4);
  return out;
}

// Caps low enough to trip with small inputs: 10 entries, 1 MiB per entry and 1.5 MiB in all, with
// a ratio of 100 and a ratio floor of 64 KiB.
ZipLimits small() {
  ZipLimits l;
  l.maxEntries = 10;
  l.maxEntrySize = 1 << 20;
  l.maxTotalSize = 3 << 19;  // 1.5 MiB
  l.maxRatio = 100;
  l.ratioFloor = 64 * 1024;
  return l;
}

// Entry whose header claims a size other than its real one, so the archive opens and the cap can
// only catch it once the data is read.
bookgen::ZipEntry lying(const QString &name, const QByteArray &data, quint32 declared) {
  bookgen::ZipEntry e = bookgen::entry(name, data);
  e.declaredSize = declared;
  return e;
}
}  // namespace

class TestZipArchive : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void readsEntriesInOrder() {
    const QByteArray pdf = noise(300 * 1024, 1);
    const QByteArray zip = bookgen::zip({bookgen::entry(QStringLiteral("cover.jpg"), noise(2048, 2), false),
                                         bookgen::entry(QStringLiteral("dir/"), {}, false),
                                         bookgen::entry(QStringLiteral("book.pdf"), pdf)});
    QString error;
    auto archive = ZipArchive::fromData(zip, {}, &error);
    QVERIFY2(archive, qPrintable(error));
    QCOMPARE(archive->names(), QStringList({"cover.jpg", "dir/", "book.pdf"}));
    // findEnding is case-sensitive and gives the index of a name with that ending, or -1 if there
    // is none; find needs the whole name.
    QCOMPARE(archive->findEnding(QStringLiteral(".pdf")), 2);
    QCOMPARE(archive->findEnding(QStringLiteral(".PDF")), -1);
    QCOMPARE(archive->find(QStringLiteral("dir/")), 1);
    QCOMPARE(archive->find(QStringLiteral("pdf")), -1);
    const std::optional<QByteArray> read = archive->read(2, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(*read, pdf);
  }

  // Each archive is refused when opened, or (a header that lies) when the
  // entry's bytes come out.
  void hostileArchives_data() {
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<bool>("smallLimits");
    QTest::addColumn<bool>("opens");

    // 16 MiB of zeros compresses far past a ratio of 100 under the default limits.
    const QByteArray zeros(16 << 20, '\0');
    QTest::newRow("bomb by ratio") << bookgen::zip({bookgen::entry(QStringLiteral("a.txt"), zeros)}) << false << false;
    QTest::newRow("bomb by ratio, header says it is small")
        << bookgen::zip({lying(QStringLiteral("a.txt"), zeros, 1000)}) << false << true;
    // With small(), 2 MiB of noise passes the 1 MiB per-entry cap, two 900 KiB entries each fit
    // but together pass 1.5 MiB, and eleven entries pass the cap of ten.
    QTest::newRow("bomb by size") << bookgen::zip({bookgen::entry(QStringLiteral("a.pdf"), noise(2 << 20, 3), false)})
                                  << true << false;
    QTest::newRow("bomb by size, header says it is small")
        << bookgen::zip({lying(QStringLiteral("a.pdf"), noise(2 << 20, 4), 512 * 1024)}) << true << true;
    QTest::newRow("bomb by total size")
        << bookgen::zip({bookgen::entry(QStringLiteral("a.pdf"), noise(900 * 1024, 5), false),
                         bookgen::entry(QStringLiteral("b.pdf"), noise(900 * 1024, 6), false)})
        << true << false;
    QList<bookgen::ZipEntry> many;
    for (int i = 0; i < 11; ++i) many.append(bookgen::entry(QStringLiteral("p%1.txt").arg(i), "x"));
    QTest::newRow("too many entries") << bookgen::zip(many) << true << false;
    const QByteArray whole = bookgen::zip({bookgen::entry(QStringLiteral("a.txt"), noise(4096, 7))});
    // Half the file, or the file with its last 10 bytes cut, lacks a complete central directory.
    QTest::newRow("truncated") << whole.left(whole.size() / 2) << false << false;
    QTest::newRow("central directory cut off") << whole.chopped(10) << false << false;
    QTest::newRow("not a zip") << QByteArray("INSERT INTO contents VALUES (1);\n") << false << false;
    QTest::newRow("empty file") << QByteArray() << false << false;
    QByteArray corrupt = bookgen::zip({bookgen::entry(QStringLiteral("a.txt"), QByteArray(50000, 'a') + noise(20000, 8))});
    // Flipping one byte early in the file leaves the directory intact, so the archive opens and
    // fails only when the entry is extracted.
    corrupt[200] = static_cast<char>(corrupt[200] ^ 0x5A);
    QTest::newRow("damaged data") << corrupt << false << true;
    bookgen::ZipEntry locked = bookgen::entry(QStringLiteral("a.pdf"), noise(1000, 9), false);
    locked.encrypted = true;
    // An encrypted entry lets the archive open but cannot be extracted.
    QTest::newRow("encrypted entry") << bookgen::zip({locked}) << false << true;
  }

  void hostileArchives() {
    QFETCH(QByteArray, zip);
    QFETCH(bool, smallLimits);
    QFETCH(bool, opens);
    const ZipLimits limits = smallLimits ? small() : ZipLimits();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.zip"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(zip);
    f.close();

    QString error;
    auto archive = ZipArchive::open(path, limits, &error);
    QCOMPARE(bool(archive), opens);
    if (!archive) {
      QVERIFY(!error.isEmpty());
      return;
    }
    const QString target = dir.filePath(QStringLiteral("out.bin"));
    // Every archive that opens in this table holds its bad entry at index 0, so extraction must
    // fail and be reported as an Archive failure.
    QVERIFY(!archive->extractTo(0, target, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(archive->lastFailure(), ZipArchive::Failure::Archive);
    // Nothing half-written is left under the target's name.
    QVERIFY(!QFile::exists(target));
    // Only the zip is left, so no temporary file remains beside the target either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"book.zip"}));
  }

  // Names are data: one that climbs out of the folder is matched by its
  // ending like any other and written only where the caller says.
  void namesAreNeverPaths() {
    QTemporaryDir dir;
    // Extraction writes exactly to the given target, and names with ".." or an absolute path
    // create nothing outside it.
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    const QByteArray zip = bookgen::zip({bookgen::entry(QStringLiteral("../../escape.pdf"), "%PDF-1.4"),
                                         bookgen::entry(QStringLiteral("/etc/evil.txt"), "x")});
    QString error;
    auto archive = ZipArchive::fromData(zip, {}, &error);
    QVERIFY2(archive, qPrintable(error));
    QCOMPARE(archive->findEnding(QStringLiteral(".pdf")), 0);
    const QString target = dir.filePath(QStringLiteral("out/temp_file.pdf"));
    QVERIFY2(archive->extractTo(0, target, &error), qPrintable(error));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files), QStringList({"temp_file.pdf"}));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("escape.pdf"))));
    QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("../escape.pdf"))));
  }

  // The file under the target's name is replaced only once the new one is
  // whole, so a reader holding the old file open keeps reading it.
  void replacesByRenaming() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("temp_file.pdf"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old book");
    old.close();
    // Opened before extraction: afterwards this handle still reads the old bytes, while a fresh
    // open reads the new ones.
    QFile reader(target);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    auto archive = ZipArchive::fromData(bookgen::zip({bookgen::entry(QStringLiteral("b.pdf"), "new book")}));
    QVERIFY(archive);
    QVERIFY(archive->extractTo(0, target));
    QCOMPARE(reader.readAll(), QByteArray("old book"));
    QFile fresh(target);
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    QCOMPARE(fresh.readAll(), QByteArray("new book"));
  }
};

LORVENDA_TEST(TestZipArchive)
#include "test_zip_archive.moc"
