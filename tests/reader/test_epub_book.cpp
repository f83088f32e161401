/*
 * Tests EPUB reading over archives built in memory by the book generator. Data rows carry archive
 * bytes together with the expected chapter names, error text or resource bytes. Each test feeds
 * them to EpubBook::fromData, EpubBook::open, EpubPackage::readResource or epub::resolveHref.
 * Damaged books are made by taking the generator's zip entries, then removing, editing or adding
 * one and zipping the list again. This way a lying header or an encryption flag reaches the
 * archive bytes themselves.
 */
#include "common/test_registry.h"

#include "book_generator.h"
#include "core/epub_book.h"
#include "screens/book_viewers/epub_chapters.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

using bookgen::EpubFile;

// Wraps text in a single paragraph of an XHTML document titled "t". The text goes in through arg()
// unescaped, so markup in it stays markup.
QString chapterHtml(const QString &text) {
  return bookgen::xhtmlDocument(QStringLiteral("t"), QStringLiteral("<p>%1</p>\n").arg(text));
}

// Defaults to UTF-8. encodings() passes the other encodings to test how each is decoded.
EpubFile file(const QString &href, const QString &text, EpubFile::Encoding encoding = EpubFile::Encoding::Utf8) {
  return EpubFile{href, chapterHtml(text), encoding};
}

// Only files is set, so every other generator option keeps its default.
QByteArray bookOf(const QList<EpubFile> &files) {
  bookgen::EpubOptions o;
  o.files = files;
  return bookgen::epub(o);
}

// The options are taken by value. Every entry whose name equals name exactly is dropped. A name
// that matches nothing leaves the archive whole.
QByteArray withoutEntry(bookgen::EpubOptions o, const QString &name) {
  QList<bookgen::ZipEntry> entries = bookgen::epubEntries(o);
  entries.removeIf([&](const bookgen::ZipEntry &e) { return e.name == name; });
  return bookgen::zip(entries);
}

// change edits the entry list in place before zipping, so field edits such as declaredSize or
// encrypted end up in the written archive.
QByteArray withEntries(bookgen::EpubOptions o, const std::function<void(QList<bookgen::ZipEntry> &)> &change) {
  QList<bookgen::ZipEntry> entries = bookgen::epubEntries(o);
  change(entries);
  return bookgen::zip(entries);
}

// Returns a pointer into entries, so writes through it change the list that is zipped afterwards.
// Returns nullptr when no entry has that name.
bookgen::ZipEntry *find(QList<bookgen::ZipEntry> &entries, const QString &name) {
  for (bookgen::ZipEntry &e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

}  // namespace

// Each test pairs a _data function, which builds archives and expectations, with a function that
// reads them and compares.
class TestEpubBook : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // What a book yields as chapters, or the error it ends in.
  void container_data() {
    QTest::addColumn<QByteArray>("epub");
    QTest::addColumn<QStringList>("chapters");
    QTest::addColumn<QString>("error");

    // plain, with three chapters, is reused by the error rows below.
    bookgen::EpubOptions plain;
    plain.chapters = 3;
    QTest::newRow("valid book: cover and navigation are no chapters")
        << bookgen::epub(plain)
        << QStringList{"chapter1.xhtml", "chapter2.xhtml", "chapter3.xhtml"} << QString();

    // The expected order is by character code. "Cover.xhtml" comes first because 'C' is below 'c',
    // and "ch10" comes before "ch2" because '1' is below '2'. Every name holding lowercase "cover"
    // or "book_toc" is left out, including Text/my_cover_page.xhtml, yet Cover.xhtml is kept.
    QTest::newRow("names sort as text, cover and book_toc skipped by exact case")
        << bookOf({file("ch2.xhtml", "two"), file("cover.xhtml", "c"), file("ch10.xhtml", "ten"),
                   file("book_toc.xhtml", "toc"), file("Cover.xhtml", "Cover"), file("ch1.xhtml", "one"),
                   file("Text/my_cover_page.xhtml", "c2")})
        << QStringList{"Cover.xhtml", "ch1.xhtml", "ch10.xhtml", "ch2.xhtml"} << QString();

    // "part 1" sorts before "part 2", and the Persian name comes after both because its first
    // letter's code is above 'p'.
    QTest::newRow("odd names: folders, blanks, Persian letters")
        << bookOf({file("Text/part 2.xhtml", "b"), file("Text/فصل.xhtml", "c"), file("Text/part 1.xhtml", "a")})
        << QStringList{"Text/part 1.xhtml", "Text/part 2.xhtml", "Text/فصل.xhtml"} << QString();

    bookgen::EpubOptions rootPackage;
    rootPackage.chapters = 2;
    // With packageFolder cleared, the package sits at the archive root, and chapter names carry no
    // folder prefix.
    rootPackage.packageFolder.clear();
    QTest::newRow("package at the archive's root")
        << bookgen::epub(rootPackage) << QStringList{"chapter1.xhtml", "chapter2.xhtml"} << QString();

    // Bytes that start like a zip archive but are not one.
    QTest::newRow("no book at all") << QByteArray("PK but not really") << QStringList() << "not an EPUB book";
    QTest::newRow("missing container") << withoutEntry(plain, "META-INF/container.xml") << QStringList()
                                       << "the book has no META-INF/container.xml";
    QTest::newRow("missing OPF") << withoutEntry(plain, "OEBPS/content.opf") << QStringList()
                                 << "the book has no OEBPS/content.opf";
    // The OPF is cut off mid-tag, so its XML cannot parse.
    QTest::newRow("broken OPF") << withEntries(plain,
                                               [](QList<bookgen::ZipEntry> &e) {
                                                 find(e, "OEBPS/content.opf")->data = "<package><manifest><item";
                                               })
                                << QStringList() << "OEBPS/content.opf is not well-formed XML";
    // The href climbs above the archive root, and the error must name it as given.
    QTest::newRow("chapter outside the book")
        << bookOf({file("../../etc/passwd", "x")}) << QStringList() << "../../etc/passwd lies outside the book";
    // A chapter of 8 MB of one letter: 1000 to 1 and more, as the archive says.
    QTest::newRow("zip bomb") << bookOf({file("ch1.xhtml", QString(8 << 20, QLatin1Char('a')))}) << QStringList()
                              << "compressed more than 100 to 1";
  }
  void container() {
    QFETCH(QByteArray, epub);
    QFETCH(QStringList, chapters);
    QFETCH(QString, error);
    QString why;
    // On failure why is filled. Error rows check only that it contains the expected text, so extra
    // detail around it still passes.
    const std::optional<EpubBook> book = EpubBook::fromData(epub, &why);
    if (!error.isEmpty()) {
      QVERIFY(!book);
      QVERIFY2(why.contains(error), qPrintable(why));
      return;
    }
    QVERIFY2(book, qPrintable(why));
    const epub_reader::Chapters found = epub_reader::chapters(book->content);
    QCOMPARE(found.names, chapters);
    QCOMPARE(found.texts.size(), chapters.size());
    // "<body>" shows that each chapter holds its document and not an error page.
    for (const QString &text : found.texts) QVERIFY(text.contains(QLatin1String("<body>")));
  }

  // A content file that cannot be read costs that chapter only: it reads
  // as an error page naming the file and why; the others read as they are.
  void damagedChapters_data() {
    QTest::addColumn<QByteArray>("epub");
    QTest::addColumn<QStringList>("chapters");
    QTest::addColumn<QStringList>("errors");  // per chapter, empty: read

    bookgen::EpubOptions plain;
    plain.chapters = 3;
    const QStringList three{"chapter1.xhtml", "chapter2.xhtml", "chapter3.xhtml"};
    QTest::newRow("missing chapter") << withoutEntry(plain, "OEBPS/chapter2.xhtml") << three
                                     << QStringList{"", "the book has no OEBPS/chapter2.xhtml", ""};
    // Halving declaredSize makes the entry's headers promise fewer bytes than it holds. The
    // expected text ends at ": ", so any reason after it matches.
    QTest::newRow("entry larger than it declares")
        << withEntries(plain,
                       [](QList<bookgen::ZipEntry> &e) {
                         bookgen::ZipEntry *c = find(e, "OEBPS/chapter1.xhtml");
                         c->declaredSize = static_cast<quint32>(c->data.size() / 2);
                       })
        << three << QStringList{"OEBPS/chapter1.xhtml cannot be read: ", "", ""};
    QTest::newRow("encrypted zip entry")
        << withEntries(plain, [](QList<bookgen::ZipEntry> &e) { find(e, "OEBPS/chapter2.xhtml")->encrypted = true; })
        << three << QStringList{"", "OEBPS/chapter2.xhtml is encrypted", ""};
    // The zip entry itself is not flagged. Only encryption.xml lists chapter3 by CipherReference,
    // and the expected message names it without the OEBPS/ folder.
    QTest::newRow("chapter listed as encrypted by the book")
        << withEntries(plain,
                       [](QList<bookgen::ZipEntry> &e) {
                         e << bookgen::entry(
                             "META-INF/encryption.xml",
                             "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                             "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                             "<enc:CipherData><enc:CipherReference URI=\"OEBPS/chapter3.xhtml\"/></enc:CipherData>"
                             "</enc:EncryptedData></encryption>");
                       })
        << three << QStringList{"", "", "chapter3.xhtml is encrypted"};
  }
  void damagedChapters() {
    QFETCH(QByteArray, epub);
    QFETCH(QStringList, chapters);
    QFETCH(QStringList, errors);
    QString why;
    const std::optional<EpubBook> book = EpubBook::fromData(epub, &why);
    QVERIFY2(book, qPrintable(why));
    const epub_reader::Chapters found = epub_reader::chapters(book->content);
    QCOMPARE(found.names, chapters);
    // The book must open, and only the chapter with an error expected may differ. Its text has to
    // begin with "Failed to load content: " followed by that row's error.
    for (int i = 0; i < chapters.size(); ++i) {
      const QString &text = found.texts.at(i);
      if (errors.at(i).isEmpty()) {
        QVERIFY(text.contains(QLatin1String("<body>")));
      } else {
        QVERIFY2(text.startsWith(QLatin1String("Failed to load content: ") + errors.at(i)), qPrintable(text));
      }
    }
  }

  // Chapter text is decoded by its byte order mark.
  void encodings_data() {
    QTest::addColumn<int>("encoding");
    QTest::newRow("UTF-8") << int(EpubFile::Encoding::Utf8);
    QTest::newRow("UTF-8 with mark") << int(EpubFile::Encoding::Utf8Bom);
    QTest::newRow("UTF-16 little-endian") << int(EpubFile::Encoding::Utf16Le);
    QTest::newRow("UTF-16 big-endian") << int(EpubFile::Encoding::Utf16Be);
  }
  void encodings() {
    QFETCH(int, encoding);
    // Persian letters, guillemets and an emoji outside the Basic Multilingual Plane. The UTF-16
    // rows therefore need a surrogate pair too.
    const QString text = QStringLiteral("سلام، کتاب «خوب» 😀");
    const EpubFile chapter = file("ch1.xhtml", text, static_cast<EpubFile::Encoding>(encoding));
    QString why;
    const std::optional<EpubBook> book = EpubBook::fromData(bookOf({chapter}), &why);
    QVERIFY2(book, qPrintable(why));
    // Exact equality with the generated html shows the text was decoded by its mark, and that the
    // mark did not end up in the content.
    QCOMPARE(book->content.html.value("ch1.xhtml").content, chapter.html);
  }

  void readsFromFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("temp_file.epub");
    QString why;
    QVERIFY(!EpubBook::open(path, &why));
    // The message names only the file name, not the temporary directory it lies in.
    QCOMPARE(why, QStringLiteral("cannot read temp_file.epub: no such file"));

    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Default options give three chapters, as the check below expects.
    out.write(bookgen::epub({}));
    out.close();
    const std::optional<EpubBook> book = EpubBook::open(path, &why);
    QVERIFY2(book, qPrintable(why));
    QCOMPARE(epub_reader::chapters(book->content).names.size(), 3);
  }

  // The book's own table of contents, from the navigation document or, in
  // an older book, from its NCX file.
  void navigation() {
    bookgen::EpubOptions o;
    o.chapters = 2;
    // why is optional; fromData is called here without it.
    const std::optional<EpubBook> withNav = EpubBook::fromData(bookgen::epub(o));
    QVERIFY(withNav);
    QCOMPARE(withNav->navigation.size(), 2);
    QCOMPARE(withNav->navigation.at(1).title, QStringLiteral("فصل 2"));
    QCOMPARE(withNav->navigation.at(1).fileName, QStringLiteral("chapter2.xhtml"));

    // Without the navigation document the NCX is read.
    const QByteArray ncxOnly = withEntries(o, [](QList<bookgen::ZipEntry> &e) {
      bookgen::ZipEntry *opf = find(e, "OEBPS/content.opf");
      opf->data.replace(" properties=\"nav\"", "");
      opf->data.replace("href=\"book_toc.xhtml\"", "href=\"toc.xhtml\"");
      e.removeIf([](const bookgen::ZipEntry &x) { return x.name == "OEBPS/book_toc.xhtml"; });
      e << bookgen::entry("OEBPS/toc.xhtml", "<html><body><p>old table</p></body></html>");
    });
    QString why;
    const std::optional<EpubBook> withNcx = EpubBook::fromData(ncxOnly, &why);
    QVERIFY2(withNcx, qPrintable(why));
    QCOMPARE(withNcx->navigation.size(), 2);
    QCOMPARE(withNcx->navigation.at(0).title, QStringLiteral("فصل 1"));
    QCOMPARE(withNcx->navigation.at(0).fileName, QStringLiteral("chapter1.xhtml"));
  }

  // An NCX whose titles hold markup of their own is read whole: every entry
  // of a long, nested table of contents, each title as its text.
  void ncxTitlesWithMarkup() {
    bookgen::EpubOptions o;
    o.chapters = 3;
    QString points;
    int n = 0;
    // 19 chapters of 9 sections each give 190 points, and n numbers their ids. Chapter c points at
    // chapter(c % 3 + 1), so chapter 1 points at chapter2.xhtml. Sections 3, 6 and 9 carry markup.
    // Index 3 is section 1.3 at depth 1. Index 180, after 18 × 10 points, is "Chapter 19" at depth
    // 0.
    for (int c = 1; c <= 19; ++c) {
      points += QStringLiteral("<navPoint id=\"p%1\"><navLabel><text>Chapter %2</text></navLabel>"
                               "<content src=\"chapter%3.xhtml\"/>\n")
                    .arg(++n)
                    .arg(c)
                    .arg(c % 3 + 1);
      for (int s = 1; s <= 9; ++s) {
        // Every third section's title names a command in code type, as manuals do.
        const QString title = s % 3 == 0 ? QStringLiteral("%1.%2 The <tt>lb config</tt> &amp; <i>build</i> command")
                                         : QStringLiteral("%1.%2 Section");
        points += QStringLiteral("<navPoint id=\"p%1\"><navLabel><text>%2</text></navLabel>"
                                 "<content src=\"chapter%3.xhtml#s%4\"/></navPoint>\n")
                      .arg(++n)
                      .arg(title.arg(c).arg(s))
                      .arg(c % 3 + 1)
                      .arg(s);
      }
      // The chapter's navPoint is closed only after its sections, which nests them one level
      // deeper.
      points += QStringLiteral("</navPoint>\n");
    }
    const QByteArray epub = withEntries(o, [&](QList<bookgen::ZipEntry> &e) {
      bookgen::ZipEntry *opf = find(e, "OEBPS/content.opf");
      // Without the nav property only the NCX written below is read.
      opf->data.replace(" properties=\"nav\"", "");
      find(e, "OEBPS/toc.ncx")->data = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                     "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
                                                     "<navMap>\n%1</navMap></ncx>\n")
                                           .arg(points)
                                           .toUtf8();
    });
    QString why;
    const std::optional<EpubBook> book = EpubBook::fromData(epub, &why);
    QVERIFY2(book, qPrintable(why));
    QCOMPARE(book->navigation.size(), 190);
    const EpubNavigationPoint &marked = book->navigation.at(3);
    // The tags are dropped and &amp; becomes &, leaving the title as plain text.
    QCOMPARE(marked.title, QStringLiteral("1.3 The lb config & build command"));
    QCOMPARE(marked.depth, 1);
    QCOMPARE(marked.fileName, QStringLiteral("chapter2.xhtml"));
    QCOMPARE(book->navigation.last().title, QStringLiteral("19.9 The lb config & build command"));
    QCOMPARE(book->navigation.at(180).title, QStringLiteral("Chapter 19"));
    QCOMPARE(book->navigation.at(180).depth, 0);
  }

  // A file that a chapter refers to (a picture), read from the book by its
  // address relative to the chapter; never a file outside the book.
  void resources_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<QByteArray>("bytes");  // empty: an error
    // Every href is resolved against Text/c1.xhtml inside OEBPS, so ../Images/a.png reaches
    // OEBPS/Images/a.png.
    QTest::newRow("beside the chapter's folder") << "../Images/a.png" << QByteArray("picture a");
    QTest::newRow("percent escapes") << "../Images/b%20c.png" << QByteArray("picture b c");
    QTest::newRow("from the book's root") << "/OEBPS/Images/a.png" << QByteArray("picture a");
    QTest::newRow("fragment and query dropped") << "../Images/a.png?x=1#top" << QByteArray("picture a");
    QTest::newRow("not in the book") << "../Images/none.png" << QByteArray();
    // Three steps up from OEBPS/Text goes above the archive root, so nothing is read even though
    // the file exists.
    QTest::newRow("leaves the book") << "../../../Images/a.png" << QByteArray();
    QTest::newRow("web address") << "https://example.org/a.png" << QByteArray();
    QTest::newRow("damaged entry") << "../Images/damaged.png" << QByteArray();
  }
  void resources() {
    QFETCH(QString, href);
    QFETCH(QByteArray, bytes);
    bookgen::EpubOptions o;
    o.files = {file("Text/c1.xhtml", "x")};
    const QByteArray epub = withEntries(o, [](QList<bookgen::ZipEntry> &e) {
      e << bookgen::entry("OEBPS/Images/a.png", "picture a") << bookgen::entry("OEBPS/Images/b c.png", "picture b c");
      // Its headers promise fewer bytes than it holds.
      bookgen::ZipEntry damaged = bookgen::entry("OEBPS/Images/damaged.png", QByteArray(4096, 'd'));
      // The headers promise 16 bytes, but the entry holds 4096.
      damaged.declaredSize = 16;
      e << damaged;
    });
    QString why;
    std::unique_ptr<EpubPackage> package = EpubPackage::fromData(epub, &why);
    QVERIFY2(package, qPrintable(why));
    QString error;
    const std::optional<QByteArray> read = package->readResource(QStringLiteral("Text/c1.xhtml"), href, &error);
    QCOMPARE(read.value_or(QByteArray()), bytes);
    // An error is reported exactly when no bytes come back.
    QCOMPARE(error.isEmpty(), !bytes.isEmpty());
  }

  void resolveHref_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("path");
    QTest::newRow("relative") << "OEBPS/" << "Text/ch1.xhtml" << "OEBPS/Text/ch1.xhtml";
    // From OEBPS/Text/, "." stays put, ".." goes back to OEBPS/, "Images/.." cancels out and "#p3"
    // is dropped. The result is OEBPS/ch1.xhtml.
    QTest::newRow("dots folded") << "OEBPS/Text/" << "./../Images/../ch1.xhtml#p3" << "OEBPS/ch1.xhtml";
    QTest::newRow("percent escapes") << "" << "a%20b/%D9%81.xhtml" << QStringLiteral("a b/ف.xhtml");
    // A leading slash resolves from the archive root and ignores base.
    QTest::newRow("from the root") << "OEBPS/" << "/ch1.xhtml" << "ch1.xhtml";
    QTest::newRow("leaves the book") << "OEBPS/" << "../../x.xhtml" << "";
    // %2e decodes to '.', so the climb is caught only after decoding.
    QTest::newRow("escaped dots leave the book") << "" << "%2e%2e/x.xhtml" << "";
    QTest::newRow("web address") << "OEBPS/" << "https://example.org/x.xhtml" << "";
    QTest::newRow("file address") << "OEBPS/" << "file:///etc/passwd" << "";
    // A colon after a slash is not read as a scheme, so the path is kept as it is.
    QTest::newRow("colon after a slash") << "" << "a/b:c.xhtml" << "a/b:c.xhtml";
  }
  void resolveHref() {
    QFETCH(QString, base);
    QFETCH(QString, href);
    QFETCH(QString, path);
    QCOMPARE(epub::resolveHref(base, href), path);
  }
};

LORVENDA_TEST(TestEpubBook)
#include "test_epub_book.moc"
