/*
 * Generates PDF files for tests: book-like documents drawn with QPainter on a QPdfWriter, and
 * hand-built object lists, passed to writeObjects, for what QPainter cannot produce (link actions
 * of several kinds, an empty page tree). writeBook turns bookLines into Page records and hands
 * them to writePages. writePasswordProtected writes such a book to a temporary directory and has
 * qpdf save an encrypted copy at the target path. writeOddSizes and writeNotPdf give pages of
 * extreme size and a file that is not a PDF at all.
 */
#include "pdf_generator.h"
#include "pdf_shaped_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

// Must be defined before the first qpdf header, which reads it.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace pdfgen {
namespace {
// A font that maps every shaped Persian glyph back to its letter, so that the
// text read from the file is the text written.
QString fontFamily() {
  // The static initializer registers the font once per process; if registration fails the list is
  // empty and the family name "DejaVu Sans" is used instead.
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    const QStringList f = QFontDatabase::applicationFontFamilies(id);
    return f.isEmpty() ? QStringLiteral("DejaVu Sans") : f.first();
  }();
  return family;
}

// One character in U+0600..U+06FF makes the whole line right-aligned in writePages.
bool isPersian(const QString &s) {
  for (QChar c : s)
    if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
  return false;
}

QImage picture(int seed) {
  QImage img(240, 160, QImage::Format_RGB32);
  // Hue depends on the seed: seed 3 gives 141 for the background and 321 for the shapes, so each
  // page index gets its own deterministic picture.
  img.fill(QColor::fromHsv((seed * 47) % 360, 120, 230));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor::fromHsv((seed * 47 + 180) % 360, 160, 200));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(80, 80), 50, 50);
  p.drawRect(140, 40, 70, 90);
  return img;
}

}  // namespace

// The first page's size must be set before QPainter::begin, which opens that page; later sizes are
// set just before newPage. An empty list or a failed begin returns false, otherwise the result of
// end().
bool writePages(const QString &path, const QList<Page> &pages) {
  if (pages.isEmpty()) return false;
  QPdfWriter writer(path);
  writer.setResolution(72);  // one unit a point
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setCreator(QStringLiteral("test generator"));
  auto setSize = [&writer](QSizeF s) {
    writer.setPageSize(QPageSize(s, QPageSize::Point, QString(), QPageSize::ExactMatch));
  };
  setSize(pages.first().size);
  QPainter p;
  if (!p.begin(&writer)) return false;
  QFont body(fontFamily());
  body.setPixelSize(11);
  QFont big(fontFamily());
  big.setPixelSize(40);
  big.setBold(true);
  for (int i = 0; i < pages.size(); ++i) {
    const Page &page = pages[i];
    if (i > 0) {
      setSize(page.size);
      writer.newPage();
    }
    const double w = page.size.width();
    if (page.imageOnly) {
      // Height is two thirds of the width, the 240x160 picture's ratio; on a 595 pt page that is
      // 515 by about 343 pt.
      p.drawImage(QRectF(40, 60, w - 80, (w - 80) * 2 / 3), picture(i));
      continue;
    }
    double y = 40;
    // A page number of 0 or less draws no heading, and the body starts at y 40 instead of 100.
    if (page.number > 0) {
      p.setFont(big);
      p.drawText(QRectF(0, y, w, 50), Qt::AlignHCenter | Qt::AlignTop, QString::number(page.number));
      y += 60;
    }
    p.setFont(body);
    for (const QString &line : page.lines) {
      const Qt::Alignment align = isPersian(line) ? Qt::AlignRight : Qt::AlignLeft;
      p.drawText(QRectF(40, y, w - 80, 18), align | Qt::AlignVCenter, line);
      y += 18;
      // Lines past 30 pt above the page bottom are dropped; on an 842 pt page drawing stops once y
      // exceeds 812.
      if (y > page.size.height() - 30) break;
    }
  }
  return p.end();
}

QStringList bookLines(int page, int lineCount) {
  static const QString persian[] = {
      QStringLiteral("کتاب خواندنی در باغ بهار"),
      QStringLiteral("دانش و کوشش راه رستگاری است"),
      QStringLiteral("می‌خواهم داستانی تازه بنویسم"),
      QStringLiteral("یک روز آفتابی در شهر کتاب"),
  };
  static const QString latin[] = {
      QStringLiteral("The quick brown fox jumps over the lazy dog"),
      QStringLiteral("Reading opens doors to distant lands"),
      QStringLiteral("A library keeps the memory of a people"),
  };
  QStringList lines;
  for (int l = 1; l <= lineCount; ++l) {
    if (l % 2)
      lines << QStringLiteral("%1 صفحه %2 سطر %3").arg(persian[(page + l) % 4]).arg(page).arg(l);
    else
      lines << QStringLiteral("%1, page %2 line %3").arg(latin[(page + l) % 3]).arg(page).arg(l);
  }
  return lines;
}

bool writeBook(const QString &path, int pages, const QList<int> &imageOnly, int linesPerPage) {
  QList<Page> list;
  list.reserve(pages);
  for (int i = 1; i <= pages; ++i) {
    Page p;
    p.number = i;
    // imageOnly holds 1-based page numbers; those pages get no text lines.
    p.imageOnly = imageOnly.contains(i);
    if (!p.imageOnly) p.lines = bookLines(i, linesPerPage);
    list << p;
  }
  return writePages(path, list);
}

bool writeLinks(const QString &path) {
  // 1 catalog, 2 pages, 3-5 pages, 6 font, 7-9 contents, 10.. annotations.
  auto text = [](int y, const char *s) {
    return QByteArray("BT /F1 14 Tf 60 ") + QByteArray::number(y) + " Td (" + s + ") Tj ET\n";
  };
  QByteArray page1 = text(760, "Web link") + text(720, "Go to page 3") + text(680, "Chapter two") +
                     text(640, "File link") + text(600, "Script address") + text(560, "Launch") +
                     text(520, "Script action");
  // Each link box spans from 8 pt below the text baseline to 20 pt above it.
  auto rect = [](int y) { return "/Rect [50 " + QByteArray::number(y - 8) + " 300 " + QByteArray::number(y + 20) + "]"; };
  QList<QByteArray> o;
  // The named destination "chapter2" points at object 4, the second page, at height 642.
  o << "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(chapter2) [4 0 R /XYZ 0 642 0]] >> >> >>";
  o << "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>";
  const QByteArray res = "/Resources << /Font << /F1 6 0 R >> >> /MediaBox [0 0 612 842]";
  o << "<< /Type /Page /Parent 2 0 R " + res + " /Contents 7 0 R /Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R] >>";
  o << "<< /Type /Page /Parent 2 0 R " + res + " /Contents 8 0 R >>";
  o << "<< /Type /Page /Parent 2 0 R " + res + " /Contents 9 0 R >>";
  o << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  o << streamObject(page1);
  o << streamObject(text(760, "Page two") + text(400, "Chapter two starts here"));
  o << streamObject(text(760, "Page three"));
  const QByteArray link = "<< /Type /Annot /Subtype /Link /Border [0 0 0] ";
  // Annotations 10 to 16 follow the order of the labels drawn on page 1; the second uses a direct
  // destination to object 5, the third page.
  o << link + rect(760) + " /A << /S /URI /URI (https://example.org/book?id=7) >> >>";
  o << link + rect(720) + " /Dest [5 0 R /Fit] >>";
  o << link + rect(680) + " /A << /S /GoTo /D (chapter2) >> >>";
  o << link + rect(640) + " /A << /S /URI /URI (file:///etc/passwd) >> >>";
  o << link + rect(600) + " /A << /S /URI /URI (javascript:alert\\(1\\)) >> >>";
  o << link + rect(560) + " /A << /S /Launch /F (calc.exe) >> >>";
  o << link + rect(520) + " /A << /S /JavaScript /JS (app.alert\\(1\\)) >> >>";
  return writeObjects(path, o, 1);
}

bool writeZeroPages(const QString &path) {
  // A catalog and a page tree whose Kids array is empty, with no page objects.
  return writeObjects(path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}, 1);
}

bool writeNotPdf(const QString &path) {
  QFile f(path);
  // Begins with the ZIP local-file signature so that content sniffing sees an archive.
  const QByteArray bytes = "PK\x03\x04 this is a zip archive, not a book\n";
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool writePasswordProtected(const QString &path) {
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
  // The plain copy lives in the temporary directory, which is removed when this function returns,
  // after qpdf has written the output.
  if (!writeBook(plain, 2)) return false;
  try {
    // qpdf keeps the names it is given: they must outlive it.
    const QByteArray in = QFile::encodeName(plain);
    const QByteArray out = QFile::encodeName(path);
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(in.constData());
    QPDFWriter w(pdf, out.constData());
    // User password "secret", owner password "owner-secret", with every permission flag set to
    // true.
    w.setR6EncryptionParameters("secret", "owner-secret", true, true, true, true, true, true, qpdf_r3p_full, true);
    w.write();
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

bool writeOddSizes(const QString &path) {
  QList<Page> pages;
  Page huge;
  huge.size = QSizeF(14400, 14400);
  huge.lines = QStringList{QStringLiteral("A very large page")};
  huge.number = 1;
  Page thin;
  // The thin page sets no lines, and the third page keeps Page's default size.
  thin.size = QSizeF(3, 5000);
  Page normal;
  normal.number = 3;
  normal.lines = bookLines(3, 5);
  pages << huge << thin << normal;
  return writePages(path, pages);
}

}  // namespace pdfgen
