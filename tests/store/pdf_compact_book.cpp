// A generated book in the form most publishers' files take: one text
// operator per line, Latin lines in a standard font, Persian lines shaped by
// Qt and drawn in visual order with one embedded font whose ToUnicode map
// leads every glyph back to its letters, both fonts shared by all pages and
// the content streams compressed.
#include "pdf_generator.h"
#include "pdf_shaped_font.h"

namespace pdfgen {
namespace {
const char *kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kBodySize = 11;
constexpr double kNumberSize = 40;
constexpr double kMargin = 40;
constexpr double kLineStep = 18;

QByteArray latinString(const QString &text) {
  QByteArray out = "(";
  for (char c : text.toLatin1()) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

bool isPersianLine(const QString &s) {
  for (QChar c : s)
    if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
  return false;
}
}  // namespace

bool writeCompactBook(const QString &path, int pages, int linesPerPage) {
  if (pages < 1) return false;
  ShapedFont persian(QString::fromLatin1(kFontFile));
  if (!persian.isValid()) return false;
  const double width = 595;
  const double height = 842;
  // 1 catalog, 2 page tree, 3 Helvetica, 4 Helvetica-Bold, 5 to 9 the
  // embedded font; then page and contents for each page.
  constexpr int kFirstPage = 10;
  QList<QByteArray> objects(kFirstPage - 1);
  const QByteArray resources = "/Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >> /MediaBox [0 0 " +
                               pdfNumber(width) + " " + pdfNumber(height) + "]";
  QByteArray kids;
  for (int page = 1; page <= pages; ++page) {
    const int pageObject = kFirstPage + (page - 1) * 2;
    kids += QByteArray::number(pageObject) + " 0 R ";
    QByteArray c = "BT\n";
    // The page number, large and centred (Helvetica digits are 0.556 em).
    const QByteArray number = QByteArray::number(page);
    const double numberWidth = number.size() * 0.556 * kNumberSize;
    c += "/F2 " + pdfNumber(kNumberSize) + " Tf 1 0 0 1 " + pdfNumber((width - numberWidth) / 2) + " " +
         pdfNumber(height - kMargin - kNumberSize * 0.8) + " Tm (" + number + ") Tj\n";
    double top = kMargin + 60;
    for (const QString &line : bookLines(page, linesPerPage)) {
      const double baseline = height - top - 13;
      if (isPersianLine(line)) {
        const ShapedFont::Line shaped = persian.shapeLine(line);
        const double x = width - kMargin - shaped.width * kBodySize / 1000;
        c += "/F3 " + pdfNumber(kBodySize) + " Tf " + persian.show(shaped, x, baseline, kBodySize) + "\n";
      } else {
        c += "/F1 " + pdfNumber(kBodySize) + " Tf 1 0 0 1 " + pdfNumber(kMargin) + " " + pdfNumber(baseline) +
             " Tm " + latinString(line) + " Tj\n";
      }
      top += kLineStep;
      if (top > height - 30) break;
    }
    c += "ET\n";
    objects << "<< /Type /Page /Parent 2 0 R " + resources + " /Contents " + QByteArray::number(pageObject + 1) +
                   " 0 R >>";
    objects << streamObject(c, true);
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>";
  const QList<QByteArray> font = persian.objects(5, "DejaVuSans", {});
  if (font.size() != 5) return false;
  for (int i = 0; i < 5; ++i) objects[4 + i] = font[i];
  return writeObjects(path, objects, 1);
}

}  // namespace pdfgen
