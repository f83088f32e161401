#include "screens/book_viewers/page_document.h"

#include "core/fonts.h"
#include "core/justify.h"
#include "screens/book_viewers/page_contrast.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <memory>
#include <set>

static_assert(PageDocument::kObjectType == QTextFormat::UserObject + 13);
static_assert(PageDocument::kRunProperty == QTextFormat::UserProperty + 13);

namespace {
const QColor kRuleGrey(0xFF9E9E9E);
constexpr double kRuleGap = 8;
constexpr qint64 kMaxImagePixels = 6000LL * 6000LL;

// Inserts text keeping one document position per character: each line
// break (and the other characters QTextCursor would turn into a block
// break) becomes exactly one new block.
void insertText(QTextCursor &c, const QString &text, const QTextCharFormat &format, const QTextBlockFormat &block) {
  qsizetype from = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t ch = text.at(i).unicode();
    const bool breaks = ch == u'\n' || ch == u'\r' || ch == 0x2029;
    const bool frameMark = ch == 0xFDD0 || ch == 0xFDD1;  // QTextDocument's own frame marks
    if (!breaks && !frameMark) continue;
    if (i > from) c.insertText(text.mid(from, i - from), format);
    if (breaks)
      c.insertBlock(block, format);
    else
      c.insertText(QString(QChar(0xFFFD)), format);
    from = i + 1;
  }
  if (from < text.size()) c.insertText(from == 0 ? text : text.mid(from), format);
}

// Runs that go into the document as characters (the rest are objects or structure).
bool insertsText(const PageRun &run) {
  return run.kind == PageRun::Kind::Text || run.kind == PageRun::Kind::Break || run.kind == PageRun::Kind::Space ||
         run.kind == PageRun::Kind::LineEnd;
}

// Tables stand as grids down to this depth; deeper ones as paragraphs, a
// cell each. The layout of tables nested in tables grows far faster than
// their text: a damaged chapter nesting hundreds would hold the reader for
// minutes.
constexpr int kMaxTableDepth = 6;

// The index of the run that ends the table starting at `start`, or `to`
// when none does before it.
int tableEnd(const QList<PageRun> &runs, int start, int to) {
  int depth = 0;
  for (int i = start; i < to; ++i) {
    if (runs.at(i).kind == PageRun::Kind::TableStart) ++depth;
    if (runs.at(i).kind == PageRun::Kind::TableEnd && --depth == 0) return i;
  }
  return to;
}

// Appends runs [from, to) in the order they go into the document. Qt lays a
// table's columns out from the left whatever the table's direction, so on a
// right-to-left page each row's cells go in from its last to its first: the
// first cell then stands at the right. A cell takes the runs between it and
// the next cell along (blanks that draw nothing).
void appendInOrder(const QList<PageRun> &runs, int from, int to, bool rtl, std::vector<int> &order, int depth = 0) {
  for (int i = from; i < to; ++i) {
    // A table too deep for a grid keeps its cells in reading order.
    if (!rtl || runs.at(i).kind != PageRun::Kind::TableStart || depth >= kMaxTableDepth) {
      order.push_back(i);
      continue;
    }
    const int end = tableEnd(runs, i, to);
    order.push_back(i);
    struct Cell {
      int row, column, from, to;
    };
    std::vector<Cell> cells;
    int depth = 0;
    int k = i + 1;
    for (; k < end; ++k) {
      const PageRun &run = runs.at(k);
      if (depth == 0 && run.kind == PageRun::Kind::CellStart) {
        if (!cells.empty()) cells.back().to = k;
        cells.push_back({run.row, run.column, k, end});
      } else if (cells.empty()) {
        order.push_back(k);  // before the first cell
      }
      if (run.kind == PageRun::Kind::TableStart) ++depth;
      if (run.kind == PageRun::Kind::TableEnd) --depth;
    }
    std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) {
      return a.row != b.row ? a.row < b.row : a.column > b.column;
    });
    for (const Cell &cell : cells) appendInOrder(runs, cell.from, cell.to, rtl, order, depth + 1);
    if (end < to) order.push_back(end);
    i = end;
  }
}

// Whether characters [from, to) of a block hold any that run against the
// block's direction (a left-to-right letter or a digit in a right-to-left
// block, a right-to-left letter in a left-to-right one).
bool againstTheLine(const QString &text, int from, int to, Qt::LayoutDirection direction) {
  const bool rtl = direction == Qt::RightToLeft;
  for (int i = std::max(0, from); i < std::min(to, static_cast<int>(text.size())); ++i) {
    switch (text.at(i).direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirAN:
      if (rtl) return true;
      break;
    case QChar::DirR:
    case QChar::DirAL:
      if (!rtl) return true;
      break;
    default:
      break;
    }
  }
  return false;
}

// The characters of a page's text, and whether a face draws them all by
// itself. Line and paragraph ends are left out: no face draws them and no
// other face is looked for them.
class Coverage {
public:
  void add(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      char32_t c = text.at(i).unicode();
      if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        ++i;
      }
      if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\n' || c == u'\r') continue;
      if (c < bmp_->size())
        bmp_->set(c);
      else
        beyond_.insert(c);
    }
  }

  [[nodiscard]] bool drawnBy(QFont font) const {
    font.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetricsF fm(font);
    for (size_t c = 0; c < bmp_->size(); ++c)
      if (bmp_->test(c) && !fm.inFontUcs4(static_cast<uint>(c))) return false;
    return std::all_of(beyond_.begin(), beyond_.end(), [&](char32_t c) { return fm.inFontUcs4(c); });
  }

private:
  std::unique_ptr<std::bitset<0x10000>> bmp_ = std::make_unique<std::bitset<0x10000>>();
  std::set<char32_t> beyond_;
};
}  // namespace

PageDocument::PageDocument(QTextDocument *doc, PageModel model, const PageSettings &settings)
    : QObject(doc), doc_(doc), model_(std::move(model)), settings_(settings) {
  base_ = QFont(fonts::family(settings.fontFamily));
  base_.setPixelSize(std::max(1, static_cast<int>(std::lround(settings.fontSize))));
  base_.setWeight(QFont::Normal);
}

PageDocument *PageDocument::fill(QTextDocument *doc, PageModel model, const PageSettings &settings) {
  auto *page = new PageDocument(doc, std::move(model), settings);
  page->setObjectName(QStringLiteral("pageDocument"));
  page->build();
  return page;
}

PageDocument *PageDocument::of(const QTextDocument *doc) {
  return doc ? doc->findChild<PageDocument *>(QStringLiteral("pageDocument"), Qt::FindDirectChildrenOnly) : nullptr;
}

QFont PageDocument::footnoteFont(const RunStyle &style) const {
  QFont f(fonts::family(QStringLiteral("sans")));
  f.setPixelSize(base_.pixelSize());
  f.setWeight(QFont::Bold);
  f.setItalic(style.italic);
  return f;
}

double PageDocument::availableWidth() const {
  const double w = doc_->textWidth();
  const double inner = (w > 0 ? w : 600.0) - 2 * doc_->documentMargin();
  return std::max(1.0, inner - 1);
}

void PageDocument::build() {
  doc_->setUndoRedoEnabled(false);
  doc_->setDocumentMargin(kPadding);
  if (settings_.bottomSpace > 0) {
    QTextFrameFormat frame = doc_->rootFrame()->frameFormat();
    frame.setBottomMargin(kPadding + settings_.bottomSpace);
    doc_->rootFrame()->setFrameFormat(frame);
  }
  doc_->setDefaultFont(base_);

  // Lines are exactly the font size times the line height, as the reader
  // set it; a line with a picture grows to hold it.
  const double lineHeight = settings_.fontSize * settings_.lineHeight;
  QTextBlockFormat block;
  block.setAlignment(Qt::AlignJustify);
  block.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
  QTextBlockFormat pictureBlock = block;
  pictureBlock.setLineHeight(lineHeight, QTextBlockFormat::MinimumHeight);
  // A line may hold no letter at all (a picture alone): it follows the page.
  pictureBlock.setLayoutDirection(model_.flatText().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);

  QTextCharFormat plain;
  plain.setFont(base_);
  plain.setForeground(settings_.textColor);
  // Each character of a page in merged fonts is first looked up in the
  // page's face and then, when missing, in the fallback faces; a page whose
  // face draws all of its text in every style it uses is drawn the same
  // without that look-up, which took a tenth of the layout.
  if (drawnByOwnFace()) plain.setFontStyleStrategy(QFont::NoFontMerging);

  QTextCursor c(doc_);
  c.beginEditBlock();
  c.setBlockFormat(block);
  c.setBlockCharFormat(plain);
  const bool rtl = model_.flatText().isRightToLeft();
  // Paragraphs of a chapter stand half a line apart.
  const double paragraphGap = lineHeight / 2;
  // Tables entered and not yet left (null: one drawn as paragraphs).
  std::vector<QTextTable *> open;
  const QList<PageRun> &runs = model_.runs();
  starts_.assign(static_cast<size_t>(runs.size()), 0);
  lengths_.assign(static_cast<size_t>(runs.size()), 0);
  markInks_.clear();
  markInks_.reserve(static_cast<size_t>(runs.size()));
  for (const PageRun &run : runs) markInks_.push_back(inkOverMark(run));
  // Neighbouring runs of one style (a text node cut by highlights, the
  // blanks between words) go in as one piece: the document takes a position
  // per character either way, so each run's place is known without asking.
  QString pending;
  RunStyle pendingStyle;
  QColor pendingInk;
  const auto flush = [&] {
    if (pending.isEmpty()) return;
    QTextCharFormat f = plain;
    if (pendingStyle.bold) f.setFontWeight(QFont::Bold);
    if (pendingStyle.italic) f.setFontItalic(true);
    if (pendingStyle.underline) f.setFontUnderline(true);
    if (pendingInk != settings_.textColor) f.setForeground(pendingInk);
    insertText(c, pending, f, block);
    pending.clear();
  };
  order_.clear();
  order_.reserve(static_cast<size_t>(runs.size()));
  appendInOrder(runs, 0, static_cast<int>(runs.size()), rtl, order_);
  for (const int i : order_) {
    const PageRun &run = runs.at(i);
    if (insertsText(run)) {
      const QColor ink = ownInk(run);
      if (!pending.isEmpty() && !(run.style == pendingStyle && ink == pendingInk)) flush();
      starts_[static_cast<size_t>(i)] = c.position() + static_cast<int>(pending.size());
      lengths_[static_cast<size_t>(i)] = static_cast<int>(run.shown.size());
      if (pending.isEmpty()) {
        pendingStyle = run.style;
        pendingInk = ink;
      }
      pending += run.shown;
      continue;
    }
    flush();
    if (run.kind == PageRun::Kind::Image) {
      if (run.source == PageRun::ImageSource::Inline) {
        const QImage img = decodeImage(run.data);
        if (!img.isNull()) images_.insert(i, img);
      }
      // A picture taller than a line stands on a line of its own: a line
      // that wraps just before it would take the picture's height too and
      // open a gap in the middle of the paragraph. The break is drawn only,
      // no run's character.
      const QTextBlock current = c.block();
      const int inBlock = c.position() - current.position();
      const bool lineStart = inBlock == 0 || current.text().at(inBlock - 1) == QChar::LineSeparator;
      if (!lineStart && imageBox(i).height() > 1.5 * lineHeight) c.insertText(QString(QChar::LineSeparator), plain);
    }
    const int start = c.position();
    starts_[static_cast<size_t>(i)] = start;
    switch (run.kind) {
    case PageRun::Kind::Text:
    case PageRun::Kind::Break:
    case PageRun::Kind::Space:
    case PageRun::Kind::LineEnd:
      break;
    case PageRun::Kind::BlockEnd: {
      QTextBlockFormat ended = c.blockFormat();
      ended.setBottomMargin(paragraphGap);
      c.setBlockFormat(ended);
      c.insertBlock(block, plain);
      break;
    }
    case PageRun::Kind::TableStart: {
      if (open.size() >= static_cast<size_t>(kMaxTableDepth)) {
        open.push_back(nullptr);
        if (c.positionInBlock() > 0) c.insertBlock(block, plain);
        break;
      }
      QTextTableFormat format;
      format.setBorder(1);
      format.setBorderBrush(kRuleGrey);
      format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      format.setBorderCollapse(true);
      format.setCellSpacing(0);
      format.setCellPadding(6);
      format.setTopMargin(8);
      format.setBottomMargin(8);
      format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
      format.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
      QTextTable *table = c.insertTable(std::max(1, run.row), std::max(1, run.column), format);
      open.push_back(table);
      for (int r = 0; r < table->rows(); ++r) {
        for (int k = 0; k < table->columns(); ++k) {
          QTextCursor cell = table->cellAt(r, k).firstCursorPosition();
          cell.setBlockFormat(block);
          cell.setBlockCharFormat(plain);
        }
      }
      c = table->cellAt(0, 0).firstCursorPosition();
      break;
    }
    case PageRun::Kind::CellStart:
      if (open.empty()) break;
      if (!open.back()) {
        if (c.positionInBlock() > 0) c.insertBlock(block, plain);
      } else {
        QTextTable *table = open.back();
        const QTextTableCell cell = table->cellAt(run.row, rtl ? table->columns() - 1 - run.column : run.column);
        if (cell.isValid()) c = cell.lastCursorPosition();
      }
      break;
    case PageRun::Kind::TableEnd: {
      if (open.empty()) break;
      QTextTable *table = open.back();
      open.pop_back();
      if (!table) {
        if (c.positionInBlock() > 0) c.insertBlock(block, plain);
      } else {
        const int after = table->lastPosition() + 1;
        c = QTextCursor(doc_);
        c.setPosition(std::min(after, doc_->characterCount() - 1));
        c.setBlockFormat(block);
        c.setBlockCharFormat(plain);
      }
      break;
    }
    case PageRun::Kind::CellEnd:
      break;
    case PageRun::Kind::Rule:
    case PageRun::Kind::Footnote:
    case PageRun::Kind::Image: {
      QTextCharFormat f = plain;
      f.setObjectType(kObjectType);
      f.setProperty(kRunProperty, i);
      if (run.kind == PageRun::Kind::Footnote) f.setFont(footnoteFont(run.style));
      if (run.kind == PageRun::Kind::Image) c.setBlockFormat(pictureBlock);
      c.insertText(QString(QChar::ObjectReplacementCharacter), f);
      break;
    }
    }
    if (!run.isStructure()) lengths_[static_cast<size_t>(i)] = c.position() - start;
  }
  flush();
  // No setting of Qt's keeps a justified Persian line's room to its spaces.
  justify::keepWordsWhole(doc_);
  c.endEditBlock();
  // The layout is made only now, so nothing was laid out while the text went
  // in; and without a page size it waits for the width the view gives it,
  // then lays out the first screen at once and the rest as the loop runs on.
  const QSizeF pageSize = doc_->pageSize();
  doc_->setPageSize(QSizeF(0, 0));
  doc_->documentLayout()->registerHandler(kObjectType, this);
  if (pageSize.width() > 0) doc_->setPageSize(pageSize);
}

bool PageDocument::drawnByOwnFace() const {
  std::array<std::unique_ptr<Coverage>, 4> styles;  // by bold and italic
  for (const PageRun &run : model_.runs()) {
    if (!insertsText(run) || run.shown.isEmpty()) continue;
    auto &chars = styles[(run.style.bold ? 2 : 0) + (run.style.italic ? 1 : 0)];
    if (!chars) chars = std::make_unique<Coverage>();
    chars->add(run.shown);
  }
  for (size_t i = 0; i < styles.size(); ++i) {
    if (!styles[i]) continue;
    QFont font = base_;
    if (i & 2) font.setWeight(QFont::Bold);
    if (i & 1) font.setItalic(true);
    if (!styles[i]->drawnBy(font)) return false;
  }
  return true;
}

QImage PageDocument::decodeImage(const QByteArray &data) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxImagePixels) return {};
  QImage img = reader.read();
  if (!img.isNull() && static_cast<qint64>(img.width()) * img.height() > kMaxImagePixels) return {};
  return img;
}

void PageDocument::setImage(int run, const QImage &image) {
  if (run < 0 || run >= model_.runs().size()) return;
  images_.insert(run, image);
  doc_->markContentsDirty(runStart(run), 1);
}

int PageDocument::runAtDocument(int documentPosition) const {
  // The runs in document order: their starts grow along it.
  auto it = std::upper_bound(order_.begin(), order_.end(), documentPosition,
                             [this](int position, int run) { return position < starts_[static_cast<size_t>(run)]; });
  while (it != order_.begin()) {
    --it;
    const size_t i = static_cast<size_t>(*it);
    if (lengths_[i] == 0) continue;
    return documentPosition < starts_[i] + lengths_[i] ? static_cast<int>(i) : -1;
  }
  return -1;
}

int PageDocument::selectionPosition(int documentPosition) const {
  const QList<PageRun> &runs = model_.runs();
  const int i = runAtDocument(documentPosition);
  if (i >= 0) {
    const PageRun &run = runs.at(i);
    if (run.displayOnly || run.isObject()) return run.position;
    return run.position + std::min(documentPosition - runStart(i), run.length());
  }
  // A table's or a cell's own position, or the end: the next counted character.
  const auto next = std::lower_bound(order_.begin(), order_.end(), documentPosition,
                                     [this](int run, int position) { return starts_[static_cast<size_t>(run)] < position; });
  if (next == order_.end()) return static_cast<int>(model_.selectionText().size());
  return runs.at(*next).position;
}

int PageDocument::documentPosition(int selectionPosition, bool end) const {
  const int at = end ? selectionPosition - 1 : selectionPosition;
  const int i = at < 0 ? -1 : model_.runAt(at);
  if (i < 0) {
    if (at < 0 && !starts_.empty()) return starts_.front();
    return std::max(0, doc_->characterCount() - 1);
  }
  const PageRun &run = model_.runs().at(i);
  const int start = runStart(i);
  const int drawn = runLength(i);
  int pos = start;
  if (!run.isObject() && drawn == run.length()) pos = start + (at - run.position);
  // A character that is not drawn has no place of its own: the place where it would be.
  if (end && drawn > 0) ++pos;
  return pos;
}

QSizeF PageDocument::imageBox(int run) const {
  if (run < 0 || run >= model_.runs().size()) return {};
  const PageRun &r = model_.runs().at(run);
  const QImage img = images_.value(run);
  double w = r.width, h = r.height;
  if (img.isNull() || img.width() <= 0 || img.height() <= 0) {
    if (w < 0 && h < 0) w = h = kEmptyImageSide;
    if (w < 0) w = h;
    if (h < 0) h = w;
  } else {
    const double iw = img.width(), ih = img.height();
    if (w < 0 && h < 0) {
      w = iw;
      h = ih;
    } else if (w < 0) {
      w = h * iw / ih;
    } else if (h < 0) {
      h = w * ih / iw;
    }
  }
  // A picture wider than the page is scaled down to the page's width.
  const double avail = availableWidth();
  if (w > avail) {
    h *= avail / w;
    w = avail;
  }
  return {std::max(1.0, w), std::max(1.0, h)};
}

QSizeF PageDocument::intrinsicSize(QTextDocument *, int, const QTextFormat &format) {
  const int i = format.property(kRunProperty).toInt();
  if (i < 0 || i >= model_.runs().size()) return {};
  const PageRun &run = model_.runs().at(i);
  switch (run.kind) {
  case PageRun::Kind::Rule:
    return {availableWidth(), 2 * kRuleGap + 1};
  case PageRun::Kind::Footnote: {
    // The object stands on the baseline; the marker's descent hangs below it.
    const QFontMetricsF fm(footnoteFont(run.style));
    return {fm.horizontalAdvance(QLatin1Char('(') + run.text + QLatin1Char(')')), fm.ascent()};
  }
  case PageRun::Kind::Image:
    return imageBox(i);
  default:
    return {};
  }
}

QColor PageDocument::ownInk(const PageRun &run) const {
  return run.style.color ? page::readableInk(*run.style.color, settings_.backgroundColor) : settings_.textColor;
}

std::optional<QColor> PageDocument::inkOverMark(const PageRun &run) const {
  const bool marked = run.kind == PageRun::Kind::Text || run.kind == PageRun::Kind::Space;
  if (!marked || run.range < 0 || run.range >= model_.ranges().size()) return std::nullopt;
  // The marks are pale: the night page's light text would hardly show on them.
  const std::optional<QColor> mark = page::parseColor(model_.ranges().at(run.range).color);
  if (!mark) return std::nullopt;
  const QColor own = ownInk(run);
  const QColor ink = page::readableInk(own, page::drawnOver(*mark, settings_.backgroundColor));
  if (ink == own) return std::nullopt;
  return ink;
}

void PageDocument::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format) {
  const int i = format.property(kRunProperty).toInt();
  if (i < 0 || i >= model_.runs().size()) return;
  const PageRun &run = model_.runs().at(i);
  painter->save();
  switch (run.kind) {
  case PageRun::Kind::Rule:
    painter->fillRect(QRectF(rect.left(), rect.top() + kRuleGap, rect.width(), 1), kRuleGrey);
    break;
  case PageRun::Kind::Footnote: {
    const QFont f = footnoteFont(run.style);
    painter->setFont(f);
    painter->setPen(ownInk(run));
    painter->setLayoutDirection(Qt::LeftToRight);
    painter->drawText(QPointF(rect.left(), rect.bottom()), QLatin1Char('(') + run.text + QLatin1Char(')'));
    break;
  }
  case PageRun::Kind::Image: {
    const QImage img = images_.value(i);
    if (img.isNull()) {
      QColor edge = settings_.textColor;
      edge.setAlphaF(0.15);
      painter->setPen(QPen(edge, 1));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
      break;
    }
    // Fitted inside the box, keeping its proportions.
    const QSizeF fitted = QSizeF(img.size()).scaled(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center().x() - fitted.width() / 2, rect.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, img);
    break;
  }
  default:
    break;
  }
  painter->restore();
}

QList<PageDocument::LineSpan> PageDocument::rangeSpans(int from, int to) const {
  QList<LineSpan> out;
  if (from >= to) return out;
  auto *layout = doc_->documentLayout();
  for (QTextBlock b = doc_->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
    const QTextLayout *tl = b.layout();
    if (!tl) continue;
    const QRectF br = layout->blockBoundingRect(b);
    const int bp = b.position();
    const QString text = b.text();
    const Qt::LayoutDirection direction = b.textDirection();
    for (int i = 0; i < tl->lineCount(); ++i) {
      const QTextLine line = tl->lineAt(i);
      const int ls = bp + line.textStart();
      const int le = ls + line.textLength();
      const int a = std::max(from, ls), z = std::min(to, le);
      if (a >= z) continue;
      const qreal top = br.top() + line.y(), baseline = top + line.ascent();
      if (!againstTheLine(text, a - bp, z - bp, direction)) {
        const qreal x1 = line.cursorToX(a - bp), x2 = line.cursorToX(z - bp);
        out.append({QRectF(br.left() + std::min(x1, x2), top, std::abs(x2 - x1), line.height()), baseline});
        continue;
      }
      // Text running against the line (digits or Latin words on a Persian
      // line, or the other way round) is drawn apart from its neighbours:
      // its edges come character by character, and touching ones join.
      std::vector<std::pair<qreal, qreal>> pieces;
      for (int c = a - bp; c < z - bp; ++c) {
        const qreal x1 = line.cursorToX(c, QTextLine::Leading), x2 = line.cursorToX(c + 1, QTextLine::Trailing);
        pieces.emplace_back(std::min(x1, x2), std::max(x1, x2));
      }
      std::sort(pieces.begin(), pieces.end());
      std::pair<qreal, qreal> joined = pieces.front();
      auto emit = [&] {
        out.append({QRectF(br.left() + joined.first, top, joined.second - joined.first, line.height()), baseline});
      };
      for (size_t k = 1; k < pieces.size(); ++k) {
        if (pieces[k].first <= joined.second + 0.5) {
          joined.second = std::max(joined.second, pieces[k].second);
        } else {
          emit();
          joined = pieces[k];
        }
      }
      emit();
    }
  }
  return out;
}

int PageDocument::characterAt(QPointF point) const {
  auto *layout = doc_->documentLayout();
  const int hit = layout->hitTest(point, Qt::FuzzyHit);
  if (hit < 0) return -1;
  const QTextBlock b = doc_->findBlock(hit);
  const QTextLayout *tl = b.isValid() ? b.layout() : nullptr;
  if (!tl) return -1;
  const QPointF local = point - layout->blockBoundingRect(b).topLeft();
  for (int i = 0; i < tl->lineCount(); ++i) {
    const QTextLine line = tl->lineAt(i);
    const qreal bottom = i + 1 < tl->lineCount() ? tl->lineAt(i + 1).y() : line.y() + line.height();
    if (local.y() < line.y() || local.y() >= bottom) continue;
    const int ci = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
    for (int c : {ci, ci - 1}) {
      if (c < line.textStart() || c >= line.textStart() + line.textLength()) continue;
      const qreal x1 = line.cursorToX(c), x2 = line.cursorToX(c + 1);
      if (local.x() >= std::min(x1, x2) && local.x() <= std::max(x1, x2)) return b.position() + c;
    }
    return -1;
  }
  return -1;
}

QPointF PageDocument::caretTop(int position) const {
  const QTextBlock b = doc_->findBlock(position);
  if (!b.isValid()) return {};
  const QRectF br = doc_->documentLayout()->blockBoundingRect(b);  // lays the block out when it is not yet
  const QTextLayout *tl = b.layout();
  if (!tl || tl->lineCount() == 0) return {};
  const int rel = position - b.position();
  QTextLine line = tl->lineForTextPosition(rel);
  if (!line.isValid()) line = tl->lineAt(tl->lineCount() - 1);
  return {br.left() + line.cursorToX(rel), br.top() + line.y()};
}
