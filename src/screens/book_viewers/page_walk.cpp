/*
 * Turns a parsed HTML body into a list of PageRuns plus one flattened text string, each run
 * recording its offset into that text. The Walker goes depth-first and carries a RunStyle down.
 * Text and line breaks extend the flattened text, while display-only runs such as table marks,
 * block ends and chapter no-break spaces add nothing to it. In chapter layout it also skips script
 * and style, reduces p and span contents to their characters, numbers the tags it passes so text
 * runs know their node, and trims leading and trailing blanks. keepTableViewCells renames rows and
 * cells inside table_view elements with a prefix so the walk does not count them as tags.
 */
#include "screens/book_viewers/page_walk.h"

#include "core/html_text.h"
#include "core/html_tree.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>

namespace page {
namespace {

const QColor kFootnoteBlue(0xFF2196F3);
// Colors pavaraghtag text in day mode; in night mode styleOf uses the theme's text color instead.
const QColor kFootnoteTagGrey = QColor::fromRgba(0x8A000000);
// Names the walk gives a stored table's rows and cells; no page holds them.
const QString kKeptPrefix = QStringLiteral("x-lv-");
constexpr char16_t kNoBreakSpace = 0x00A0;

using html::isCellTag;
using html::isRowTag;
using html::isTableTag;

// Consulted only in chapter layout, where it raises or lowers preformatted_ and so sets the
// preformatted flag of text runs inside.
bool isPreformatted(QStringView tag) {
  return tag == u"pre" || tag == u"listing" || tag == u"plaintext" || tag == u"xmp" || tag == u"textarea";
}

// Returns -1 when the attribute is missing, unparsable, not positive or at least 1e6; for example
// width=" 120 " gives 120 and width="0" gives -1.
double boxSide(const html::Node *img, QStringView name) {
  bool ok = false;
  const double v = img->attribute(name).trimmed().toDouble(&ok);
  return ok && v > 0 && v < 1e6 ? v : -1;
}

PageRun image(const html::Node *node, const QString &src) {
  static const QRegularExpression kData(QStringLiteral("data:image/[^;]+;base64,(.*)"));
  PageRun run;
  run.kind = PageRun::Kind::Image;
  run.src = src;
  run.width = boxSide(node, u"width");
  run.height = boxSide(node, u"height");
  // A data: URL returns here whether or not it decodes, so a failed decode keeps the default
  // source and is never treated as a network or book image.
  if (src.startsWith(QLatin1String("data:image/"))) {
    const auto m = kData.match(src);
    if (m.hasMatch()) {
      // Characters outside Latin-1 become "?", which fails the decoding.
      auto decoded = QByteArray::fromBase64Encoding(m.captured(1).toLatin1(),
                                                    QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
      if (decoded && !decoded.decoded.isEmpty()) {
        run.source = PageRun::ImageSource::Inline;
        run.data = std::move(decoded.decoded);
      }
    }
    return run;
  }
  // A relative address such as images/a.png has no scheme and goes to the book reader; file: or
  // ftp: addresses get no source.
  const QString scheme = QUrl(src).scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
    run.source = PageRun::ImageSource::Network;
  else if (scheme.isEmpty())
    run.source = PageRun::ImageSource::Book;  // a file of the book, if the viewer has one
  // Files and other schemes draw an empty box.
  return run;
}

// A table's rows and columns, counted as the walk meets them: a row starts
// a row, a cell the next column (and a first row, when none has started);
// nested tables are their own.
struct TableShape {
  int rows = 0;
  int columns = 0;
  int row = -1;
  int column = -1;

  // Resets column to -1 so the row's first cell becomes column 0; rows keeps the highest row index
  // plus one.
  void row_() {
    ++row;
    column = -1;
    rows = std::max(rows, row + 1);
  }
  void cell() {
    // A cell met before any row, such as a td directly under the table, opens row 0 first.
    if (row < 0) row_();
    ++column;
    columns = std::max(columns, column + 1);
  }
  // Nested tables are skipped whole, so their cells do not widen this one; two tr with three td
  // each give rows 2 and columns 3.
  void count(const html::Node *element) {
    for (const auto &child : element->children()) {
      if (!child->isElement()) continue;
      const QString &tag = child->tagName();
      if (isTableTag(tag)) continue;
      if (isRowTag(tag)) row_();
      if (isCellTag(tag)) cell();
      count(child.get());
    }
  }
};

class Walker {
public:
  Walker(Layout layout, const QColor &textColor, bool night)
      : chapter_(layout == Layout::Chapter), textColor_(textColor), night_(night) {}

  // trimEnd has to wait until every node is seen, because only then does end_ mark the last tag or
  // letter.
  WalkResult run(const html::Node *body) {
    walkChildren(body, RunStyle{}, false, false);
    if (chapter_) trimEnd();
    return {std::move(runs_), std::move(flat_)};
  }

private:
  struct Table {
    const html::Node *element;
    TableShape counter;  // where the walk stands
    // Tells leave() whether a TableStart was emitted, and so whether a TableEnd must close it.
    bool started = false;
  };

  void walkChildren(const html::Node *element, const RunStyle &style, bool afterRule, bool inText) {
    for (const auto &child : element->children()) {
      visit(child.get(), style, afterRule, inText);
      // Siblings after an hr, and their descendants, see afterRule, which makes a following br one
      // line end instead of two.
      if (child->isElement(u"hr")) afterRule = true;
    }
  }

  // `inText`: inside an element that the chapter preparation turns into its
  // text (a paragraph or a span), where only characters count.
  void visit(const html::Node *node, const RunStyle &style, bool afterRule, bool inText) {
    if (node->isText()) {
      if (!node->data().isEmpty()) addText(node->data(), style);
      return;
    }
    if (!node->isElement()) {
      // A comment counts as a tag for node numbering, except inside text that the chapter reduces
      // to characters.
      if (node->type() == html::NodeType::Comment && !inText) tag();
      return;
    }
    const QString &name = node->tagName();
    if (chapter_ && (name == u"script" || name == u"style")) return;
    const bool turnsToText = chapter_ && !inText && (name == u"p" || name == u"span");
    if (inText || turnsToText) {
      visitInText(node, style, afterRule);
      return;
    }
    // Prefixed rows and cells from keepTableViewCells neither advance node_ nor end the current
    // text node.
    const bool counted = !name.startsWith(kKeptPrefix);
    // The start tag counts here and the end tag at the bottom, so text before and after the
    // element lands in different nodes.
    if (counted) tag();
    if (name == u"br") {
      PageRun run;
      run.kind = PageRun::Kind::Break;
      run.text = afterRule ? QStringLiteral("\n") : QStringLiteral("\n\n");
      run.style = style;
      add(std::move(run));
    } else if (name == u"hr") {
      // In a chapter the rule sits between two BlockEnd runs so it stands in a block of its own.
      if (chapter_) addDisplay(PageRun::Kind::BlockEnd, style);
      PageRun run;
      run.kind = PageRun::Kind::Rule;
      add(std::move(run));
      if (chapter_) addDisplay(PageRun::Kind::BlockEnd, style);
    } else if (name == u"pavaragh") {
      // The marker becomes one bold blue run of its trimmed content; its children are not walked,
      // and an empty marker adds no run.
      const QString n = node->textContent().trimmed();
      if (!n.isEmpty()) {
        PageRun run;
        run.kind = PageRun::Kind::Footnote;
        run.text = n;
        run.style = style;
        run.style.bold = true;
        run.style.color = kFootnoteBlue;
        add(std::move(run));
      }
    } else if (name == u"img") {
      const QString src = node->attribute(u"src");
      if (!src.isEmpty()) add(image(node, src));
    } else {
      const RunStyle inner = styleOf(node, style);
      enter(node, inner);
      walkChildren(node, inner, afterRule, false);
      leave(node, inner);
    }
    if (counted) tag();
  }

  // Only the characters count; breaks and pictures are drawn only.
  void visitInText(const html::Node *node, const RunStyle &style, bool afterRule) {
    const QString &name = node->tagName();
    if (name == u"br") {
      addDisplay(PageRun::Kind::LineEnd, style);
    } else if (name == u"hr") {
      addDisplay(PageRun::Kind::BlockEnd, style);
    } else if (name == u"img") {
      const QString src = node->attribute(u"src");
      if (src.isEmpty()) return;
      PageRun run = image(node, src);
      run.displayOnly = true;
      add(std::move(run));
    } else {
      enter(node, style);
      walkChildren(node, style, afterRule, true);
      leave(node, style);
    }
  }

  void enter(const html::Node *node, const RunStyle &style) {
    const QString &name = node->tagName();
    if (isTableTag(name)) {
      tables_.push_back(Table{node, {}, false});
      // A stored table starts at once: the breaks before its first row
      // belong to it and draw nothing.
      if (!chapter_) {
        TableShape shape;
        shape.count(node);
        if (shape.rows > 0) start(style);
      }
    } else if (!tables_.empty() && isRowTag(name)) {
      start(style);
      tables_.back().counter.row_();
    } else if (!tables_.empty() && isCellTag(name)) {
      start(style);
      Table &t = tables_.back();
      t.counter.cell();
      PageRun cell;
      cell.kind = PageRun::Kind::CellStart;
      cell.row = t.counter.row;
      cell.column = t.counter.column;
      addDisplay(std::move(cell), style);
    } else if (chapter_ && isBlockElement(name)) {
      addDisplay(PageRun::Kind::BlockEnd, style);
    }
    if (chapter_ && isPreformatted(name)) ++preformatted_;
  }

  void leave(const html::Node *node, const RunStyle &style) {
    const QString &name = node->tagName();
    if (chapter_ && isPreformatted(name)) --preformatted_;
    // Only the element that pushed the entry pops it, so a mismatched table tag cannot drop an
    // enclosing table.
    if (isTableTag(name) && !tables_.empty() && tables_.back().element == node) {
      if (tables_.back().started) addDisplay(PageRun::Kind::TableEnd, style);
      tables_.pop_back();
    } else if (!tables_.empty() && isCellTag(name)) {
      addDisplay(PageRun::Kind::CellEnd, style);
    } else if (chapter_ && isBlockElement(name)) {
      addDisplay(PageRun::Kind::BlockEnd, style);
    }
  }

  // The table draws from its first row or cell on; what comes before (a
  // caption) stands above it.
  void start(const RunStyle &style) {
    // Counts the whole table up front so TableStart carries its size in row and column, at least 1
    // by 1 even when empty.
    Table &t = tables_.back();
    if (t.started) return;
    t.started = true;
    TableShape shape;
    shape.count(t.element);
    PageRun run;
    run.kind = PageRun::Kind::TableStart;
    run.row = std::max(1, shape.rows);
    run.column = std::max(1, shape.columns);
    addDisplay(std::move(run), style);
  }

  RunStyle styleOf(const html::Node *el, RunStyle style) const {
    const QString &tag = el->tagName();
    if (tag == u"b" || tag == u"strong") {
      style.bold = true;
    } else if (tag == u"i" || tag == u"em") {
      style.italic = true;
    } else if (tag == u"u") {
      style.underline = true;
    } else if (tag == u"font") {
      if (const auto c = parseColor(el->attribute(u"color"))) style.color = *c;
    } else if (tag == u"pavaraghtag") {
      style.color = night_ ? textColor_ : kFootnoteTagGrey;
    }
    return style;
  }

  // A chapter leaves its no-break spaces out.
  void addText(const QString &data, const RunStyle &style) {
    if (!chapter_) {
      addCounted(data, style);
      return;
    }
    qsizetype from = 0;
    for (qsizetype i = 0; i <= data.size(); ++i) {
      if (i < data.size() && data.at(i).unicode() != kNoBreakSpace) continue;
      if (i > from) addCounted(data.mid(from, i - from), style);
      if (i < data.size()) {
        PageRun space;
        space.kind = PageRun::Kind::Space;
        space.shown = QString(QChar(kNoBreakSpace));
        addDisplay(std::move(space), style);
      }
      from = i + 1;
    }
  }

  void addCounted(QString text, const RunStyle &style) {
    // Blank-only text before the first tag or letter is dropped whole; otherwise its leading
    // blanks are cut and the chapter counts as started.
    if (chapter_ && !started_) {
      // The prepared chapter is trimmed: blanks before its first tag or
      // letter are not in it.
      qsizetype i = 0;
      while (i < text.size() && text.at(i).isSpace()) ++i;
      if (i == text.size()) return;
      text.remove(0, i);
      started_ = true;
    }
    if (chapter_) {
      // With 10 characters already flattened, text "ab  " gives last 2 and moves end_ to 12, past
      // the letters but not the trailing blanks.
      qsizetype last = text.size();
      while (last > 0 && text.at(last - 1).isSpace()) --last;
      if (last > 0) end_ = static_cast<int>(flat_.size() + last);
    }
    // The text of one node in one style is one run, however many text nodes
    // of the file it came from.
    if (!runs_.isEmpty()) {
      // Merging appends to flat_ directly and keeps the earlier run's offset, which still points
      // at the start of the joined text.
      PageRun &before = runs_.last();
      if (before.kind == PageRun::Kind::Text && before.node == node_ && before.style == style &&
          before.preformatted == (preformatted_ > 0)) {
        before.text += text;
        flat_ += text;
        return;
      }
    }
    PageRun run;
    run.text = std::move(text);
    run.style = style;
    run.preformatted = preformatted_ > 0;
    run.node = node_;
    add(std::move(run));
  }

  void add(PageRun run) {
    // Every run takes the current flattened length as its offset, so display-only and embedded
    // runs share the offset of the text after them.
    run.offset = static_cast<int>(flat_.size());
    // Only Text and Break runs extend the flattened text; rules, footnotes, images and
    // display-only runs leave it as is.
    if (run.kind == PageRun::Kind::Text || run.kind == PageRun::Kind::Break) flat_ += run.text;
    runs_.append(std::move(run));
  }

  void addDisplay(PageRun run, const RunStyle &style) {
    run.displayOnly = true;
    run.style = style;
    add(std::move(run));
  }
  void addDisplay(PageRun::Kind kind, const RunStyle &style) {
    PageRun run;
    run.kind = kind;
    addDisplay(std::move(run), style);
  }

  // A tag of the page as the bases count it: the text node ends here.
  void tag() {
    ++node_;
    started_ = true;
    end_ = static_cast<int>(flat_.size());
  }

  // The prepared chapter is trimmed: blanks after its last tag or letter
  // are not in it either.
  void trimEnd() {
    // Text runs wholly past end_ are dropped and one that straddles it is cut; other runs past it
    // stay, with their offset clamped to end_.
    if (end_ >= flat_.size()) return;
    flat_.truncate(end_);
    QList<PageRun> kept;
    kept.reserve(runs_.size());
    for (PageRun &run : runs_) {
      if (run.kind == PageRun::Kind::Text && run.offset + run.text.size() > end_) {
        if (run.offset >= end_) continue;
        run.text.truncate(end_ - run.offset);
      }
      run.offset = std::min(run.offset, end_);
      kept.append(std::move(run));
    }
    runs_ = std::move(kept);
  }

  bool chapter_;
  QColor textColor_;
  bool night_;
  QList<PageRun> runs_;
  QString flat_;
  std::vector<Table> tables_;
  int node_ = 0;
  int preformatted_ = 0;
  bool started_ = false;
  int end_ = 0;  // the flattened text up to its last tag or letter
};

// `at` must point at '<'; "<TR>" and "</tr " match "tr", while "<trx" or "<tr" at the very end of
// the text do not.
bool tagAt(QStringView html, qsizetype at, QStringView name) {
  // "<name" or "</name" followed by a blank, "/" or ">", in any letter case.
  qsizetype i = at + 1;
  if (i < html.size() && html.at(i) == u'/') ++i;
  if (html.size() - i < name.size() || html.mid(i, name.size()).compare(name, Qt::CaseInsensitive) != 0) return false;
  i += name.size();
  return i < html.size() && (html.at(i).isSpace() || html.at(i) == u'/' || html.at(i) == u'>');
}

}  // namespace

WalkResult walk(const html::Node *body, Layout layout, const QColor &textColor, bool night) {
  // A null body yields no runs and empty text.
  if (!body) return {};
  return Walker(layout, textColor, night).run(body);
}

QString selectionTextOf(const QList<PageRun> &runs) {
  QString out;
  for (const PageRun &run : runs) {
    if (run.displayOnly) continue;
    // Each embedded run stands for one U+FFFC character, keeping selection offsets aligned with
    // the drawn document.
    if (run.isEmbedded())
      out += QChar(0xFFFC);
    else
      out += run.text;
  }
  return out;
}

QString countedText(const html::Node *body, Layout layout) {
  // Color and night mode affect only styles, not the text, so fixed values suffice here.
  return selectionTextOf(walk(body, layout, Qt::black, false).runs);
}

bool hasTableView(const QString &html) { return html.contains(QLatin1String("<table_view"), Qt::CaseInsensitive); }

// Inside table_view, the prefix goes after "<" or "</" of each tr, td or th, so <td> becomes
// <x-lv-td>; text outside is copied unchanged.
QString keepTableViewCells(const QString &html) {
  const QStringView text(html);
  QString out;
  out.reserve(html.size() + 64);
  int depth = 0;
  qsizetype from = 0;
  for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
    const bool closing = at + 1 < text.size() && text.at(at + 1) == u'/';
    if (tagAt(text, at, u"table_view")) {
      // Depth is clamped at 0, so a stray closing table_view cannot leave later tables unmatched.
      depth = std::max(0, depth + (closing ? -1 : 1));
      continue;
    }
    if (depth == 0) continue;
    for (const QStringView name : {u"tr", u"td", u"th"}) {
      if (!tagAt(text, at, name)) continue;
      const qsizetype nameAt = at + (closing ? 2 : 1);
      out += text.mid(from, nameAt - from);
      out += kKeptPrefix;
      from = nameAt;
      break;
    }
  }
  out += text.mid(from);
  return out;
}

}  // namespace page
