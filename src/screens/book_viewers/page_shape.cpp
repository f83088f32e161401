// What each run of a walked page draws (see page_walk.h).
#include "screens/book_viewers/page_walk.h"

#include <algorithm>
#include <vector>

namespace page {
namespace {

constexpr QChar kHidden(0);  // a counted character that draws nothing (no text holds U+0000)
constexpr QChar kLineSeparator(0x2028);

bool isHtmlBlank(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

bool isBlank(const QString &text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

PageRun displayRun(PageRun::Kind kind, const RunStyle &style, int offset) {
  PageRun run;
  run.kind = kind;
  run.displayOnly = true;
  run.style = style;
  run.offset = offset;
  if (kind == PageRun::Kind::LineEnd) run.shown = QString(kLineSeparator);
  return run;
}

// A stored page draws as written; only between a table's cells its breaks
// and blanks draw nothing (the grid parts them).
QList<PageRun> shapeStored(QList<PageRun> runs) {
  std::vector<int> openCells;  // per table being drawn
  for (PageRun &run : runs) {
    const bool between = !openCells.empty() && openCells.back() == 0;
    switch (run.kind) {
    case PageRun::Kind::TableStart:
      openCells.push_back(0);
      break;
    case PageRun::Kind::CellStart:
      if (!openCells.empty()) ++openCells.back();
      break;
    case PageRun::Kind::CellEnd:
      if (!openCells.empty()) openCells.back() = std::max(0, openCells.back() - 1);
      break;
    case PageRun::Kind::TableEnd:
      if (!openCells.empty()) openCells.pop_back();
      break;
    case PageRun::Kind::Text:
      run.shown = between && isBlank(run.text) ? QString() : run.text;
      break;
    case PageRun::Kind::Break:
      run.shown = between ? QString() : run.text;
      break;
    default:
      break;
    }
  }
  return runs;
}

// A chapter draws as HTML draws it: a run of blanks and line ends is one
// blank, none at the start or the end of a line; paragraphs and other blocks
// end a line, and so does a <br>. A break is drawn only once something
// follows it, so blocks that end together end one line.
class Folder {
public:
  QList<PageRun> out;

  void push(PageRun run) {
    switch (run.kind) {
    case PageRun::Kind::Text:
      if (run.preformatted)
        preformatted(std::move(run));
      else
        text(std::move(run));
      break;
    case PageRun::Kind::Break:
      // Counted, drawn as the line end that follows.
      run.shown.clear();
      lineEnd();
      out.append(std::move(run));
      break;
    case PageRun::Kind::LineEnd:
      style_ = run.style;
      lineEnd();
      break;
    case PageRun::Kind::BlockEnd:
      style_ = run.style;
      blockEnd();
      break;
    case PageRun::Kind::Space:
    case PageRun::Kind::Rule:
    case PageRun::Kind::Footnote:
    case PageRun::Kind::Image:
      out += flush(run.offset);
      out.append(std::move(run));
      break;
    case PageRun::Kind::TableStart:
    case PageRun::Kind::CellStart:
    case PageRun::Kind::TableEnd:
      // A table and each of its cells is a block of its own.
      drop();
      out.append(std::move(run));
      atStart_ = true;
      break;
    case PageRun::Kind::CellEnd:
      drop();
      out.append(std::move(run));
      break;
    }
  }

private:
  void text(PageRun run) {
    const QString &t = run.text;
    QString shown(t.size(), kHidden);
    // Where drawn-only breaks go, before which character.
    std::vector<std::pair<qsizetype, QList<PageRun>>> breaks;
    qsizetype space = -1;  // a pending blank of this run
    for (qsizetype i = 0; i < t.size(); ++i) {
      const QChar c = t.at(i);
      if (isHtmlBlank(c)) {
        if (!lineStart_ && !pending() && spaceRun_ < 0 && space < 0) space = i;
        continue;
      }
      if (space >= 0) {
        shown[space] = QLatin1Char(' ');
        space = -1;
      } else {
        QList<PageRun> made = flush(run.offset + static_cast<int>(i));
        if (!made.isEmpty()) breaks.emplace_back(i, std::move(made));
      }
      shown[i] = c.unicode() == 0x2028 || c.unicode() == 0x2029 ? kLineSeparator : c;
    }
    // Cut where drawing starts or stops, where a break goes in, and around
    // a blank still pending (drawn once a letter follows).
    std::vector<qsizetype> cuts{0, t.size()};
    for (qsizetype i = 1; i < t.size(); ++i)
      if ((shown.at(i) == kHidden) != (shown.at(i - 1) == kHidden)) cuts.push_back(i);
    for (const auto &b : breaks) cuts.push_back(b.first);
    if (space >= 0) {
      cuts.push_back(space);
      cuts.push_back(space + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    size_t nextBreak = 0;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      const qsizetype a = cuts[k], b = cuts[k + 1];
      if (nextBreak < breaks.size() && breaks[nextBreak].first == a) out += std::move(breaks[nextBreak++].second);
      PageRun piece = run;
      piece.text = t.mid(a, b - a);
      piece.offset = run.offset + static_cast<int>(a);
      piece.shown = shown.at(a) == kHidden ? QString() : shown.mid(a, b - a);
      if (a == space) spaceRun_ = static_cast<int>(out.size());
      out.append(std::move(piece));
    }
    style_ = run.style;
  }

  void preformatted(PageRun run) {
    out += flush(run.offset);
    run.shown = run.text;
    for (QChar &c : run.shown)
      if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = kLineSeparator;
    if (!run.text.isEmpty()) lineStart_ = false;
    style_ = run.style;
    out.append(std::move(run));
  }

  [[nodiscard]] bool pending() const { return blockPending_ || linesBefore_ > 0 || linesAfter_ > 0; }

  void lineEnd() {
    spaceRun_ = -1;
    if (blockPending_)
      ++linesAfter_;
    else
      ++linesBefore_;
    lineStart_ = true;
  }

  void blockEnd() {
    spaceRun_ = -1;
    if (!atStart_) blockPending_ = true;
    lineStart_ = true;
  }

  void drop() {
    blockPending_ = false;
    linesBefore_ = linesAfter_ = 0;
    spaceRun_ = -1;
    lineStart_ = true;
  }

  // Something is drawn at `offset`: what was pending before it goes in.
  // Returns the breaks made, which the caller puts in place.
  QList<PageRun> flush(int offset) {
    QList<PageRun> made;
    const auto lines = [&](int n) {
      for (int i = 0; i < n; ++i) made << displayRun(PageRun::Kind::LineEnd, style_, offset);
    };
    if (blockPending_) {
      // A break that ends a block's last line adds no line of its own.
      lines(linesBefore_ - 1);
      made << displayRun(PageRun::Kind::BlockEnd, style_, offset);
      lines(linesAfter_);
    } else if (linesBefore_ > 0) {
      lines(linesBefore_);
    } else if (spaceRun_ >= 0) {
      out[spaceRun_].shown = QStringLiteral(" ");
    }
    blockPending_ = false;
    linesBefore_ = linesAfter_ = 0;
    spaceRun_ = -1;
    lineStart_ = false;
    atStart_ = false;
    return made;
  }

  RunStyle style_;
  bool blockPending_ = false;
  int linesBefore_ = 0;  // line ends before a pending block end
  int linesAfter_ = 0;   // and after it
  int spaceRun_ = -1;    // the run of `out` whose blank draws once a letter follows
  bool lineStart_ = true;
  bool atStart_ = true;  // nothing drawn yet on the page, in the cell, or after the table
};

}  // namespace

QList<PageRun> shape(QList<PageRun> runs, Layout layout) {
  if (layout == Layout::Stored) return shapeStored(std::move(runs));
  Folder folder;
  folder.out.reserve(runs.size() + runs.size() / 4);
  for (PageRun &run : runs) folder.push(std::move(run));
  return std::move(folder.out);
}

}  // namespace page
