#pragma once
// Pieces for PDF files written by hand: numbered objects with their
// cross-reference table, compressed streams, and a TrueType font whose lines
// Qt shapes (Arabic letters joined, marks placed) and which is embedded as a
// composite font with a ToUnicode map, the way typesetting tools write it.
#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRawFont>
#include <QString>
#include <functional>

namespace pdfgen {

// A number as PDF content writes it: at most three decimals, no trailing zeros.
QByteArray pdfNumber(double v);
// Four upper-case hex digits.
QByteArray hex4(uint v);
// A stream object; compressed with /FlateDecode when asked.
QByteArray streamObject(const QByteArray &content, bool compress = false, const QByteArray &extraKeys = {});
// Writes numbered objects (objects[0] is object 1) with a cross-reference
// table; `root` names the catalog.
bool writeObjects(const QString &path, const QList<QByteArray> &objects, int root);

class ShapedFont {
public:
  // How a zero-width non-joiner is drawn: not at all, as the space glyph
  // moved back over its own width (what many typesetting tools do), or as
  // the font's own zero-width glyph.
  enum class Joiner { Hidden, SpaceGlyph, OwnGlyph };

  struct Glyph {
    quint32 id = 0;
    double x = 0;  // thousandths of an em from the start of the line
    double y = 0;  // thousandths of an em above the baseline
  };
  struct Span {
    double left = 0;  // thousandths of an em from the start of the line
    double right = 0;
  };
  struct Line {
    QList<Glyph> glyphs;  // visual order, left to right
    double width = 0;
    QList<Span> words;    // in the order of the text
  };

  explicit ShapedFont(const QString &fontFile, Joiner joiner = Joiner::Hidden);
  [[nodiscard]] bool isValid() const { return raw_.isValid(); }

  // A line of words shaped one by one; right to left when `rtl`.
  Line shapeLine(const QString &line, bool rtl = true);
  // The text each glyph used so far stands for.
  [[nodiscard]] const QMap<quint32, QString> &texts() const { return texts_; }
  [[nodiscard]] double width(quint32 glyph) const { return widths_.value(glyph); }
  // Extent above and below the baseline in thousandths of an em (both positive).
  [[nodiscard]] double ascent() const { return raw_.ascent(); }
  [[nodiscard]] double descent() const { return raw_.descent(); }

  // What the embedded font keeps besides its outlines, and which glyphs the
  // ToUnicode map names.
  struct Embedding {
    bool glyphNames = false;  // the 'post' table
    bool charMap = false;     // the 'cmap' table
    std::function<bool(quint32 glyph, const QString &text)> mapped;  // default: all
    bool toUnicode = true;  // false: the font names no ToUnicode map at all
  };
  // The font's objects, numbered from `first`: the composite font (the one
  // to put in a page's resources), its CID font, descriptor, font file and
  // ToUnicode map.
  [[nodiscard]] QList<QByteArray> objects(int first, const QByteArray &name, const Embedding &how) const;

  // Content that shows a shaped line with its left end at (x, baseline),
  // after "/F size Tf" was set.
  [[nodiscard]] QByteArray show(const Line &line, double x, double baseline, double size) const;

private:
  struct Word {
    QList<Glyph> glyphs;
    double width = 0;
  };
  double advance(quint32 glyph) const;
  void use(quint32 glyph, const QString &text);
  Word word(const QString &text, bool rtl);

  QByteArray data_;
  QFont font_;
  QRawFont raw_;
  Joiner joiner_;
  quint32 space_ = 0;
  QHash<QString, Word> words_;
  QMap<quint32, QString> texts_;
  QMap<quint32, double> widths_;
};

}  // namespace pdfgen
