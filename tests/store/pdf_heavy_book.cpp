// The heavy book, built object by object with libqpdf, whose writer puts the
// objects into compressed object streams as current publishing tools do.
#include "pdf_heavy_book.h"

// qpdf 11 with std::shared_ptr throughout, without its transition warning.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QByteArray>
#include <QFile>
#include <QPointF>
#include <QRawFont>

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace pdfgen {
namespace {
using Obj = QPDFObjectHandle;

// Page size in points, used for the MediaBox inherited from the page-tree root, every page's
// CropBox and BleedBox, and the top of each XYZ destination.
constexpr double kWidth = 595;
constexpr double kHeight = 842;
// Page p belongs to chapter p / 20. Pages whose index is a multiple of 20 open a chapter with a
// heading, a new Sect element and a bookmark.
constexpr int kPagesPerChapter = 20;
// Section bookmarks start every 4 pages inside a chapter, five for a full chapter.
constexpr int kPagesPerSection = 4;
// A figure goes on pages whose 0-based index leaves remainder 9: the 10th, the 20th and so on.
constexpr int kFigureEvery = 10;
constexpr int kFanOut = 10;       // kids of a page-tree node
constexpr int kLeafEntries = 64;  // entries of a leaf of the name and number trees
// A budget, not a count of drawn lines: each paragraph spends its lines plus one, a heading 3 and
// a figure 15.
constexpr int kLinesPerPage = 42;

Obj name(const std::string &n) { return Obj::newName(n); }
Obj integer(long long v) { return Obj::newInteger(v); }
// Reals are written with two decimals.
Obj real(double v) { return Obj::newReal(v, 2); }
Obj text(const std::string &s) { return Obj::newString(s); }
Obj dict(std::initializer_list<std::pair<const char *, Obj>> items) {
  Obj d = Obj::newDictionary();
  for (const auto &[key, value] : items) d.replaceKey(key, value);
  return d;
}
Obj array(std::initializer_list<Obj> items) { return Obj::newArray(std::vector<Obj>(items)); }
Obj box(double x0, double y0, double x1, double y1) { return array({real(x0), real(y0), real(x1), real(y1)}); }

// Numbers for content streams, always with two decimals: 770 becomes "770.00".
std::string number(double v) { return QByteArray::number(v, 'f', 2).toStdString(); }

// Words that read the same on every run.
class Words {
public:
  // The multiply and add spread seeds, so neighbouring page seeds start far apart; all arithmetic
  // wraps modulo 2^32.
  explicit Words(quint32 seed) : state_(seed * 2654435761u + 12345u) {}
  // Appends words until the line holds at least minChars characters, so it can overrun by one
  // word; minChars of 0 or less gives an empty string. Each word costs one call to next(), so how
  // many calls a line uses depends on the words drawn.
  std::string line(int minChars) {
    static const char *const kWords[] = {
        "library", "reader",  "chapter", "margin",  "binding", "press",   "volume", "index",  "preface",
        "lazy",    "river",   "garden",  "letter",  "history", "method",  "signal", "figure", "table",
        "measure", "engine",  "lantern", "harbour", "quiet",   "between", "under",  "over",   "the",
        "of",      "and",     "a",       "to",      "in",      "that",    "with",   "for",    "as",
        "winter",  "copper",  "orchard", "compass", "ledger",  "thread",  "window", "stone",  "paper"};
    std::string out;
    while (static_cast<int>(out.size()) < minChars) {
      if (!out.empty()) out += ' ';
      out += kWords[next() % (sizeof(kWords) / sizeof(kWords[0]))];
    }
    return out;
  }
  // A linear congruential step; only the upper 24 bits are returned, and callers take them modulo
  // a small count.
  quint32 next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

private:
  quint32 state_;
};

// flags and italicAngle reach the file only for embedded faces; standardFont ignores them.
struct FontFace {
  const char *resource;
  const char *baseFont;
  const char *file;  // below the DejaVu folder; nullptr: a standard font, not embedded
  int flags;
  int italicAngle;
};
// The first entry also becomes the font of the running-head form. There are four standard faces
// and six embedded ones, each under its resource name in the shared /Font dictionary.
const FontFace kFaces[] = {
    {"/F1", "Times-Roman", nullptr, 34, 0},
    {"/F2", "Times-Bold", nullptr, 34, 0},
    {"/F3", "Helvetica", nullptr, 32, 0},
    {"/F4", "Courier", nullptr, 33, 0},
    {"/F5", "DejaVuSerif", "DejaVuSerif.ttf", 34, 0},
    {"/F6", "DejaVuSerif-Bold", "DejaVuSerif-Bold.ttf", 34, 0},
    {"/F7", "DejaVuSerif-Italic", "DejaVuSerif-Italic.ttf", 98, -11},
    {"/F8", "DejaVuSans", "DejaVuSans.ttf", 32, 0},
    {"/F9", "DejaVuSans-Bold", "DejaVuSans-Bold.ttf", 32, 0},
    {"/F10", "DejaVuSansMono", "DejaVuSansMono.ttf", 33, 0},
};
// An absolute folder: if any embedded face is missing there, embeddedFont returns null and
// writeHeavyBook returns false.
const char *const kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// A simple TrueType font over WinAnsi, the whole file embedded; a null
// handle when the file cannot be read.
Obj embeddedFont(QPDF &pdf, const FontFace &face) {
  QFile f(QString::fromLatin1(kFontFolder) + QString::fromLatin1(face.file));
  if (!f.open(QIODevice::ReadOnly)) return Obj::newNull();
  const QByteArray data = f.readAll();
  // Sized 1000 so advances come out in thousandths of an em, the unit of a PDF /Widths array.
  const QRawFont raw(data, 1000, QFont::PreferNoHinting);
  if (!raw.isValid()) return Obj::newNull();
  Obj widths = Obj::newArray();
  // One width for each code from 32 to 126, matching /FirstChar and /LastChar; a code whose lookup
  // gives no advance gets 500.
  for (char c = 32; c <= 126; ++c) {
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QLatin1Char(c)));
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    widths.appendItem(integer(advances.isEmpty() ? 500 : qRound(advances.first().x())));
  }
  // The stream holds the whole raw font, and /Length1 records that unencoded size.
  Obj file = Obj::newStream(&pdf, data.toStdString());
  file.getDict().replaceKey("/Length1", integer(data.size()));
  // QRawFont gives the descent as a positive distance, so it is negated; the bounding box, cap
  // height and stem are the same for every face.
  const Obj descriptor = pdf.makeIndirectObject(dict({
      {"/Type", name("/FontDescriptor")},
      {"/FontName", name(std::string("/") + face.baseFont)},
      {"/Flags", integer(face.flags)},
      {"/FontBBox", box(-1021, -463, 1793, 1232)},
      {"/ItalicAngle", integer(face.italicAngle)},
      {"/Ascent", integer(qRound(raw.ascent()))},
      {"/Descent", integer(-qRound(raw.descent()))},
      {"/CapHeight", integer(729)},
      {"/StemV", integer(80)},
      {"/FontFile2", file},
  }));
  return pdf.makeIndirectObject(dict({
      {"/Type", name("/Font")},
      {"/Subtype", name("/TrueType")},
      {"/BaseFont", name(std::string("/") + face.baseFont)},
      {"/FirstChar", integer(32)},
      {"/LastChar", integer(126)},
      {"/Widths", widths},
      {"/Encoding", name("/WinAnsiEncoding")},
      {"/FontDescriptor", descriptor},
  }));
}

// Standard fonts carry no widths or descriptor: the viewer supplies the metrics of these base
// fonts.
Obj standardFont(QPDF &pdf, const FontFace &face) {
  return pdf.makeIndirectObject(dict({{"/Type", name("/Font")},
                                      {"/Subtype", name("/Type1")},
                                      {"/BaseFont", name(std::string("/") + face.baseFont)},
                                      {"/Encoding", name("/WinAnsiEncoding")}}));
}

// A figure's pixels: a gradient of its own per figure.
Obj figure(QPDF &pdf, int seed) {
  // 160 x 120 pixels in three 8-bit channels, 57600 bytes. The seed shifts each channel by a
  // different step and & 0xFF wraps it, so figures on different pages differ.
  constexpr int w = 160, h = 120;
  std::string pixels;
  pixels.reserve(w * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      pixels += static_cast<char>((x * 255 / w + seed * 37) & 0xFF);
      pixels += static_cast<char>((y * 255 / h + seed * 11) & 0xFF);
      pixels += static_cast<char>(((x + y) * 2 + seed * 5) & 0xFF);
    }
  Obj image = Obj::newStream(&pdf, pixels);
  Obj d = image.getDict();
  d.replaceKey("/Type", name("/XObject"));
  d.replaceKey("/Subtype", name("/Image"));
  d.replaceKey("/Width", integer(w));
  d.replaceKey("/Height", integer(h));
  d.replaceKey("/ColorSpace", name("/DeviceRGB"));
  d.replaceKey("/BitsPerComponent", integer(8));
  return image;
}

// A form drawn in every page's running head.
Obj logo(QPDF &pdf, const Obj &font) {
  // The form draws a filled square and a label in /F1, which its own resources bind to the font
  // passed in; writeHeavyBook passes the first kFaces entry.
  Obj form = Obj::newStream(&pdf, "q 0 0.6 0.52 rg 0 0 20 20 re f Q BT /F1 9 Tf 24 6 Td (Lorvenda Press) Tj ET\n");
  Obj d = form.getDict();
  d.replaceKey("/Type", name("/XObject"));
  d.replaceKey("/Subtype", name("/Form"));
  // The 110 x 20 box clips the form; frameContent places its origin at 56, 806.
  d.replaceKey("/BBox", box(0, 0, 110, 20));
  d.replaceKey("/Resources", dict({{"/Font", dict({{"/F1", font}})}}));
  return form;
}

// A name or number tree over entries sorted by key, in leaves of
// kLeafEntries under one root; `entriesKey` is "/Names" or "/Nums".
Obj tree(QPDF &pdf, const std::vector<std::pair<Obj, Obj>> &entries, const char *entriesKey) {
  // Entries must already be sorted by key, since each leaf's /Limits takes its first and last
  // keys. 150 entries give leaves of 64, 64 and 22 under a root holding only /Kids.
  Obj kids = Obj::newArray();
  for (size_t i = 0; i < entries.size(); i += kLeafEntries) {
    const size_t end = std::min(entries.size(), i + kLeafEntries);
    Obj list = Obj::newArray();
    for (size_t k = i; k < end; ++k) {
      list.appendItem(entries[k].first);
      list.appendItem(entries[k].second);
    }
    kids.appendItem(pdf.makeIndirectObject(
        dict({{"/Limits", array({entries[i].first, entries[end - 1].first})}, {entriesKey, list}})));
  }
  return pdf.makeIndirectObject(dict({{"/Kids", kids}}));
}

// The page tree over the pages, kFanOut kids a node, level by level.
Obj pageTree(QPDF &pdf, const std::vector<Obj> &pages) {
  // Each pass groups up to kFanOut nodes under a new /Pages node, sums their leaf counts into
  // /Count and points each child's /Parent at it. 250 pages give 25 nodes, then 3, then a root
  // with /Count 250.
  std::vector<Obj> level = pages;
  std::vector<long long> counts(pages.size(), 1);
  // do-while: even a single page gets a /Pages node above it, so the root is never a page itself.
  do {
    std::vector<Obj> up;
    std::vector<long long> upCounts;
    for (size_t i = 0; i < level.size(); i += kFanOut) {
      Obj node = pdf.makeIndirectObject(dict({{"/Type", name("/Pages")}}));
      Obj kids = Obj::newArray();
      long long count = 0;
      for (size_t k = i; k < std::min(level.size(), i + kFanOut); ++k) {
        kids.appendItem(level[k]);
        level[k].replaceKey("/Parent", node);
        count += counts[k];
      }
      node.replaceKey("/Kids", kids);
      node.replaceKey("/Count", integer(count));
      up.push_back(node);
      upCounts.push_back(count);
    }
    level = std::move(up);
    counts = std::move(upCounts);
  } while (level.size() > 1);
  Obj root = level.front();
  // Inherited by every page.
  root.replaceKey("/MediaBox", box(0, 0, kWidth, kHeight));
  root.replaceKey("/Rotate", integer(0));
  return root;
}

// The running head and foot, outside the tagged content.
std::string frameContent(int page, int chapter) {
  return "/Artifact BMC\nq 0.4 G 0.5 w 56 800 m 539 800 l S Q\nq 1 0 0 1 56 806 cm /Fx1 Do Q\n"
         "BT /F3 8 Tf 360 808 Td (Chapter " + std::to_string(chapter + 1) + ") Tj ET\n"
         "BT /F3 9 Tf 290 40 Td (" + std::to_string(page + 1) + ") Tj ET\nEMC\n";
}

// Style of a body paragraph: the structure tag and font of its marked content, its size in points
// and the lines it asks of the page budget.
struct Paragraph {
  const char *tag;   // structure type
  const char *font;  // resource name
  double size;
  int lines;
};

}  // namespace

// A page count below 1 is refused. The fonts, the translucent state and the logo form are made
// once and shared by every page.
bool writeHeavyBook(const QString &path, int pages) {
  if (pages < 1) return false;
  // qpdf reports failures, such as a path it cannot write, by throwing exceptions derived from
  // std::exception; the catch below turns them into false.
  try {
    QPDF pdf;
    pdf.emptyPDF();
    Obj fonts = Obj::newDictionary();
    Obj timesRoman;
    for (const FontFace &face : kFaces) {
      Obj font = face.file ? embeddedFont(pdf, face) : standardFont(pdf, face);
      if (font.isNull()) return false;
      // The first font built, for the kFaces entry Times-Roman, also serves the logo form.
      if (!timesRoman.isInitialized()) timesRoman = font;
      fonts.replaceKey(face.resource, font);
    }
    // 40% opacity for both stroke and fill, used as /GS1 by the highlight appearances and listed
    // in every page's resources.
    const Obj translucent = pdf.makeIndirectObject(
        dict({{"/Type", name("/ExtGState")}, {"/CA", real(0.4)}, {"/ca", real(0.4)}}));
    const Obj head = logo(pdf, timesRoman);

    // Rounds up: 45 pages give 3 chapters, the last of 5 pages.
    const int chapters = (pages + kPagesPerChapter - 1) / kPagesPerChapter;
    std::vector<Obj> pageObjects;
    pageObjects.reserve(static_cast<size_t>(pages));
    // Every page object exists before any is filled, so links and bookmarks can name pages further
    // on.
    for (int p = 0; p < pages; ++p) pageObjects.push_back(pdf.makeIndirectObject(dict({{"/Type", name("/Page")}})));

    // Structure: the root holds one Document element, which holds one Sect per chapter, each
    // holding one element per marked heading, figure or paragraph.
    Obj structRoot = pdf.makeIndirectObject(dict({{"/Type", name("/StructTreeRoot")}}));
    Obj document = pdf.makeIndirectObject(
        dict({{"/Type", name("/StructElem")}, {"/S", name("/Document")}, {"/P", structRoot}}));
    Obj sections = Obj::newArray();
    // Null until the first page. Each chapter start stores the kids gathered for the previous
    // section before opening a new one; the last section is closed after the loop.
    Obj section;
    Obj sectionKids;
    // Parent-tree entries: key p, the page's /StructParents, mapped to that page's elements in
    // MCID order.
    std::vector<std::pair<Obj, Obj>> parentTree;

    for (int p = 0; p < pages; ++p) {
      Obj page = pageObjects[static_cast<size_t>(p)];
      const int chapter = p / kPagesPerChapter;
      if (p % kPagesPerChapter == 0) {
        if (section.isInitialized()) section.replaceKey("/K", sectionKids);
        section = pdf.makeIndirectObject(
            dict({{"/Type", name("/StructElem")}, {"/S", name("/Sect")}, {"/P", document}}));
        sectionKids = Obj::newArray();
        sections.appendItem(section);
      }

      // The body: paragraphs, a heading at a chapter's start, a code
      // block now and then, a figure on every tenth page; each paragraph
      // is marked content with its own structure element.
      Words words(static_cast<quint32>(p + 1));
      std::string body;
      Obj marked = Obj::newArray();
      // Baseline of the first body line, below the running head's rule at 800.
      double y = 770;
      int mcid = 0;
      int linesLeft = kLinesPerPage;
      Obj xobjects = dict({{"/Fx1", head}});
      // MCIDs restart at 0 on each page and count up, so an element's place in `marked` equals its
      // MCID, as the parent tree needs. Each element records its page and MCID and joins the
      // current section.
      auto addElement = [&](const char *tag) {
        const Obj element = pdf.makeIndirectObject(dict({{"/Type", name("/StructElem")},
                                                         {"/S", name(tag)},
                                                         {"/P", section},
                                                         {"/Pg", page},
                                                         {"/K", integer(mcid)}}));
        sectionKids.appendItem(element);
        marked.appendItem(element);
        return mcid++;
      };
      // A chapter's first page opens with a heading in /F9 at 18 points, taking 40 points of
      // height and 3 lines of budget.
      if (p % kPagesPerChapter == 0) {
        const int id = addElement("/H1");
        body += "/H1 <</MCID " + std::to_string(id) + ">> BDC\nBT /F9 18 Tf 56 " + number(y) +
                " Td (Chapter " + std::to_string(chapter + 1) + ": " + words.line(20) + ") Tj ET\nEMC\n";
        y -= 40;
        linesLeft -= 3;
      }
      // The 240 x 180 image is placed at x 177, centred on the page ((595 - 240) / 2 = 177.5),
      // with its top at y; only these pages carry /Im1.
      if (p % kFigureEvery == kFigureEvery - 1) {
        xobjects.replaceKey("/Im1", figure(pdf, p));
        const int id = addElement("/Figure");
        body += "/Figure <</MCID " + std::to_string(id) + ">> BDC\nq 240 0 0 180 177 " + number(y - 180) +
                " cm /Im1 Do Q\nEMC\n";
        y -= 200;
        linesLeft -= 15;
      }
      // Each paragraph spends lines + 1 of the budget and 13 points a line plus 8 of height. With
      // the full budget of 42, seven text paragraphs of 5 lines spend it exactly.
      while (linesLeft > 0) {
        // The order of calls on `words` decides every later word on the page: the second next() is
        // drawn only for text paragraphs, so reordering these calls changes the text.
        const bool code = words.next() % 7 == 0;
        const Paragraph para = code ? Paragraph{"/Code", "/F10", 8.5, 4}
                                    : Paragraph{"/P", (words.next() % 3 == 0) ? "/F1" : "/F5", 10.5, 5};
        // The last paragraph is cut to what the budget still allows.
        const int lines = std::min(para.lines, linesLeft);
        const int id = addElement(para.tag);
        // 13 TL sets the leading that T* moves by, matching the 13 points a line taken off y.
        body += std::string(para.tag) + " <</MCID " + std::to_string(id) + ">> BDC\nBT " + para.font + " " +
                number(para.size) + " Tf 13 TL 56 " + number(y) + " Td\n";
        for (int l = 0; l < lines; ++l) {
          // An italic phrase in every third line.
          body.append("(").append(words.line(l % 3 == 1 ? 40 : code ? 60 : 78)).append(l % 3 == 1 ? " ) Tj " : ") Tj ");
          if (l % 3 == 1)
            body.append("/F7 ").append(number(para.size)).append(" Tf (").append(words.line(12)).append(") Tj ")
                .append(para.font).append(" ").append(number(para.size)).append(" Tf ");
          body.append("T*\n");
        }
        body += "ET\nEMC\n";
        y -= 13 * lines + 8;
        linesLeft -= lines + 1;
      }
      // The frame stream comes first in /Contents, then the body.
      const Obj bodyStream = Obj::newStream(&pdf, body);
      const Obj frameStream = Obj::newStream(&pdf, frameContent(p, chapter));
      // Key p matches the /StructParents set on the page.
      parentTree.emplace_back(integer(p), pdf.makeIndirectObject(marked));

      // Links out and within, a highlight with its own appearance on every
      // third page, a note with its pop-up on every fifth.
      Obj annots = Obj::newArray();
      // Two rows, with tops at 700 and 500: a URI link, and 100 points lower a link within the
      // book.
      for (int k = 0; k < 2; ++k) {
        const double top = 700 - k * 200;
        annots.appendItem(pdf.makeIndirectObject(dict({
            {"/Type", name("/Annot")},
            {"/Subtype", name("/Link")},
            {"/Rect", box(56, top, 250, top + 12)},
            {"/Border", array({integer(0), integer(0), integer(0)})},
            {"/A", dict({{"/S", name("/URI")},
                         {"/URI", text("https://example.org/books/7/" + std::to_string(p + 1) + "/" +
                                       std::to_string(k))}})},
        })));
        // The first inner link jumps 17 pages on and the second 5 back, both wrapping: with 100
        // pages, page 2 links to pages 19 and 97 (0-based).
        const int target = (p + (k ? pages - 5 : 17)) % pages;
        annots.appendItem(pdf.makeIndirectObject(dict({
            {"/Type", name("/Annot")},
            {"/Subtype", name("/Link")},
            {"/Rect", box(300, top - 100, 500, top - 88)},
            {"/Border", array({integer(0), integer(0), integer(0)})},
            {"/Dest", array({pageObjects[static_cast<size_t>(target)], name("/XYZ"), integer(0),
                             integer(static_cast<long long>(kHeight)), integer(0)})},
        })));
      }
      // Pages 0, 3, 6 and so on get a highlight whose appearance fills 200 x 12 points through the
      // shared translucent state.
      if (p % 3 == 0) {
        Obj appearance = Obj::newStream(&pdf, "q /GS1 gs 1 0.9 0 rg 0 0 200 12 re f Q\n");
        Obj ad = appearance.getDict();
        ad.replaceKey("/Type", name("/XObject"));
        ad.replaceKey("/Subtype", name("/Form"));
        ad.replaceKey("/BBox", box(0, 0, 200, 12));
        ad.replaceKey("/Resources", dict({{"/ExtGState", dict({{"/GS1", translucent}})}}));
        annots.appendItem(pdf.makeIndirectObject(dict({
            {"/Type", name("/Annot")},
            {"/Subtype", name("/Highlight")},
            {"/Rect", box(56, 600, 256, 612)},
            {"/QuadPoints", array({integer(56), integer(612), integer(256), integer(612), integer(56), integer(600),
                                   integer(256), integer(600)})},
            {"/C", array({integer(1), real(0.9), integer(0)})},
            {"/CA", real(0.4)},
            {"/T", text("Reader")},
            {"/Contents", text(words.line(30))},
            {"/M", text("D:20240101120000Z")},
            {"/AP", dict({{"/N", appearance}})},
        })));
      }
      // Pages 0, 5, 10 and so on get a closed note and its pop-up. The note is made first so the
      // pop-up can name it as /Parent; then the note points back at the pop-up.
      if (p % 5 == 0) {
        Obj note = pdf.makeIndirectObject(dict({
            {"/Type", name("/Annot")},
            {"/Subtype", name("/Text")},
            {"/Rect", box(540, 700, 560, 720)},
            {"/Contents", text(words.line(60))},
            {"/Name", name("/Comment")},
            {"/Open", Obj::newBool(false)},
        }));
        const Obj popup = pdf.makeIndirectObject(dict({{"/Type", name("/Annot")},
                                                       {"/Subtype", name("/Popup")},
                                                       {"/Rect", box(560, 600, 700, 720)},
                                                       {"/Parent", note},
                                                       {"/Open", Obj::newBool(false)}}));
        note.replaceKey("/Popup", popup);
        annots.appendItem(note);
        annots.appendItem(popup);
      }

      // Each page gets a /Resources dictionary of its own. /Font and /GS1 point at the shared
      // objects, while /XObject holds the logo and, on figure pages, the image.
      page.replaceKey("/Resources", dict({
                                        {"/Font", fonts},
                                        {"/XObject", xobjects},
                                        {"/ExtGState", dict({{"/GS1", translucent}})},
                                        {"/ProcSet", array({name("/PDF"), name("/Text"), name("/ImageC")})},
                                    }));
      page.replaceKey("/Contents", array({frameStream, bodyStream}));
      page.replaceKey("/Annots", annots);
      // Ties the page to its parent-tree key p.
      page.replaceKey("/StructParents", integer(p));
      page.replaceKey("/CropBox", box(0, 0, kWidth, kHeight));
      // The trim box sits 9 points inside the media box on every side.
      page.replaceKey("/TrimBox", box(9, 9, kWidth - 9, kHeight - 9));
      page.replaceKey("/BleedBox", box(0, 0, kWidth, kHeight));
    }
    // Closes the last section, which no later chapter start stored.
    section.replaceKey("/K", sectionKids);
    document.replaceKey("/K", sections);
    structRoot.replaceKey("/K", document);
    structRoot.replaceKey("/ParentTree", tree(pdf, parentTree, "/Nums"));
    // Keys 0 to pages - 1 are in use, so the next free key is pages.
    structRoot.replaceKey("/ParentTreeNextKey", integer(pages));

    // Bookmarks: a closed one per chapter over one per section; a named
    // destination per chapter.
    Obj outlines = pdf.makeIndirectObject(dict({{"/Type", name("/Outlines")}}));
    std::vector<Obj> chapterItems;
    std::vector<std::pair<Obj, Obj>> dests;
    for (int c = 0; c < chapters; ++c) {
      const int first = c * kPagesPerChapter;
      // Padded to four digits, chapter 3 gives "chapter-0003", so string order follows chapter
      // order and the sorted name-tree leaves hold, up to 9999 chapters.
      const std::string key = QStringLiteral("chapter-%1").arg(c + 1, 4, 10, QLatin1Char('0')).toStdString();
      // /Fit shows the chapter's whole first page.
      dests.emplace_back(text(key), array({pageObjects[static_cast<size_t>(first)], name("/Fit")}));
      Obj item = pdf.makeIndirectObject(dict({{"/Title", text("Chapter " + std::to_string(c + 1))},
                                              {"/Parent", outlines},
                                              {"/Dest", text(key)}}));
      std::vector<Obj> children;
      // Section starts step by 4 and stop at the last page: with 45 pages, the last chapter starts
      // at 40 and gets sections at 40 and 44. first is always below pages, so every chapter has at
      // least one section.
      for (int s = first; s < std::min(pages, first + kPagesPerChapter); s += kPagesPerSection) {
        Obj child = pdf.makeIndirectObject(
            dict({{"/Title", text("Section " + std::to_string(c + 1) + "." + std::to_string(children.size() + 1))},
                  {"/Parent", item},
                  {"/Dest", array({pageObjects[static_cast<size_t>(s)], name("/XYZ"), integer(0),
                                   integer(static_cast<long long>(kHeight)), integer(0)})}}));
        // Siblings are chained both ways with /Next and /Prev.
        if (!children.empty()) {
          children.back().replaceKey("/Next", child);
          child.replaceKey("/Prev", children.back());
        }
        children.push_back(child);
      }
      item.replaceKey("/First", children.front());
      item.replaceKey("/Last", children.back());
      // A negative count shows the chapter closed, hiding its sections.
      item.replaceKey("/Count", integer(-static_cast<long long>(children.size())));
      if (!chapterItems.empty()) {
        chapterItems.back().replaceKey("/Next", item);
        item.replaceKey("/Prev", chapterItems.back());
      }
      chapterItems.push_back(item);
    }
    // There is at least one chapter, since pages is at least 1.
    outlines.replaceKey("/First", chapterItems.front());
    outlines.replaceKey("/Last", chapterItems.back());
    outlines.replaceKey("/Count", integer(static_cast<long long>(chapterItems.size())));

    Obj root = pdf.getRoot();
    root.replaceKey("/Pages", pageTree(pdf, pageObjects));
    root.replaceKey("/Outlines", outlines);
    root.replaceKey("/PageMode", name("/UseOutlines"));
    root.replaceKey("/Names", dict({{"/Dests", tree(pdf, dests, "/Names")}}));
    // Page indices 0 to 11 are labelled in lowercase roman numerals; from index 12 the labels
    // restart at 1 in decimal, so index 12 shows "1".
    root.replaceKey("/PageLabels", dict({{"/Nums", array({integer(0), dict({{"/S", name("/r")}}), integer(12),
                                                          dict({{"/S", name("/D")}, {"/St", integer(1)}})})}}));
    root.replaceKey("/StructTreeRoot", structRoot);
    root.replaceKey("/MarkInfo", dict({{"/Marked", Obj::newBool(true)}}));
    root.replaceKey("/Lang", text("en-GB"));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(dict({
                                             {"/Title", text("A Long Manual")},
                                             {"/Author", text("Lorvenda Press")},
                                             {"/Producer", text("lorvenda-store")},
                                             {"/CreationDate", text("D:20240101120000Z")},
                                         })));

    // The path in the local 8-bit encoding that the writer's C-string interface takes.
    const QByteArray file = QFile::encodeName(path);
    QPDFWriter writer(pdf, file.constData());
    // Generated object streams put the objects into compressed object streams behind a
    // cross-reference stream.
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.setStreamDataMode(qpdf_s_compress);
    // The file ID is derived from the content instead of being random, so runs with the same page
    // count are not told apart by their ID.
    writer.setDeterministicID(true);
    writer.write();
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

}  // namespace pdfgen
