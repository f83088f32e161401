// The text sample's contents sheet and in-book search.
#include "screens/sample_viewer/sample_text_screen.h"

#include "core/overlay.h"
#include "screens/book_viewers/contents_sheet.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// The contents sheet at 80 % of the window's width, centred; a press beside
// it closes it as a press on the dimmed window does.
class NarrowSheet final : public QWidget {
public:
  // Takes the sheet as its child, so the sheet is drawn inside this frame and placed by
  // resizeEvent.
  explicit NarrowSheet(ContentsSheet *sheet) : sheet_(sheet) {
    setObjectName(QStringLiteral("sampleContentsSheet"));
    sheet->setParent(this);
  }
  [[nodiscard]] ContentsSheet *sheet() const { return sheet_; }
  [[nodiscard]] QSize sizeHint() const override { return sheet_->sizeHint(); }

protected:
  void resizeEvent(QResizeEvent *) override {
    // The sheet gets four fifths of the width, centred with integer division: a frame 1000 wide
    // gives a sheet 800 wide at x 100.
    const int w = width() * 4 / 5;
    sheet_->setGeometry((width() - w) / 2, 0, w, height());
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The white card reaches 12 below the frame, so its bottom corners fall outside the widget and
    // only the top corners show rounded.
    const QRectF r = QRectF(sheet_->geometry()).adjusted(0, 0, 0, 12);
    p.drawRoundedRect(r, 12, 12);
  }
  void mousePressEvent(QMouseEvent *e) override {
    // Only a press outside the sheet's rectangle closes the overlay, and only when the frame lies
    // in one.
    if (!sheet_->geometry().contains(e->position().toPoint()))
      if (OverlayHandle *h = OverlayHandle::containing(this)) h->close();
  }

private:
  ContentsSheet *sheet_;
};

// Drops the tags the cut left in two at the snippet's ends ("ss=\"x\">text",
// "text</").
QString withoutCutTags(QString snippet) {
  // Only a '>' that comes before any '<' counts as the end of a cut tag: "ss=\"x\">text</" loses
  // its first 7 characters plus the '>', leaving "text</", while "<b>x" keeps everything.
  const qsizetype close = snippet.indexOf(QLatin1Char('>'));
  const qsizetype open = snippet.indexOf(QLatin1Char('<'));
  if (close >= 0 && (open < 0 || close < open)) snippet.remove(0, close + 1);
  const qsizetype lastOpen = snippet.lastIndexOf(QLatin1Char('<'));
  // A last '<' with no '>' after it starts a cut tag and is dropped with all that follows it, so
  // "text</" becomes "text".
  if (lastOpen >= 0 && snippet.indexOf(QLatin1Char('>'), lastOpen) < 0) snippet.truncate(lastOpen);
  return snippet;
}
}  // namespace

// ---------------------------------------------------------------- contents

QWidget *SampleTextScreen::contentsSheetFrame(ContentsSheet *sheet, SheetOptions &options) {
  // NarrowSheet paints its own white card behind the sheet, so the options ask for a transparent
  // background around it.
  options.transparentBackground = true;
  return new NarrowSheet(sheet);
}

// ---------------------------------------------------------------- search

QString SampleTextScreen::searchHighlightText(const QString &snippet, const QString &text) {
  const QString plain = markedSnippet(withoutCutTags(snippet)).text;
  // An empty search term returns the escaped text with no spans; otherwise the loop below would
  // never advance, because it moves forward by the term's length.
  if (text.isEmpty()) return plain.toHtmlEscaped();
  QString out;
  qsizetype from = 0;
  // Matches never overlap, because the search resumes just after each one: "aaa" searched for "aa"
  // gives one span followed by a plain "a".
  while (from <= plain.size()) {
    const qsizetype at = plain.indexOf(text, from, Qt::CaseInsensitive);
    if (at < 0) break;
    // Matching runs on the plain text and each piece is escaped afterwards, so no match can split
    // an entity such as "&amp;".
    out += plain.mid(from, at - from).toHtmlEscaped();
    out += QStringLiteral("<span style=\"background-color: yellow; font-weight: bold;\">") +
           plain.mid(at, text.size()).toHtmlEscaped() + QStringLiteral("</span>");
    from = at + text.size();
  }
  out += plain.mid(from).toHtmlEscaped();
  return out;
}
