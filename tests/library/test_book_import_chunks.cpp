// How a text book's script is cut into chunks and how each chunk is changed
// before it runs.
#include "common/test_registry.h"

#include "services/book_import.h"

#include <QTest>
#include <sqlite3.h>

namespace {
// Every chunk of a script given as lines, as it would run.
QStringList chunksOf(const QStringList &lines, const QString &sampleOf = {}) {
  bookimport::ScriptChunker chunker;
  QStringList out;
  for (const QString &line : lines) {
    if (!chunker.addLine(line.toUtf8())) continue;
    QString error;
    const QByteArray sql = bookimport::prepareChunk(chunker.takeChunk(), sampleOf, &error);
    out << QString::fromUtf8(sql);
    if (!error.isEmpty()) out << QStringLiteral("ERROR: ") + error;
  }
  return out;
}
}  // namespace

class TestBookImportChunks : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The scanner asked after every piece gives sqlite3_complete's answer for
  // the text so far, whatever the piece boundaries cut through.
  void completenessFollowsSqlite_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "INSERT INTO t VALUES (1, 'a');";
    QTest::newRow("quote inside a value") << "INSERT INTO t VALUES ('it''s'); INSERT INTO t VALUES ('x');";
    QTest::newRow("end look-alike inside a value") << "INSERT INTO t VALUES ('print('''');'); ";
    QTest::newRow("double-quoted and bracketed names") << "INSERT INTO \"t;\" ([a;b]) VALUES (`x;`);";
    QTest::newRow("block comment") << "INSERT /* ; */ INTO t VALUES (1) /* open ; */;";
    QTest::newRow("line comment") << "INSERT INTO t VALUES (1); -- trailing ; words";
    QTest::newRow("unterminated comment") << "INSERT INTO t VALUES (1); /* never closed;";
    QTest::newRow("trigger body") << "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; SELECT 2; END;";
    QTest::newRow("temporary trigger") << "create temp trigger x before delete on t begin delete from u; end ;";
    QTest::newRow("explain") << "EXPLAIN CREATE TABLE x (a); SELECT 1;";
    // Each byte of the Persian letters, the semicolon and the doubled quote inside the value is
    // checked at cut points that fall mid-letter as well as between letters.
    QTest::newRow("persian text") << "INSERT INTO contents VALUES (1, 'کتابی با ;'' و ــ');";
    // The single dashes and the slash stand where comment openers could begin, and the text ends
    // on a dash, so a piece ending there must not be taken for a comment.
    QTest::newRow("dashes and slashes") << "SELECT 1 - -2 / 3; SELECT 4 -";
    QTest::newRow("only blanks") << "   \t ";
  }
  void completenessFollowsSqlite() {
    QFETCH(QString, text);
    const QByteArray all = text.toUtf8();
    // Pieces of every length from 1 to 7 bytes, as lines would arrive.
    for (int step = 1; step <= 7; ++step) {
      // One scanner serves every prefix of a step, so whatever it keeps between calls is tested at
      // each cut point rather than only on whole texts.
      bookimport::SqlCompleteScanner scanner;
      // Prefix ends grow by step and the last is clamped to the size: for a 10-byte text with step
      // 3 they are 3, 6, 9 and 10, and the loop stops after 10.
      for (qsizetype end = step;; end += step) {
        const QByteArray sofar = all.left(std::min(end, all.size()));
        // left() gives a separate array, and its constData is NUL-terminated at the prefix's end,
        // so sqlite3_complete sees only the prefix.
        const bool expected = sqlite3_complete(sofar.constData()) != 0;
        // On a mismatch, the message names the step and the prefix reached, so the failing cut can
        // be replayed.
        QVERIFY2(scanner.complete(sofar) == expected,
                 qPrintable(QStringLiteral("step %1 at \"%2\"").arg(step).arg(QString::fromUtf8(sofar))));
        if (end >= all.size()) break;
      }
    }
  }

  void chunks_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("sampleOf");
    QTest::addColumn<QStringList>("expected");

    // The lines are joined with nothing between them: 'ab', 'cd' and 'ef' become 'abcdef', with no
    // line feeds added.
    QTest::newRow("a statement over three lines")
        << QStringList{"INSERT INTO contents VALUES (1, 1, 1, 'ab", "cd", "ef', '9');"} << QString()
        << QStringList{"INSERT INTO contents VALUES (1, 1, 1, 'abcdef', '9');"};
    // The first line ends in ");" inside an open quoted value, so the chunker must keep the quote
    // open and not cut there.
    QTest::newRow("a page whose text holds the end mark stays whole")
        << QStringList{"INSERT INTO contents VALUES (1, 1, 1, 'print(''x'');", "more text', '9');",
                       "INSERT INTO contents VALUES (2, 2, 2, 'b', '9');"}
        << QString()
        << QStringList{"INSERT INTO contents VALUES (1, 1, 1, 'print(''x'');more text', '9');",
                       "INSERT INTO contents VALUES (2, 2, 2, 'b', '9');"};
    // The last statement never gets its end mark, so addLine never reports it complete, and
    // chunksOf never passes it to prepareChunk.
    QTest::newRow("lines without an end mark at the end are dropped")
        << QStringList{"INSERT INTO titles VALUES (1, 'a', '0', '', '1', '9', '');", "INSERT INTO contents VALUES (1,",
                       "1, 1, 'lost', 9)"}
        << QString() << QStringList{"INSERT INTO titles VALUES (1, 'a', '0', '', '1', '9', '');"};
    QTest::newRow("the footnote table's creation ends a chunk")
        << QStringList{"CREATE TABLE IF NOT EXISTS extra_text (id INTEGER PRIMARY KEY, book_id INTEGER);",
                       "INSERT INTO contents VALUES (1, 1, 1, 'a', '9');"}
        << QString()
        << QStringList{"CREATE TABLE IF NOT EXISTS extra_text (id INTEGER PRIMARY KEY, book_id INTEGER);",
                       "INSERT INTO contents VALUES (1, 1, 1, 'a', '9');"};
    // Unlike the extra_text creation above, a complete CREATE of another table does not close a
    // chunk; it is gathered with the next line, so chunks are not cut at every complete statement.
    QTest::newRow("a create without an end mark joins what follows")
        << QStringList{"CREATE TABLE IF NOT EXISTS images (id INTEGER);", "INSERT INTO images VALUES (1, '9', 'x');"}
        << QString()
        << QStringList{"CREATE TABLE IF NOT EXISTS images (id INTEGER);INSERT INTO images VALUES (1, '9', 'x');"};
    // An empty line adds no bytes: 'a' and 'b' meet as 'ab'.
    QTest::newRow("empty lines add nothing")
        << QStringList{"INSERT INTO contents VALUES (1, 1, 1, 'a", "", "b', '9');"} << QString()
        << QStringList{"INSERT INTO contents VALUES (1, 1, 1, 'ab', '9');"};
    QTest::newRow("arabic letters become persian")
        << QStringList{QString::fromUtf8("INSERT INTO contents VALUES (1, 1, 1, 'كتاب زندگي مصطفى', '9');")}
        << QString()
        << QStringList{QString::fromUtf8("INSERT INTO contents VALUES (1, 1, 1, 'کتاب زندگی مصطفی', '9');")};
    // The chunk's text goes through the page markup conversion: paragraph tags become breaks, the
    // heading gets its coloured form, and the page number with its blanks is removed.
    QTest::newRow("markup is converted")
        << QStringList{"INSERT INTO contents VALUES (1, 1, 1, '<ParagraphTag>x</ParagraphTag><TitleTag>h</TitleTag>"
                       "<PageTag> 12 </PageTag>', '9');"}
        << QString()
        << QStringList{"INSERT INTO contents VALUES (1, 1, 1, '<br>x<br><b><font color =\"#0049c3\" >h</font></b><br>', "
                       "'9');"};
    // Only the exact quoted key is swapped, including ''123'' inside a value, whose inner quotes
    // surround the key. '1234' and the unquoted 123 in the page text stay.
    QTest::newRow("a sample's key is swapped wherever it stands quoted")
        << QStringList{"INSERT INTO contents VALUES (1, 1, '123', 'page of 123 and ''123''', '123');",
                       "INSERT INTO titles VALUES (1, '1234', '0', '', '1', '123', '');"}
        << QStringLiteral("123")
        << QStringList{"INSERT INTO contents VALUES (1, 1, '123000000', 'page of 123 and ''123000000''', "
                       "'123000000');",
                       "INSERT INTO titles VALUES (1, '1234', '0', '', '1', '123000000', '');"};
    // The NUL is neither dropped nor used to end the text early; the chunk yields empty SQL plus
    // the error, giving the two entries expected.
    QTest::newRow("a NUL byte is refused, not cut short")
        << QStringList{QStringLiteral("INSERT INTO contents VALUES (1, 1, 1, 'a") + QChar(0) +
                       QStringLiteral("b', '9');")}
        << QString() << QStringList{QString(), "ERROR: the script holds a NUL byte"};
    // The byte order mark is removed only where it opens a chunk; the one between a and b in the
    // value passes through.
    QTest::newRow("a byte order mark opening a chunk goes, one inside the text stays")
        << QStringList{QStringLiteral("\uFEFFINSERT INTO contents VALUES (1, 1, 1, 'a\uFEFFb', '9');"),
                       QStringLiteral("\uFEFFINSERT INTO contents VALUES (2, 1, 1, 'c', '9');")}
        << QString()
        << QStringList{QStringLiteral("INSERT INTO contents VALUES (1, 1, 1, 'a\uFEFFb', '9');"),
                       QStringLiteral("INSERT INTO contents VALUES (2, 1, 1, 'c', '9');")};
  }
  void chunks() {
    QFETCH(QStringList, lines);
    QFETCH(QString, sampleOf);
    QFETCH(QStringList, expected);
    QCOMPARE(chunksOf(lines, sampleOf), expected);
  }

  // A chunk runs as the bytes it holds once they are known to be UTF-8; the
  // letters it normalises are found from their bytes.
  void chunkBytes_data() {
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QByteArray>("expected");  // empty: refused as not UTF-8
    const QByteArray head = "INSERT INTO contents VALUES (1, 1, 1, '";
    const QByteArray tail = "', '9');";
    // The two-byte form of U+0000 has to be refused rather than decoded to a NUL.
    QTest::newRow("overlong NUL") << head + "a\xC0\x80" + tail << QByteArray();
    QTest::newRow("encoded surrogate") << head + "\xED\xA0\x80" + tail << QByteArray();
    QTest::newRow("past U+10FFFF") << head + "\xF4\x90\x80\x80" + tail << QByteArray();
    QTest::newRow("letter cut short") << head + "\xD9" + tail << QByteArray();
    // The lone lead byte comes after the closing tail, so the check must reach the chunk's last
    // byte.
    QTest::newRow("cut short at the very end") << head + tail + "\xDB" << QByteArray();
    QTest::newRow("stray continuation byte") << head + "\x83" + tail << QByteArray();
    // U+0643 U+064A U+0649 among letters of two, three and four bytes, one of
    // them U+0663 (0xD9 0xA3), which stays.
    QTest::newRow("letters of every length") << head + "\xD9\x83\xD9\xA3\xE2\x80\x8C\xF0\x9F\x98\x80\xD9\x8A\xD9\x89" + tail
                                             << head + "\xDA\xA9\xD9\xA3\xE2\x80\x8C\xF0\x9F\x98\x80\xDB\x8C\xDB\x8C" + tail;
    // A normalised letter as the last two bytes shows the replacement reaches the end of the
    // chunk.
    QTest::newRow("normalised letter last") << head + tail + "\xD9\x83" << head + tail + "\xDA\xA9";
  }
  void chunkBytes() {
    QFETCH(QByteArray, chunk);
    QFETCH(QByteArray, expected);
    QString error;
    const QByteArray sql = bookimport::prepareChunk(chunk, QString(), &error);
    // An empty expected value marks a refusal, which must give both the error text and empty SQL.
    if (expected.isEmpty()) {
      QCOMPARE(error, QStringLiteral("the script is not UTF-8 text"));
      QVERIFY(sql.isEmpty());
    } else {
      QCOMPARE(error, QString());
      QCOMPARE(sql, expected);
    }
  }
};

LORVENDA_TEST(TestBookImportChunks)
#include "test_book_import_chunks.moc"
