/*
 * Builds deterministic sample books for the store tests and packs them into zip archives assembled
 * byte by byte. textBook writes one SQL script: a titles tree, one contents row per page of tagged
 * markup from pageLines, and extra_text rows for that page's footnote references. epubEntries
 * produces the zip entries of an EPUB package, epub zips them, and each *Archive function wraps a
 * finished book as the single entry of an outer zip. zip writes each local header and body in
 * order while collecting the central directory, then appends that directory and the end record.
 * The text and EPUB builders seed their own QRandomGenerator from the options, so the same options
 * give the same text.
 */
#include "book_generator.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QStringList>
#include <array>

namespace bookgen {
namespace {

// ------------------------------------------------------------------ zip

quint32 crc32(const QByteArray &data) {
  // Built once, on the first call, as a function-local static. Each entry is the CRC of one byte
  // after eight shift-and-xor steps.
  static const std::array<quint32, 256> table = [] {
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
      quint32 c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // The register starts at all ones and is inverted at the end. For empty data, c stays 0xFFFFFFFF
  // and the result is 0.
  quint32 c = 0xFFFFFFFFu;
  // Each byte picks a table entry from the low byte of the register. The uchar cast keeps bytes
  // above 0x7F from sign-extending into a negative index.
  for (const char ch : data) c = table[(c ^ static_cast<uchar>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Raw deflate: qCompress gives a 4-byte length and a zlib stream (2-byte
// header, deflate data, 4-byte checksum).
QByteArray deflateRaw(const QByteArray &data) {
  // qCompress puts a 4-byte length before a 2-byte zlib header and ends with a 4-byte checksum, so
  // mid(6, size - 10) keeps only the raw deflate data. For example, a 30-byte result yields bytes
  // 6 to 25, which is 20 bytes.
  const QByteArray z = qCompress(data, 6);
  return z.mid(6, z.size() - 10);
}

// Writes little-endian, as zip fields are; only the low 16 bits of v are written.
void put16(QByteArray &out, quint32 v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>((v >> 8) & 0xFF));
}
// Writes the low half first, so both halves stay little-endian.
void put32(QByteArray &out, quint32 v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Packs the year minus 1980 into bits 9 and up, the month into bits 5–8 and the day into bits 0–4.
// Both headers of every entry carry this stamp with a zero time.
constexpr quint32 kDosDate = ((2024 - 1980) << 9) | (1 << 5) | 1;

// ------------------------------------------------------------ text book

const QStringList &words(bool arabicLetters) {
  // Both lists are built once; the Arabic list is the plain one plus four words, so choosing
  // Arabic letters only widens the pool.
  static const QStringList plain = {
      QStringLiteral("کتاب"),   QStringLiteral("باران"),  QStringLiteral("خانه"),   QStringLiteral("دریا"),
      QStringLiteral("روشن"),   QStringLiteral("سپیده"),  QStringLiteral("آسمان"),  QStringLiteral("درخت"),
      QStringLiteral("کوچه"),   QStringLiteral("پنجره"),  QStringLiteral("شب"),     QStringLiteral("ستاره"),
      QStringLiteral("گفت‌وگو"), QStringLiteral("مهربان"), QStringLiteral("راه"),    QStringLiteral("زمین"),
      QStringLiteral("نگاه"),   QStringLiteral("دیروز"),  QStringLiteral("فردا"),   QStringLiteral("چراغ"),
      QStringLiteral("یادگار"), QStringLiteral("سکوت"),   QStringLiteral("رود"),    QStringLiteral("کوه"),
  };
  // Arabic kaf (ك), yeh (ي) and alef maksura (ى), which the import turns into
  // their Persian forms.
  static const QStringList arabic = plain + QStringList{QStringLiteral("كتاب"), QStringLiteral("زندگي"),
                                                        QStringLiteral("مصطفى"), QStringLiteral("يك")};
  // Returns a reference to a function-local static, so it stays valid after the call.
  return arabicLetters ? arabic : plain;
}

// Appends random words until the length reaches chars, so the result can run over by one word plus
// a space. A chars of zero or less gives an empty string.
QString sentence(QRandomGenerator &rng, int chars, bool arabicLetters) {
  const QStringList &w = words(arabicLetters);
  QString out;
  // The extra 16 leaves room for that overshoot.
  out.reserve(chars + 16);
  while (out.size() < chars) {
    // Puts a space only between words, never before the first one.
    if (!out.isEmpty()) out.append(QLatin1Char(' '));
    out.append(w.at(static_cast<int>(rng.bounded(w.size()))));
  }
  return out;
}

// A tiny PNG as a data address, the way pages carry their images.
QString inlineImage(int seed) {
  QImage img(8, 8, QImage::Format_RGB32);
  // The hue comes from the seed: page 14 gives 518 % 360 = 158.
  img.fill(QColor::fromHsv((seed * 37) % 360, 160, 200));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  // The PNG goes inline as a base64 data URL, with no separate file.
  return QStringLiteral("<img src=\"data:image/png;base64,%1\"/>").arg(QString::fromLatin1(png.toBase64()));
}

// The figure rich paragraphs refer to: a picture file of the book.
QByteArray figurePng() {
  // Draws the same picture on every call; no random values are used.
  QImage img(240, 140, QImage::Format_RGB32);
  img.fill(QColor(0xFFE3F2EF));
  QPainter p(&img);
  p.fillRect(QRect(0, 110, 240, 8), QColor(0xFF8D6E63));
  const QColor spines[] = {QColor(0xFF009883), QColor(0xFFF8AB46), QColor(0xFF18416D), QColor(0xFFC0504D)};
  // Each bar's top moves down by (i % 3) * 10 while its height shrinks by the same amount, so all
  // bars end at y = 110 on the shelf strip. The four colours repeat in a cycle.
  for (int i = 0; i < 8; ++i) p.fillRect(QRect(40 + i * 20, 50 + (i % 3) * 10, 16, 60 - (i % 3) * 10), spines[i % 4]);
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return png;
}

// Doubles each single quote for an SQL string literal; "a'b" becomes "a''b". No other escaping is
// done.
QString sqlText(QString text) { return text.replace(QLatin1Char('\''), QStringLiteral("''")); }

// The markup of one page, as lines (a page spreads over several lines of
// the script).
QStringList pageLines(const TextBookOptions &o, QRandomGenerator &rng, int page, bool chapterStart, int chapter,
                      int *footnotes) {
  QStringList lines;
  // Every page opens with its PageTag. The chapter title appears only at a chapter start, and the
  // subheading on page numbers divisible by four (not page indexes).
  lines << QStringLiteral("<PageTag>%1</PageTag>").arg(page);
  if (chapterStart) lines << QStringLiteral("<TitleTag>فصل %1</TitleTag>").arg(chapter);
  if (page % 4 == 0) lines << QStringLiteral("<UnderTitleTag2>بخش %1</UnderTitleTag2>").arg(page);
  int written = 0;
  int notes = 0;
  // Each paragraph aims for 120 to 359 characters. The loop stops once the sum of those targets
  // reaches pageChars, so the last paragraph can run past it. With a pageChars of zero or less,
  // the page holds only its tags.
  while (written < o.pageChars) {
    const int len = 120 + static_cast<int>(rng.bounded(240));
    QString para = sentence(rng, len, o.arabicLetters);
    // At most two references per page, numbered 1 and 2. Because of short-circuiting,
    // rng.bounded(3) is not drawn when footnotes are off or two notes exist, so this option shifts
    // all text drawn after it.
    if (o.footnotes && notes < 2 && rng.bounded(3) == 0) {
      ++notes;
      para += QStringLiteral(" <PavaraghTag>%1</PavaraghTag>").arg(notes);
    }
    // The apostrophe in this quote gets through to the script only because sqlText doubles it.
    if (rng.bounded(9) == 0) para += QStringLiteral(" «نقل قولِ کسی که گفت: دنیا'ی ما»");
    lines << QStringLiteral("<ParagraphTag>%1</ParagraphTag>").arg(para);
    written += len;
    // The block draws happen in a fixed order after each paragraph, so a seed always reproduces
    // the same page.
    if (rng.bounded(7) == 0)
      lines << QStringLiteral("<QuranTag>%1</QuranTag>").arg(sentence(rng, 40, o.arabicLetters));
    if (rng.bounded(9) == 0)
      lines << QStringLiteral("<HadithTag>%1</HadithTag>").arg(sentence(rng, 40, o.arabicLetters));
    if (rng.bounded(6) == 0)
      lines << QStringLiteral("<SherTag>%1<BeinMesra>%2</SherTag>")
                   .arg(sentence(rng, 24, o.arabicLetters), sentence(rng, 24, o.arabicLetters));
  }
  // Tables go on page numbers divisible by 5 and images on those divisible by 7, when enabled.
  if (o.tables && page % 5 == 0) {
    lines << QStringLiteral("<tableView border=\"1\">");
    for (int r = 0; r < 3; ++r)
      lines << QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                   .arg(sentence(rng, 10, o.arabicLetters), QString::number(r + page));
    lines << QStringLiteral("</tableView>");
  }
  if (o.images && page % 7 == 0) lines << inlineImage(page);
  // A line of code in the text whose quote, parenthesis and semicolon look
  // like the end of a statement.
  if (page % 11 == 0) lines << QStringLiteral("<ParagraphTag>print('سلام');</ParagraphTag>");
  *footnotes = notes;
  return lines;
}

// -------------------------------------------------------------- EPUB

QByteArray encodeFile(const EpubFile &file) {
  switch (file.encoding) {
  case EpubFile::Encoding::Utf8:
    return file.html.toUtf8();
  case EpubFile::Encoding::Utf8Bom:
    // Puts the three UTF-8 BOM bytes before the text.
    return QByteArray("\xEF\xBB\xBF") + file.html.toUtf8();
  case EpubFile::Encoding::Utf16Le:
  case EpubFile::Encoding::Utf16Be: {
    const bool le = file.encoding == EpubFile::Encoding::Utf16Le;
    QByteArray out;
    // Writes a BOM, then each UTF-16 unit as two bytes. 'A' (0x0041) becomes 41 00 in LE and 00 41
    // in BE. Characters outside the BMP pass through as their two surrogate units.
    out.reserve(2 + file.html.size() * 2);
    const auto put = [&](char16_t u) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      out.append(le ? lo : hi);
      out.append(le ? hi : lo);
    };
    put(0xFEFF);
    for (const QChar c : file.html) put(c.unicode());
    return out;
  }
  }
  // Reached only if the encoding holds a value outside the enum.
  return {};
}

// A paragraph of running text with the inline markup books carry: spans,
// bold words, a link, no-break spaces and now and then a picture.
QString richParagraph(QRandomGenerator &rng, int chars) {
  // Always uses the plain words, so rich EPUB text never carries the Arabic letter forms.
  const QStringList &w = words(false);
  QString out;
  out.reserve(chars * 2);
  int written = 0;
  while (written < chars) {
    const QString word = w.at(static_cast<int>(rng.bounded(w.size())));
    // About one separator in 23 is a numeric-entity no-break space.
    if (!out.isEmpty()) out += rng.bounded(23) == 0 ? QStringLiteral("&#160;") : QStringLiteral(" ");
    // Four of the 40 outcomes wrap the word (cases 0–3); the other 36 leave it plain.
    switch (rng.bounded(40)) {
    case 0:
      out += QStringLiteral("<span class=\"c1\">%1</span>").arg(word);
      break;
    case 1:
      out += QStringLiteral("<b>%1</b>").arg(word);
      break;
    case 2:
      out += QStringLiteral("<span class=\"c2\"><i>%1</i></span>").arg(word);
      break;
    case 3:
      // The chained arg fills %1 with the link number (0–99), then %2 with the word.
      out += QStringLiteral("<a href=\"#n%1\">%2</a>").arg(rng.bounded(100)).arg(word);
      break;
    default:
      out += word;
    }
    // Counts the word plus one separator and ignores markup, so chars measures the visible text,
    // roughly.
    written += static_cast<int>(word.size()) + 1;
  }
  // About one paragraph in 30 ends with the figure, by a path relative to the chapter file.
  if (rng.bounded(30) == 0) out += QStringLiteral(" <img src=\"../Images/figure.png\" alt=\"\"/>");
  return out;
}

QString chapterBody(const EpubOptions &o, QRandomGenerator &rng, const QString &title) {
  int paragraphs = o.paragraphsPerChapter;
  // With varySize, 24 paragraphs become 12 + 0..24, that is 12 to 36. max(1, …) keeps at least one
  // paragraph when paragraphsPerChapter is 0.
  if (o.varySize) paragraphs = std::max(1, paragraphs / 2 + static_cast<int>(rng.bounded(paragraphs + 1)));
  QString body = QStringLiteral("<h1>%1</h1>\n").arg(title.toHtmlEscaped());
  for (int p = 0; p < paragraphs; ++p) {
    // Rich chapters get a subheading before paragraphs 8, 16 and so on, never before the first.
    if (o.rich && p > 0 && p % 8 == 0) body += QStringLiteral("<h2>%1</h2>\n").arg(sentence(rng, 20, false));
    // Plain text is escaped; rich text is already markup and goes in as it is.
    const QString text = o.rich ? richParagraph(rng, o.paragraphChars) : sentence(rng, o.paragraphChars, false).toHtmlEscaped();
    body += QStringLiteral("<p>%1</p>\n").arg(text);
  }
  return body;
}

}  // namespace

// declaredSize and encrypted keep their defaults; tests set them on the returned entry.
ZipEntry entry(QString name, QByteArray data, bool deflate) {
  ZipEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.deflate = deflate;
  return e;
}

QByteArray zip(const QList<ZipEntry> &entries) {
  QByteArray out;
  QByteArray central;
  for (const ZipEntry &e : entries) {
    const QByteArray name = e.name.toUtf8();
    // The CRC is taken over the uncompressed data, while the size fields below use the stored
    // body.
    const QByteArray body = e.deflate ? deflateRaw(e.data) : e.data;
    const quint32 crc = crc32(e.data);
    // declaredSize replaces only the uncompressed-size field in both headers; the compressed size
    // is always the real body length.
    const quint32 size = e.declaredSize.value_or(static_cast<quint32>(e.data.size()));
    // Bit 11 marks UTF-8 names. Bit 0 only claims encryption; the data is written as it is either
    // way.
    const quint32 flags = 0x0800u | (e.encrypted ? 1u : 0u);  // UTF-8 names
    // Method 8 is deflate, 0 is stored.
    const quint32 method = e.deflate ? 8 : 0;
    // Taken before the local header is written; the central record needs it to point back at that
    // header.
    const quint32 offset = static_cast<quint32>(out.size());

    // Local header: signature, version needed, flags, method, zero time, date, CRC, both sizes,
    // name length and a zero extra length. The name and body follow directly, with no data
    // descriptor.
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, flags);
    put16(out, method);
    put16(out, 0);
    put16(out, kDosDate);
    put32(out, crc);
    put32(out, static_cast<quint32>(body.size()));
    put32(out, size);
    put16(out, static_cast<quint32>(name.size()));
    put16(out, 0);
    out += name;
    out += body;

    // The central record repeats those fields and adds version made by, zero comment, disk and
    // attribute fields, and the local header's offset.
    put32(central, 0x02014b50);
    put16(central, 20);
    put16(central, 20);
    put16(central, flags);
    put16(central, method);
    put16(central, 0);
    put16(central, kDosDate);
    put32(central, crc);
    put32(central, static_cast<quint32>(body.size()));
    put32(central, size);
    put16(central, static_cast<quint32>(name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, offset);
    central += name;
  }
  // The central directory starts right after the last body.
  const quint32 centralOffset = static_cast<quint32>(out.size());
  out += central;
  // End record: zero disk numbers, the entry count twice, the directory's size and offset, and an
  // empty comment. put16 keeps only the low 16 bits of counts above 65535.
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<quint32>(entries.size()));
  put16(out, static_cast<quint32>(entries.size()));
  put32(out, static_cast<quint32>(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

TextBook textBook(const TextBookOptions &o) {
  // One generator serves the whole book, so page text and footnote sentences draw in page order.
  QRandomGenerator rng(o.seed);
  const QString key = o.bookKey;
  TextBook book;
  QString s;
  s.reserve(static_cast<qsizetype>(o.pages) * (o.pageChars + 600) + 4096);
  // The script creates only extra_text; it inserts into titles and contents as they stand.
  s += QStringLiteral(
      "CREATE TABLE IF NOT EXISTS extra_text (id INTEGER PRIMARY KEY AUTOINCREMENT, book_id INTEGER, title TEXT, "
      "page_number INTEGER, pavaragh_number INTEGER, type INTEGER);\n");
  // The root of the table of contents, then one entry per chapter.
  s += QStringLiteral("INSERT INTO titles (t1, t2, t3, t4, t5, t6, t7) VALUES (1, '%1', '0', '', '1', '%2', '');\n")
           .arg(QStringLiteral("فهرست"), key);
  // The root has id 1 and counts as the first title; chapters and sections take ids from 2 on, in
  // page order.
  book.titles = 1;
  // max guards the divisions below against a zero or negative pagesPerChapter.
  const int perChapter = std::max(1, o.pagesPerChapter);
  // t3 takes the parent id, t5 the page and t6 the book key. Headings go in without sqlText, since
  // the ones built here hold no quotes.
  const auto title = [&](int id, const QString &heading, int parent, int page) {
    s += QStringLiteral("INSERT INTO titles (t1, t2, t3, t4, t5, t6, t7) VALUES (%1, '%2', '%3', '', '%4', '%5', '');\n")
             .arg(id)
             .arg(heading)
             .arg(parent)
             .arg(page)
             .arg(key);
    ++book.titles;
  };
  int nextId = 2;
  int chapterId = 1;
  int sectionId = 1;
  for (int index = 0; index < o.pages; ++index) {
    const int page = o.firstPage + index;
    // For example, with 10 pages per chapter, index 13 gives inChapter 3 and chapter 2, which is
    // no chapter start.
    const int inChapter = index % perChapter;
    const bool chapterStart = inChapter == 0;
    const int chapter = index / perChapter + 1;
    if (chapterStart) {
      chapterId = nextId++;
      title(chapterId, QStringLiteral("فصل %1").arg(chapter), 1, page);
    }
    // A section starts at inChapter 0, 2, 4…, so index 4 of a chapter becomes section "x.3".
    if (o.treeDepth >= 2 && inChapter % 2 == 0) {
      sectionId = nextId++;
      title(sectionId, QStringLiteral("بخش %1.%2").arg(chapter).arg(inChapter / 2 + 1), chapterId, page);
    }
    // Depth 3 implies depth 2, so sectionId has already been set at the chapter's first page.
    if (o.treeDepth >= 3)
      title(nextId++, QStringLiteral("گفتار صفحهٔ %1").arg(page), sectionId, page);
    int notes = 0;
    const QStringList lines = pageLines(o, rng, page, chapterStart, chapter, &notes);
    // t1 is the running row number from 1; t2 and t3 both hold the page number. The page's lines
    // are joined with newlines and quote-escaped inside one literal.
    s += QStringLiteral("INSERT INTO contents (t1, t2, t3, t4, t5) VALUES (%1, %2, %3, '").arg(index + 1).arg(page).arg(page);
    s += sqlText(lines.join(QLatin1Char('\n')));
    s += QStringLiteral("', '%1');\n").arg(key);
    ++book.pages;
    // Footnote rows are numbered 1..notes to match the page's PavaraghTag numbers. Their sentences
    // draw from rng after the page's own text.
    for (int n = 1; n <= notes; ++n) {
      s += QStringLiteral("INSERT INTO extra_text (page_number, pavaragh_number, type, title, book_id) "
                          "VALUES (%1, %2, 0, '%3', '%4');\n")
               .arg(page)
               .arg(n)
               .arg(sqlText(QStringLiteral("پانوشت %1 صفحهٔ %2: ").arg(n).arg(page) +
                            sentence(rng, 60, o.arabicLetters)))
               .arg(key);
      ++book.footnotes;
    }
  }
  book.script = s.toUtf8();
  return book;
}

QByteArray textBookArchive(const TextBookOptions &options) {
  // Builds the book again from the options and stores only its script, as "<key>.txt".
  return zip({entry(options.bookKey + QStringLiteral(".txt"), textBook(options).script)});
}

QString xhtmlDocument(const QString &title, const QString &body) {
  // Escapes the title but inserts the body as it is. The stylesheet link is relative to the
  // document's folder.
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
                        "xml:lang=\"fa\" dir=\"rtl\">\n"
                        "<head><title>%1</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/></head>\n"
                        "<body>\n%2</body>\n</html>\n")
      .arg(title.toHtmlEscaped(), body);
}

QList<ZipEntry> epubEntries(const EpubOptions &o) {
  QRandomGenerator rng(o.seed);
  // Either "folder/" or empty, so that with no package folder the paths sit at the archive root.
  const QString folder = o.packageFolder.isEmpty() ? QString() : o.packageFolder + QLatin1Char('/');
  QList<ZipEntry> entries;
  // The media type comes first and is stored, as readers expect.
  entries.append(entry(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), false));
  entries.append(entry(QStringLiteral("META-INF/container.xml"),
                       QStringLiteral("<?xml version=\"1.0\"?>\n"
                                      "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                                      "<rootfiles><rootfile full-path=\"%1content.opf\" "
                                      "media-type=\"application/oebps-package+xml\"/></rootfiles>\n</container>\n")
                           .arg(folder)
                           .toUtf8()));
  // Escaped once here and reused in the nav, NCX and package documents.
  const QString title = o.title.toHtmlEscaped();
  QString manifest, spine, navPoints, navItems;
  int id = 0;
  // Gives each file the next "fN" id and writes it deflated under the folder. Its manifest href
  // has spaces as %20 and is escaped. Spine order follows the order of add calls.
  const auto add = [&](const EpubFile &file, bool inSpine, const QString &properties = {}) {
    ++id;
    entries.append(entry(folder + file.href, encodeFile(file)));
    manifest += QStringLiteral("<item id=\"f%1\" href=\"%2\" media-type=\"%3\"%4/>\n")
                    .arg(id)
                    .arg(QString(file.href).replace(QLatin1Char(' '), QStringLiteral("%20")).toHtmlEscaped(), file.mediaType,
                         properties.isEmpty() ? QString() : QStringLiteral(" properties=\"%1\"").arg(properties));
    if (inSpine) spine += QStringLiteral("<itemref idref=\"f%1\"/>\n").arg(id);
  };

  // Given files all go into the spine, and none of the generated extras is added.
  if (!o.files.isEmpty()) {
    for (const EpubFile &file : o.files) add(file, true);
  } else {
    // The cover is added before the chapters, so the spine opens with it.
    if (o.cover)
      add({QStringLiteral("cover.xhtml"),
           xhtmlDocument(QStringLiteral("جلد"), QStringLiteral("<div><img src=\"Images/cover.jpg\" alt=\"\"/></div>\n"))},
          true);
    for (int c = 1; c <= o.chapters; ++c) {
      // The pattern's %1 takes the chapter number: "chapter3.xhtml".
      const QString file = o.namePattern.arg(c);
      const QString chapterTitle = QStringLiteral("فصل %1").arg(c);
      // Chapter bodies draw from rng in chapter order, so the seed fixes every chapter.
      add({file, xhtmlDocument(chapterTitle, chapterBody(o, rng, chapterTitle))}, true);
      // The navPoint id and playOrder both equal the chapter number.
      navPoints += QStringLiteral("<navPoint id=\"n%1\" playOrder=\"%1\"><navLabel><text>%2</text></navLabel>"
                                  "<content src=\"%3\"/></navPoint>\n")
                       .arg(c)
                       .arg(chapterTitle, file.toHtmlEscaped());
      navItems += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n").arg(file.toHtmlEscaped(), chapterTitle);
    }
    // The navigation document is in the manifest with properties "nav" but stays out of the spine.
    add({o.navName, xhtmlDocument(title, QStringLiteral("<nav epub:type=\"toc\"><h1>%1</h1><ol>\n%2</ol></nav>\n")
                                                 .arg(QStringLiteral("فهرست"), navItems))},
        false, QStringLiteral("nav"));
    ++id;
    // Its fixed manifest id "ncx" matches the spine's toc="ncx" attribute written below.
    entries.append(entry(folder + QStringLiteral("toc.ncx"),
                         QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                        "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
                                        "<docTitle><text>%1</text></docTitle>\n<navMap>\n%2</navMap>\n</ncx>\n")
                             .arg(title, navPoints)
                             .toUtf8()));
    manifest += QStringLiteral("<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n");
    // Added directly, not through add, so its manifest item takes the fixed id "css".
    entries.append(entry(folder + QStringLiteral("style.css"), QByteArrayLiteral("body { direction: rtl; }\n")));
    // The figure beside the chapters' folder, where their "../Images/" leads.
    if (o.rich) entries.append(entry(QStringLiteral("Images/figure.png"), figurePng(), false));
    manifest += QStringLiteral("<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n");
  }
  // Written last, once the manifest and spine are complete. The identifier changes with the seed,
  // and the toc attribute appears only for generated books.
  entries.append(entry(folder + QStringLiteral("content.opf"),
                       QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\">\n"
                                      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                                      "<dc:identifier id=\"id\">urn:uuid:lorvenda-sample-%1</dc:identifier>\n"
                                      "<dc:title>%2</dc:title>\n<dc:language>fa</dc:language>\n</metadata>\n"
                                      "<manifest>\n%3</manifest>\n<spine%4 page-progression-direction=\"rtl\">\n%5</spine>\n"
                                      "</package>\n")
                           .arg(o.seed)
                           .arg(title, manifest, o.files.isEmpty() ? QStringLiteral(" toc=\"ncx\"") : QString(), spine)
                           .toUtf8()));
  return entries;
}

QByteArray epub(const EpubOptions &o) { return zip(epubEntries(o)); }

// Nests the finished EPUB as one entry of an outer zip.
QByteArray epubArchive(const EpubOptions &options) { return zip({entry(QStringLiteral("book.epub"), epub(options))}); }

// On average 24 paragraphs × 1500 characters × 300 chapters is about 10.8 million characters. Most
// are Persian letters, two bytes each in UTF-8, before any markup is added.
EpubOptions largeEpub() {
  EpubOptions o;
  o.title = QStringLiteral("کتاب بزرگ");
  o.chapters = 300;
  o.paragraphsPerChapter = 24;
  o.paragraphChars = 1500;
  o.varySize = true;
  o.rich = true;
  o.seed = 7;
  return o;
}

// The PDF is written into memory. At 72 dpi, painter units are points, and the 380-wide text boxes
// at x = 20 fit within A5's width.
QByteArray pdf(const PdfOptions &o) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setTitle(o.title);
  writer.setPageSize(QPageSize(QPageSize::A5));
  writer.setResolution(72);
  QPainter p(&writer);
  for (int page = 1; page <= o.pages; ++page) {
    // The writer starts with one page, so a new page is opened only from the second page on.
    if (page > 1) writer.newPage();
    QFont f = p.font();
    // The size goes back to 18 on each page, because the 12 set below carries over to the next
    // page.
    f.setPixelSize(18);
    p.setFont(f);
    p.drawText(QRect(20, 20, 380, 40), Qt::AlignLeft, o.title);
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(QRect(20, 80, 380, 400), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Page %1 of %2. The quick brown fox jumps over the lazy dog.").arg(page).arg(o.pages));
  }
  // Ending the painter finishes the PDF into bytes; they are complete only after this.
  p.end();
  return bytes;
}

QByteArray pdfArchive(const PdfOptions &options) { return zip({entry(QStringLiteral("book.pdf"), pdf(options))}); }

}  // namespace bookgen
