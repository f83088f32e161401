#include "widgets/inert_html_view.h"

#include "core/network_image.h"
#include "core/router.h"
#include "core/url_policy.h"
#include "utils/utils.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <cmath>
#include <gumbo.h>
#include <vector>

namespace {
constexpr int kMaxDepth = 200;            // deeper markup is drawn as its text
constexpr int kMaxImages = 20;            // per content
constexpr int kImageMaxWidth = 560;       // logical pixels
const QString kImageScheme = QStringLiteral("inert-image");

enum class Kind { Skip, Block, Inline, Break, Image, List, Item, Rule, Row, Cell };

struct TagInfo {
  Kind kind;
  int heading = 0;  // 1..6
};

TagInfo classify(GumboTag tag) {
  switch (tag) {
    // Never drawn, nor anything inside them.
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_OBJECT: case GUMBO_TAG_EMBED: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH: case GUMBO_TAG_HEAD: case GUMBO_TAG_TITLE: case GUMBO_TAG_FORM:
    case GUMBO_TAG_INPUT: case GUMBO_TAG_BUTTON: case GUMBO_TAG_SELECT: case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_VIDEO: case GUMBO_TAG_AUDIO: case GUMBO_TAG_CANVAS: case GUMBO_TAG_APPLET:
    case GUMBO_TAG_FRAME: case GUMBO_TAG_FRAMESET: case GUMBO_TAG_LINK: case GUMBO_TAG_META:
    case GUMBO_TAG_BASE: case GUMBO_TAG_SOURCE: case GUMBO_TAG_TRACK: case GUMBO_TAG_PARAM:
    case GUMBO_TAG_MAP: case GUMBO_TAG_AREA:
      return {Kind::Skip};
    case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_ASIDE: case GUMBO_TAG_NAV: case GUMBO_TAG_FIGURE: case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_ADDRESS: case GUMBO_TAG_DL: case GUMBO_TAG_DT: case GUMBO_TAG_DD:
    case GUMBO_TAG_CAPTION: case GUMBO_TAG_CENTER: case GUMBO_TAG_MAIN:
      return {Kind::Block};
    case GUMBO_TAG_H1: return {Kind::Block, 1};
    case GUMBO_TAG_H2: return {Kind::Block, 2};
    case GUMBO_TAG_H3: return {Kind::Block, 3};
    case GUMBO_TAG_H4: return {Kind::Block, 4};
    case GUMBO_TAG_H5: return {Kind::Block, 5};
    case GUMBO_TAG_H6: return {Kind::Block, 6};
    case GUMBO_TAG_BR: return {Kind::Break};
    case GUMBO_TAG_IMG: return {Kind::Image};
    case GUMBO_TAG_UL: case GUMBO_TAG_OL: return {Kind::List};
    case GUMBO_TAG_LI: return {Kind::Item};
    case GUMBO_TAG_HR: return {Kind::Rule};
    case GUMBO_TAG_TR: return {Kind::Row};
    case GUMBO_TAG_TD: case GUMBO_TAG_TH: return {Kind::Cell};
    default:
      return {Kind::Inline};
  }
}

QString attribute(const GumboElement &el, const char *name) {
  const GumboAttribute *a = gumbo_get_attribute(&el.attributes, name);
  return a ? QString::fromUtf8(a->value) : QString();
}

class Renderer {
public:
  Renderer(QTextDocument *doc, const InertHtmlView::Style &style, QList<InertHtmlView::ImageRequest> *images)
      : doc_(doc), style_(style), images_(images), cursor_(doc) {
    doc_->clear();
    doc_->setDefaultFont(style_.font);
    doc_->setDocumentMargin(2);
    base_.setForeground(style_.color);
    base_.setFont(style_.font);
    blockFormat_.setAlignment(style_.alignment);
    blockFormat_.setLayoutDirection(Qt::LayoutDirectionAuto);
    blockFormat_.setBottomMargin(4);
    cursor_.setBlockFormat(blockFormat_);
    cursor_.setBlockCharFormat(base_);
    cursor_.setCharFormat(base_);
  }

  void run(const GumboNode *root) { node(root, base_, 0); }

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
    if (blockHasContent() || afterBlock_)
      cursor_.insertBlock(format, base_);
    else
      cursor_.setBlockFormat(format);
    afterBlock_ = false;
  }

  // After a block element, what follows starts a block of its own.
  void endBlock() {
    trimBlockEnd();
    afterBlock_ = blockHasContent() || afterBlock_;
  }

  // Line breaks at the very end of a block would only add an empty line.
  void trimBlockEnd() {
    const QString t = cursor_.block().text();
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
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const bool keep = style_.preserveWhiteSpace || preDepth_ > 0;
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
        for (qsizetype i = 0; i < t.size() && t.at(i).isSpace(); ++i)
          if (t.at(i) == QLatin1Char('\n')) lead = i + 1;
        t.remove(0, lead);
      } else {
        t = t.trimmed();
      }
    }
    if (keep) {
      t.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
      t.replace(QLatin1Char('\t'), QStringLiteral("    "));
    } else {
      const bool trailing = !t.isEmpty() && t.back().isSpace();
      t = t.simplified();
      if (trailing && !t.isEmpty()) t += QLatin1Char(' ');
    }
    if (t.isEmpty()) return;
    cursor_.insertText(t, format);
  }

  void node(const GumboNode *n, const QTextCharFormat &format, int depth) {
    switch (n->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        text(QString::fromUtf8(n->v.text.text), format);
        return;
      case GUMBO_NODE_DOCUMENT:
        children(n->v.document.children, format, depth);
        return;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        element(n->v.element, format, depth);
        return;
      default:
        return;
    }
  }

  void children(const GumboVector &list, const QTextCharFormat &format, int depth) {
    for (unsigned int i = 0; i < list.length; ++i) node(static_cast<const GumboNode *>(list.data[i]), format, depth + 1);
  }

  // Markup nested past the limit: its text only, walked without recursion.
  void flatText(const GumboVector &top, const QTextCharFormat &format) {
    std::vector<const GumboNode *> stack;
    for (unsigned int i = top.length; i > 0; --i) stack.push_back(static_cast<const GumboNode *>(top.data[i - 1]));
    while (!stack.empty()) {
      const GumboNode *n = stack.back();
      stack.pop_back();
      if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE) {
        text(QString::fromUtf8(n->v.text.text), format);
      } else if (n->type == GUMBO_NODE_ELEMENT && classify(n->v.element.tag).kind != Kind::Skip) {
        const GumboVector &c = n->v.element.children;
        for (unsigned int i = c.length; i > 0; --i) stack.push_back(static_cast<const GumboNode *>(c.data[i - 1]));
      }
    }
  }

  void element(const GumboElement &el, QTextCharFormat format, int depth) {
    const TagInfo info = classify(el.tag);
    if (info.kind == Kind::Skip) return;
    if (depth > kMaxDepth) {
      flatText(el.children, format);
      return;
    }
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
        lists_.push_back({el.tag == GUMBO_TAG_OL ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc, nullptr});
        children(el.children, format, depth);
        lists_.pop_back();
        endBlock();
        return;
      }
      case Kind::Item: {
        newBlock(plainFormat());
        if (!lists_.empty()) {
          ListLevel &level = lists_.back();
          if (!level.list) {
            QTextListFormat lf;
            lf.setStyle(level.style);
            lf.setIndent(int(lists_.size()));
            level.list = cursor_.createList(lf);
          } else {
            level.list->add(cursor_.block());
          }
        }
        children(el.children, format, depth);
        endBlock();
        return;
      }
      case Kind::Row:
        newBlock(plainFormat());
        cellsInRow_ = 0;
        children(el.children, format, depth);
        endBlock();
        return;
      case Kind::Cell:
        if (cellsInRow_++ > 0) cursor_.insertText(QStringLiteral("  |  "), format);
        children(el.children, format, depth);
        return;
      case Kind::Block: {
        QTextBlockFormat bf = plainFormat();
        if (el.tag == GUMBO_TAG_BLOCKQUOTE) bf.setIndent(1 + quoteDepth_);
        if (info.heading) {
          QFont f = format.font();
          static const double scale[] = {1.5, 1.3, 1.17, 1.0, 0.9, 0.8};
          f.setPixelSize(qMax(8, int(style_.font.pixelSize() * scale[info.heading - 1])));
          f.setBold(true);
          format.setFont(f);
          bf.setTopMargin(6);
        }
        newBlock(bf);
        const bool pre = el.tag == GUMBO_TAG_PRE;
        const bool quote = el.tag == GUMBO_TAG_BLOCKQUOTE;
        preDepth_ += pre;
        quoteDepth_ += quote;
        children(el.children, format, depth);
        preDepth_ -= pre;
        quoteDepth_ -= quote;
        endBlock();
        return;
      }
      case Kind::Inline:
      case Kind::Skip:
        children(el.children, format, depth);
        return;
    }
  }

  void inlineFormat(const GumboElement &el, QTextCharFormat &format) {
    switch (el.tag) {
      case GUMBO_TAG_B: case GUMBO_TAG_STRONG: case GUMBO_TAG_TH:
        format.setFontWeight(QFont::Bold);
        break;
      case GUMBO_TAG_I: case GUMBO_TAG_EM: case GUMBO_TAG_CITE: case GUMBO_TAG_VAR:
        format.setFontItalic(true);
        break;
      case GUMBO_TAG_U: case GUMBO_TAG_INS:
        format.setFontUnderline(true);
        break;
      case GUMBO_TAG_S: case GUMBO_TAG_STRIKE: case GUMBO_TAG_DEL:
        format.setFontStrikeOut(true);
        break;
      case GUMBO_TAG_SUB:
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        break;
      case GUMBO_TAG_SUP:
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        break;
      case GUMBO_TAG_CODE: case GUMBO_TAG_KBD: case GUMBO_TAG_SAMP: case GUMBO_TAG_TT:
        format.setFontFixedPitch(true);
        break;
      case GUMBO_TAG_A: {
        const QString href = attribute(el, "href").trimmed();
        if (href.isEmpty()) break;
        format.setAnchor(true);
        format.setAnchorHref(href);
        format.setForeground(style_.linkColor);
        format.setFontUnderline(true);
        break;
      }
      default:
        break;
    }
  }

  void image(const GumboElement &el, const QTextCharFormat &format) {
    QString src = attribute(el, "src").trimmed();
    if (src.startsWith(QLatin1String("//"))) src.prepend(QStringLiteral("https:"));
    const QUrl address(src, QUrl::StrictMode);
    if (!images_ || imageCount_ >= kMaxImages || !NetworkImage::isAllowed(address)) return;
    QTextImageFormat f;
    const QString name = kImageScheme + QLatin1Char(':') + QString::number(++imageCount_);
    f.setName(name);
    f.setToolTip(attribute(el, "alt").left(200));
    cursor_.insertImage(f);
    cursor_.setCharFormat(format);
    images_->append({name, address});
  }

  struct ListLevel {
    QTextListFormat::Style style;
    QTextList *list;
  };

  QTextDocument *doc_;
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

QVariant InertTextDocument::loadResource(int, const QUrl &) { return {}; }

InertHtmlView::InertHtmlView(QWidget *parent) : QTextBrowser(parent), doc_(new InertTextDocument(this)) {
  setObjectName(QStringLiteral("inertHtmlView"));
  setDocument(doc_);
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setFrameShape(QFrame::NoFrame);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &link) { followLink(link); });
  connect(doc_->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fit(); });
}

QVariant InertHtmlView::loadResource(int, const QUrl &) { return {}; }

void InertHtmlView::setContent(const QString &html, const Style &style) {
  QList<ImageRequest> images;
  render(doc_, html, style, &images);
  const quint64 generation = ++generation_;
  if (!images.isEmpty()) loadImages(std::move(images), generation);
  fit();
}

void InertHtmlView::render(QTextDocument *document, const QString &html, const Style &style, QList<ImageRequest> *images) {
  const QByteArray utf8 = html.toUtf8();
  GumboOutput *out = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size()));
  Renderer renderer(document, style, images);
  if (!out) return;
  renderer.run(out->document);
  gumbo_destroy_output(&kGumboDefaultOptions, out);
}

void InertHtmlView::loadImages(QList<ImageRequest> requests, quint64 generation) {
  QPointer<InertHtmlView> self(this);
  for (const ImageRequest &r : requests) {
    // One load at a time keeps a content full of images from flooding the loader.
    QCoro::Task<ImageResult> task = NetworkImage::shared().load(r.address.toString(QUrl::FullyEncoded));
    [](QPointer<InertHtmlView> view, QCoro::Task<ImageResult> t, QString resource, quint64 gen) -> QCoro::Task<void> {
      const ImageResult result = co_await t;
      if (!view || view->generation_ != gen || !result.ok()) co_return;
      QImage image = result.image;
      if (image.width() > kImageMaxWidth) image = image.scaledToWidth(kImageMaxWidth, Qt::SmoothTransformation);
      view->doc_->addResource(QTextDocument::ImageResource, QUrl(resource), image);
      view->doc_->markContentsDirty(0, view->doc_->characterCount());
      view->fit();
    }(self, std::move(task), r.resource, generation);
  }
}

bool InertHtmlView::followLink(const QUrl &link) {
  const QString text = link.toString(QUrl::FullyEncoded);
  if (link.isRelative() && link.host().isEmpty() && text.startsWith(QLatin1Char('/'))) {
    const QString path = link.path(QUrl::FullyEncoded);
    if (!UrlPolicy::allowsInternalPath(path)) return false;
    Router *router = Router::instance();
    if (!router) return false;
    router->push(path);
    return true;
  }
  if (!UrlPolicy().allowsExternal(link)) return false;
  return Utils::launchURL(text);
}

void InertHtmlView::setFitToContent(bool fit, int maxHeight) {
  fit_ = fit;
  fitMax_ = fit ? qMax(0, maxHeight) : 0;
  setVerticalScrollBarPolicy(fit && fitMax_ == 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
  this->fit();
}

void InertHtmlView::fit() {
  if (!fit_) return;
  doc_->setTextWidth(viewport()->width());
  int h = int(std::ceil(doc_->size().height())) + frameWidth() * 2 + contentsMargins().top() + contentsMargins().bottom();
  if (fitMax_ > 0) h = qMin(h, fitMax_);
  if (h != height()) setFixedHeight(h);
}

void InertHtmlView::resizeEvent(QResizeEvent *event) {
  QTextBrowser::resizeEvent(event);
  fit();
}

QSize InertHtmlView::sizeHint() const {
  if (!fit_) return QTextBrowser::sizeHint();
  return {QTextBrowser::sizeHint().width(), height()};
}
