// Pages whose text is hard to read back the way the page shows it: fonts
// whose ToUnicode map leaves some glyphs out or that have none, non-joiners
// inside Persian words, vowelled Arabic, and a word broken by a hyphen at a
// line end. Every line is shaped by Qt and drawn glyph by glyph in visual
// order, as typesetting tools write it.
#include "pdf_generator.h"
#include "pdf_shaped_font.h"

#include <map>
#include <memory>

namespace pdfgen {
namespace {
const char *kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *kNaskh = ":/store/fonts/Amiri-Regular.ttf";
constexpr double kPageWidth = 595;
constexpr double kPageHeight = 842;
constexpr double kMargin = 50;
constexpr double kSize = 16;
constexpr double kLineStep = 32;

// The letters whose glyphs most fonts here leave out of their map: yeh,
// kaf and gaf, Persian and Arabic, as a real user's guide did.
bool yehKafGaf(const QString &text) {
  for (QChar c : text) {
    const QString letters = c.decomposition().isEmpty() ? QString(c) : c.decomposition();
    for (QChar l : letters)
      if (l == QChar(0x06CC) || l == QChar(0x06A9) || l == QChar(0x06AF) || l == QChar(0x064A) || l == QChar(0x0643))
        return true;
  }
  return false;
}

struct FontChoice {
  const char *file;
  ShapedFont::Joiner joiner;
  ShapedFont::Embedding embedding;
};

FontChoice fontOf(TextCase c) {
  ShapedFont::Embedding bare;
  bare.mapped = [](quint32, const QString &text) { return !yehKafGaf(text); };
  ShapedFont::Embedding named = bare;
  named.glyphNames = true;
  ShapedFont::Embedding charMap = bare;
  charMap.charMap = true;
  ShapedFont::Embedding noMap;
  noMap.toUnicode = false;
  noMap.charMap = true;
  ShapedFont::Embedding noMapNamed = noMap;
  noMapNamed.glyphNames = true;
  switch (c) {
    case TextCase::UnmappedNamed: return {kSans, ShapedFont::Joiner::Hidden, named};
    case TextCase::UnmappedCharMap: return {kSans, ShapedFont::Joiner::Hidden, charMap};
    case TextCase::UnmappedBare: return {kSans, ShapedFont::Joiner::Hidden, bare};
    case TextCase::JoinerAsSpace: return {kSans, ShapedFont::Joiner::SpaceGlyph, named};
    case TextCase::JoinerGlyph: return {kSans, ShapedFont::Joiner::OwnGlyph, charMap};
    case TextCase::Vowelled: return {kNaskh, ShapedFont::Joiner::Hidden, named};
    case TextCase::Hyphenated: return {kSans, ShapedFont::Joiner::Hidden, {}};
    case TextCase::NoMapJoiner: return {kSans, ShapedFont::Joiner::OwnGlyph, noMap};
    case TextCase::NoMapVowelled: return {kNaskh, ShapedFont::Joiner::Hidden, noMapNamed};
  }
  return {kSans, ShapedFont::Joiner::Hidden, {}};
}
}  // namespace

QStringList textCaseLines(TextCase c) {
  switch (c) {
    case TextCase::UnmappedNamed:
    case TextCase::UnmappedCharMap:
    case TextCase::UnmappedBare:
      return {QStringLiteral("یک کتاب گرانبها برای کودکان"), QStringLiteral("راهنمای کاربر گام به گام"),
              QStringLiteral("کاربران گرامی این راهنما را بخوانند")};
    case TextCase::JoinerAsSpace:
    case TextCase::JoinerGlyph:
    case TextCase::NoMapJoiner:
      return {QStringLiteral("راهنمای زی\u200Cپرشین برای نوشتن"),
              QStringLiteral("زی\u200Cپرشین را می\u200Cتوان به آسانی به کار برد"),
              QStringLiteral("کتاب\u200Cها و نوشته\u200Cهای زی\u200Cپرشین")};
    case TextCase::NoMapVowelled:
      // Shadda alone: where it takes a vowel, the two share one glyph whose
      // name tells only the shadda.
      return {QStringLiteral("ذَهَبَ أَبُو مُحَمّدٍ إِلَى المَدْرَسَةِ"),
              QStringLiteral("وَكَتَبَ أَبُو سَعِيدٍ رِسَالَةً طَوِيلَةً"),
              QStringLiteral("قَرَأَ أَبُو بَكْرٍ الكِتَابَ")};
    case TextCase::Vowelled:
      return {QStringLiteral("ذَهَبَ أَبُو مُحَمَّدٍ إِلَى المَدْرَسَةِ"),
              QStringLiteral("وَكَتَبَ أَبُو سَعِيدٍ رِسَالَةً طَوِيلَةً"),
              QStringLiteral("قَرَأَ أَبُو بَكْرٍ الكِتَابَ")};
    case TextCase::Hyphenated:
      return {QStringLiteral("The crew rolled the rocket out to the Launch-"),
              QStringLiteral("pad before dawn, and the launch went well.")};
  }
  return {};
}

bool writeTextCases(const QString &path, const QList<TextCase> &pages, QList<DrawnWord> *drawn) {
  if (pages.isEmpty()) return false;
  // 1 catalog, 2 page tree, then page and contents for each page, then five
  // objects for each font.
  QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", QByteArray()};
  std::map<TextCase, std::unique_ptr<ShapedFont>> fonts;
  QByteArray kids;
  const int firstFont = 3 + 2 * static_cast<int>(pages.size());
  QList<TextCase> order;  // fonts in object order
  for (int page = 0; page < pages.size(); ++page) {
    const TextCase c = pages[page];
    auto &font = fonts[c];
    if (!font) {
      font = std::make_unique<ShapedFont>(QString::fromUtf8(fontOf(c).file), fontOf(c).joiner);
      if (!font->isValid()) return false;
      order << c;
    }
    const int fontObject = firstFont + 5 * static_cast<int>(order.indexOf(c));
    const bool rtl = c != TextCase::Hyphenated;
    QByteArray content = "BT\n/F1 " + pdfNumber(kSize) + " Tf\n";
    double baseline = kPageHeight - kMargin - kSize;
    for (const QString &text : textCaseLines(c)) {
      const ShapedFont::Line line = font->shapeLine(text, rtl);
      const double x = rtl ? kPageWidth - kMargin - line.width * kSize / 1000 : kMargin;
      content += font->show(line, x, baseline, kSize) + "\n";
      if (drawn) {
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const double top = kPageHeight - baseline - font->ascent() * kSize / 1000;
        const double bottom = kPageHeight - baseline + font->descent() * kSize / 1000;
        for (qsizetype w = 0; w < words.size() && w < line.words.size(); ++w) {
          const ShapedFont::Span &s = line.words[w];
          drawn->append({page, words[w],
                         QRectF(QPointF(x + s.left * kSize / 1000, top), QPointF(x + s.right * kSize / 1000, bottom))});
        }
      }
      baseline -= kLineStep;
    }
    content += "ET\n";
    const int pageObject = 3 + 2 * page;
    kids += QByteArray::number(pageObject) + " 0 R ";
    objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pdfNumber(kPageWidth) + " " +
                   pdfNumber(kPageHeight) + "] /Resources << /Font << /F1 " + QByteArray::number(fontObject) +
                   " 0 R >> >> /Contents " + QByteArray::number(pageObject + 1) + " 0 R >>";
    objects << streamObject(content, true);
  }
  for (TextCase c : order) {
    const QList<QByteArray> font =
        fonts[c]->objects(static_cast<int>(objects.size()) + 1, "Case" + QByteArray::number(int(c)), fontOf(c).embedding);
    if (font.size() != 5) return false;
    objects += font;
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
  return writeObjects(path, objects, 1);
}

}  // namespace pdfgen
