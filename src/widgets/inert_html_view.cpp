/*
 * Draws service HTML into a QTextDocument without letting the text engine interpret the markup.
 * html::Document parses the input, and Renderer walks the body with one QTextCursor, choosing each
 * element's treatment from the classify table. Inline formats are passed down by value, and block,
 * list, quote and pre state lives in Renderer fields. Images become numbered resource names plus
 * requests; loadImages fetches them later and drops results whose generation no longer matches.
 * setContent runs parse, render, cursor reset, image loading and fit in that order. fit keeps the
 * height equal to the laid-out text when fitting is on.
 */
#include "widgets/inert_html_view.h"

#include "core/html_tree.h"
#include "core/justify.h"
#include "core/network_image.h"
#include "core/router.h"
#include "core/url_policy.h"
#include "utils/utils.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <cmath>
#include <vector>

namespace {
// Images past the twentieth are not inserted at all.
constexpr int kMaxImages = 20;            // per content
// A wider image is scaled to this width with its aspect ratio kept. A narrower one is left as it
// is.
constexpr int kImageMaxWidth = 560;       // logical pixels
// Resource names are this scheme plus a counter, so they cannot clash with any address taken from
// the markup.
const QString kImageScheme = QStringLiteral("inert-image");

enum class Kind { Skip, Block, Inline, Break, Image, List, Item, Rule, Row, Cell };

struct TagInfo {
  Kind kind = Kind::Inline;
  // Zero means not a heading. A value from 1 to 6 indexes the heading scale table.
  int heading = 0;  // 1..6
};

// Unknown elements are drawn as their text; the ones listed as Skip are
// never drawn, nor anything inside them.
TagInfo classify(const QString &tag) {
  // The table is built once. A tag not in it gets the default Inline, so its text is still drawn.
  static const QHash<QString, TagInfo> table = [] {
    QHash<QString, TagInfo> t;
    for (const char *name : {"script", "style", "template", "iframe", "object", "embed", "noscript", "svg", "math",
                             "head", "title", "form", "input", "button", "select", "textarea", "video", "audio",
                             "canvas", "applet", "frame", "frameset", "link", "meta", "base", "source", "track",
                             "param", "map", "area", "noembed", "noframes", "xmp", "plaintext"})
      t.insert(QString::fromLatin1(name), {Kind::Skip});
    for (const char *name : {"p", "div", "blockquote", "pre", "section", "article", "header", "footer", "aside", "nav",
                             "figure", "figcaption", "address", "dl", "dt", "dd", "caption", "center", "main"})
      t.insert(QString::fromLatin1(name), {Kind::Block});
    for (int h = 1; h <= 6; ++h) t.insert(QStringLiteral("h") + QString::number(h), {Kind::Block, h});
    t.insert(QStringLiteral("br"), {Kind::Break});
    t.insert(QStringLiteral("img"), {Kind::Image});
    t.insert(QStringLiteral("ul"), {Kind::List});
    t.insert(QStringLiteral("ol"), {Kind::List});
    t.insert(QStringLiteral("li"), {Kind::Item});
    t.insert(QStringLiteral("hr"), {Kind::Rule});
    t.insert(QStringLiteral("tr"), {Kind::Row});
    t.insert(QStringLiteral("td"), {Kind::Cell});
    t.insert(QStringLiteral("th"), {Kind::Cell});
    return t;
  }();
  return table.value(tag, TagInfo{});
}

class Renderer {
public:
  Renderer(QTextDocument *doc, const InertHtmlView::Style &style, QList<InertHtmlView::ImageRequest> *images)
      : style_(style), images_(images), cursor_(doc) {
    // Clearing first makes each render replace the previous content.
    doc->clear();
    doc->setDefaultFont(style_.font);
    doc->setDocumentMargin(2);
    base_.setForeground(style_.color);
    base_.setFont(style_.font);
    blockFormat_.setAlignment(style_.alignment);
    blockFormat_.setLayoutDirection(Qt::LayoutDirectionAuto);
    blockFormat_.setBottomMargin(4);
    // The first block gets the base formats too, so text that comes before any block element is
    // styled.
    cursor_.setBlockFormat(blockFormat_);
    cursor_.setBlockCharFormat(base_);
    cursor_.setCharFormat(base_);
  }

  // The tree flattens markup nested past its depth limit, so recursion is safe.
  void run(const html::Node *body) { children(body, base_); }

private:
  // The current block holds text already.
  bool blockHasContent() const { return cursor_.block().length() > 1; }

  // The block format of text outside any other block element.
  QTextBlockFormat plainFormat() const {
    QTextBlockFormat f = blockFormat_;
    if (quoteDepth_ > 0) f.setIndent(quoteDepth_);
    return f;
  }

  // Starts the block of a block element.
  void newBlock(const QTextBlockFormat &format) {
    // The first block element reuses an empty current block instead of leaving a blank line. A
    // pending afterBlock_, as after a rule, forces a new block even then.
    if (blockHasContent() || afterBlock_)
      cursor_.insertBlock(format, base_);
    else
      cursor_.setBlockFormat(format);
    afterBlock_ = false;
  }

  // After a block element, what follows starts a block of its own.
  void endBlock() {
    trimBlockEnd();
    // An empty block element does not make the next content start a block of its own.
    afterBlock_ = blockHasContent() || afterBlock_;
  }

  // Line breaks at the very end of a block would only add an empty line.
  void trimBlockEnd() {
    const QString t = cursor_.block().text();
    // `keep` ends up just after the last non-space character. For "abc", a line separator and a
    // space, keep is 3, and the tail holds a separator, so it is removed. For "abc" and two
    // spaces, the tail has no separator and stays.
    qsizetype keep = t.size();
    while (keep > 0 && t.at(keep - 1).isSpace()) --keep;
    if (!t.mid(keep).contains(QChar(QChar::LineSeparator))) return;
    QTextCursor c(cursor_.block());
    c.setPosition(cursor_.block().position() + int(keep));
    c.setPosition(cursor_.block().position() + int(t.size()), QTextCursor::KeepAnchor);
    c.removeSelectedText();
  }

  void text(const QString &raw, const QTextCharFormat &format) {
    QString t = raw;
    // CRLF has to be handled before lone CR, or it would become two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const bool keep = style_.preserveWhiteSpace || preDepth_ > 0;
    // This branch runs only for the first text of a block.
    if (afterBlock_ || !blockHasContent()) {
      // Blank runs between blocks draw nothing; a block's text starts after
      // the line breaks that open it.
      if (t.trimmed().isEmpty()) return;
      if (afterBlock_) {
        cursor_.insertBlock(plainFormat(), base_);
        afterBlock_ = false;
      }
      if (keep) {
        qsizetype lead = 0;
        // Only the leading whitespace up to and including its last newline is dropped. For two
        // newlines and then "  x", lead is 2 and the text kept is "  x".
        for (qsizetype i = 0; i < t.size() && t.at(i).isSpace(); ++i)
          if (t.at(i) == QLatin1Char('\n')) lead = i + 1;
        t.remove(0, lead);
      } else {
        t = t.trimmed();
      }
    }
    if (keep) {
      // A line separator breaks the line inside the block rather than starting a paragraph.
      t.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
      t.replace(QLatin1Char('\t'), QStringLiteral("    "));
    } else {
      // simplified() trims, so a trailing space is put back. Then "a " followed by a bold "b"
      // still reads "a b".
      const bool trailing = !t.isEmpty() && t.back().isSpace();
      t = t.simplified();
      if (trailing && !t.isEmpty()) t += QLatin1Char(' ');
    }
    if (t.isEmpty()) return;
    cursor_.insertText(t, format);
  }

  void children(const html::Node *node, const QTextCharFormat &format) {
    for (const auto &child : node->children()) {
      if (child->isText())
        text(child->data(), format);
      else if (child->isElement())
        element(*child, format);
    }
  }

  // The format is taken by value, so an inline style reaches only this element's subtree.
  void element(const html::Node &el, QTextCharFormat format) {
    const TagInfo info = classify(el.tagName());
    // Returning here skips the children as well, so nothing inside a skipped element is drawn.
    if (info.kind == Kind::Skip) return;
    inlineFormat(el, format);
    switch (info.kind) {
      case Kind::Break:
        cursor_.insertText(QString(QChar(QChar::LineSeparator)), format);
        return;
      case Kind::Image:
        image(el, format);
        return;
      case Kind::Rule: {
        QTextBlockFormat rule = plainFormat();
        rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
        newBlock(rule);
        afterBlock_ = true;  // the ruler's block stays on its own
        return;
      }
      case Kind::List: {
        // The QTextList is created at the first item, so a list with no items leaves no list
        // behind.
        lists_.push_back({el.isElement(u"ol") ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc, nullptr});
        children(&el, format);
        lists_.pop_back();
        endBlock();
        return;
      }
      case Kind::Item: {
        newBlock(plainFormat());
        // An item outside any list is drawn as a plain block.
        if (!lists_.empty()) {
          ListLevel &level = lists_.back();
          if (!level.list) {
            QTextListFormat lf;
            lf.setStyle(level.style);
            // The indent equals the nesting depth: a list inside an item of another list gets 2.
            lf.setIndent(int(lists_.size()));
            level.list = cursor_.createList(lf);
          } else {
            // Later items join the same QTextList, so numbering continues across them.
            level.list->add(cursor_.block());
          }
        }
        children(&el, format);
        endBlock();
        return;
      }
      case Kind::Row:
        newBlock(plainFormat());
        // Tables are flattened to one block per row, with the counter restarting on each row.
        cellsInRow_ = 0;
        children(&el, format);
        endBlock();
        return;
      case Kind::Cell:
        // The postfix increment puts the separator before every cell except the first.
        if (cellsInRow_++ > 0) cursor_.insertText(QStringLiteral("  |  "), format);
        children(&el, format);
        return;
      case Kind::Block: {
        QTextBlockFormat bf = plainFormat();
        const bool quote = el.isElement(u"blockquote");
        const bool pre = el.isElement(u"pre");
        // Nested quotes indent one more level each. Their content picks up the depth through
        // plainFormat after the increment.
        if (quote) bf.setIndent(1 + quoteDepth_);
        if (info.heading) {
          QFont f = format.font();
          static const double scale[] = {1.5, 1.3, 1.17, 1.0, 0.9, 0.8};
          // With a 16 px body, h1 becomes 24 px and h6 12 px, never below 8.
          f.setPixelSize(qMax(8, int(style_.font.pixelSize() * scale[info.heading - 1])));
          f.setBold(true);
          format.setFont(f);
          bf.setTopMargin(6);
        }
        newBlock(bf);
        // The bools add as 0 or 1 and are undone after the children, so nesting is counted
        // correctly.
        preDepth_ += pre;
        quoteDepth_ += quote;
        children(&el, format);
        preDepth_ -= pre;
        quoteDepth_ -= quote;
        endBlock();
        return;
      }
      case Kind::Inline:
      case Kind::Skip:
        children(&el, format);
        return;
    }
  }

  void inlineFormat(const html::Node &el, QTextCharFormat &format) {
    const QString &tag = el.tagName();
    auto is = [&tag](std::initializer_list<const char *> names) {
      for (const char *n : names)
        if (tag == QLatin1String(n)) return true;
      return false;
    };
    // One tag gets one effect from this chain. Effects from enclosing tags are already in
    // `format`.
    if (is({"b", "strong", "th"})) format.setFontWeight(QFont::Bold);
    else if (is({"i", "em", "cite", "var"})) format.setFontItalic(true);
    else if (is({"u", "ins"})) format.setFontUnderline(true);
    else if (is({"s", "strike", "del"})) format.setFontStrikeOut(true);
    else if (is({"sub"})) format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (is({"sup"})) format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (is({"code", "kbd", "samp", "tt"})) format.setFontFixedPitch(true);
    else if (is({"a"})) {
      const QString href = el.attribute(u"href").trimmed();
      // An anchor without an href keeps its parent's format and is not a link.
      if (href.isEmpty()) return;
      format.setAnchor(true);
      format.setAnchorHref(href);
      format.setForeground(style_.linkColor);
      format.setFontUnderline(true);
    }
  }

  void image(const html::Node &el, const QTextCharFormat &format) {
    QString src = el.attribute(u"src").trimmed();
    if (src.startsWith(QLatin1String("//"))) src.prepend(QStringLiteral("https:"));
    const QUrl address(src, QUrl::StrictMode);
    // When render is called without a request list, images are skipped entirely.
    if (!images_ || imageCount_ >= kMaxImages || !NetworkImage::isAllowed(address)) return;
    QTextImageFormat f;
    // The counter is pre-incremented, so names start at ":1".
    const QString name = kImageScheme + QLatin1Char(':') + QString::number(++imageCount_);
    f.setName(name);
    f.setToolTip(el.attribute(u"alt").left(200));
    cursor_.insertImage(f);
    // This restores the surrounding character format for the text after the image.
    cursor_.setCharFormat(format);
    images_->append({name, address});
  }

  struct ListLevel {
    QTextListFormat::Style style;
    QTextList *list;
  };

  InertHtmlView::Style style_;
  QList<InertHtmlView::ImageRequest> *images_;
  QTextCursor cursor_;
  QTextCharFormat base_;
  QTextBlockFormat blockFormat_;
  std::vector<ListLevel> lists_;
  int preDepth_ = 0;
  int quoteDepth_ = 0;
  int cellsInRow_ = 0;
  int imageCount_ = 0;
  bool afterBlock_ = false;
};
}  // namespace

// Returning nothing for every name means only resources added with addResource can be shown.
QVariant InertTextDocument::loadResource(int, const QUrl &) { return {}; }

InertHtmlView::InertHtmlView(QWidget *parent) : QTextBrowser(parent), doc_(new InertTextDocument(this)) {
  setObjectName(QStringLiteral("inertHtmlView"));
  setDocument(doc_);
  // Links are not opened by the browser itself. anchorClicked sends them to followLink.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setFrameShape(QFrame::NoFrame);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &link) { followLink(link); });
  // Re-fits whenever the layout size changes, for example after an image arrives.
  connect(doc_->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fit(); });
}

QVariant InertHtmlView::loadResource(int, const QUrl &) { return {}; }

void InertHtmlView::setContent(const QString &html, const Style &style) {
  QList<ImageRequest> images;
  // Nothing is laid out while the text goes in (each piece would be laid
  // out on its own); then once, at the view's width, and only when shown.
  const QSizeF page = doc_->pageSize();
  // The old size is kept so it can be restored. When the view is hidden it stays zero until
  // showEvent.
  doc_->setPageSize(QSizeF(0, 0));
  render(doc_, html, style, &images);
  if (isVisible()) doc_->setPageSize(page);
  // The view's own cursor moved along with the text: back to the start.
  moveCursor(QTextCursor::Start);
  verticalScrollBar()->setValue(0);
  // The generation is bumped so that image loads started for earlier content are discarded when
  // they finish.
  const quint64 generation = ++generation_;
  if (!images.isEmpty()) loadImages(std::move(images), generation);
  fit();
}

void InertHtmlView::render(QTextDocument *document, const QString &html, const Style &style, QList<ImageRequest> *images) {
  const html::Document parsed = html::Document::parse(html);
  Renderer renderer(document, style, images);
  // With no body the document stays empty, because the Renderer cleared it.
  if (const html::Node *body = parsed.body()) renderer.run(body);
  if (style.alignment & Qt::AlignJustify) justify::keepWordsWhole(document);
}

void InertHtmlView::loadImages(QList<ImageRequest> requests, quint64 generation) {
  QPointer<InertHtmlView> self(this);
  for (const ImageRequest &r : requests) {
    // One load at a time keeps a content full of images from flooding the loader.
    QCoro::Task<ImageResult> task = NetworkImage::shared().load(r.address.toString(QUrl::FullyEncoded));
    // The values are passed as arguments, not captured, so they live in the coroutine frame after
    // the loop moves on.
    [](QPointer<InertHtmlView> view, QCoro::Task<ImageResult> t, QString resource, quint64 gen) -> QCoro::Task<void> {
      const ImageResult result = co_await t;
      // The result is dropped if the view is gone, the content has been replaced or the load
      // failed.
      if (!view || view->generation_ != gen || !result.ok()) co_return;
      QImage image = result.image;
      if (image.width() > kImageMaxWidth) image = image.scaledToWidth(kImageMaxWidth, Qt::SmoothTransformation);
      view->doc_->addResource(QTextDocument::ImageResource, QUrl(resource), image);
      // The whole document is marked dirty so the image's line is laid out again at the image's
      // real size.
      view->doc_->markContentsDirty(0, view->doc_->characterCount());
      view->fit();
    }(self, std::move(task), r.resource, generation);
  }
}

bool InertHtmlView::followLink(const QUrl &link) {
  const QString text = link.toString(QUrl::FullyEncoded);
  // "/product/12" counts as an app path. "//host/x" has a host and goes on to the external check.
  if (link.isRelative() && link.host().isEmpty() && text.startsWith(QLatin1Char('/'))) {
    const QString path = link.path(QUrl::FullyEncoded);
    if (!UrlPolicy::allowsInternalPath(path)) return false;
    Router *router = Router::instance();
    if (!router) return false;
    router->push(path);
    return true;
  }
  // The result is whatever the launch returns.
  if (!UrlPolicy().allowsExternal(link)) return false;
  return Utils::launchURL(text);
}

void InertHtmlView::setFitToContent(bool fit, int maxHeight) {
  fit_ = fit;
  // A negative maximum becomes 0, which means no cap.
  fitMax_ = fit ? qMax(0, maxHeight) : 0;
  // The scroll bar is hidden only when there is no cap. With a cap, content past it scrolls.
  setVerticalScrollBarPolicy(fit && fitMax_ == 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
  this->fit();
}

void InertHtmlView::fit() {
  // A hidden view is fitted when it is shown, at the width it has then.
  if (!fit_ || !isVisible()) return;
  // The text width follows the viewport before measuring, so the height matches the width actually
  // shown.
  if (doc_->pageSize().width() != viewport()->width()) doc_->setTextWidth(viewport()->width());
  // The document height is rounded up, then the frame and margins are added. A 101.2 px document
  // with no frame or margins gives 102.
  int h = int(std::ceil(doc_->size().height())) + frameWidth() * 2 + contentsMargins().top() + contentsMargins().bottom();
  if (fitMax_ > 0) h = qMin(h, fitMax_);
  // Setting the height only when it changed ends the cycle of resize, fit, resize.
  if (h != height()) setFixedHeight(h);
}

void InertHtmlView::showEvent(QShowEvent *event) {
  QTextBrowser::showEvent(event);
  // The text set while hidden is laid out now.
  if (doc_->pageSize().isNull()) doc_->setPageSize(QSizeF(viewport()->width(), -1));
  fit();
}

void InertHtmlView::resizeEvent(QResizeEvent *event) {
  QTextBrowser::resizeEvent(event);
  fit();
}

QSize InertHtmlView::sizeHint() const {
  if (!fit_) return QTextBrowser::sizeHint();
  // The height reported is the fitted one that fit set.
  return {QTextBrowser::sizeHint().width(), height()};
}
