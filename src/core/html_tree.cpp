/*
 * Parses HTML with gumbo into an owned tree of Node objects and writes that tree back out as HTML.
 * Document::parse gives gumbo a stack-local Arena for all its allocations. It then copies the
 * output into Nodes with TreeBuilder and lets the arena drop gumbo's output in one go on return.
 * TreeBuilder walks gumbo's nodes with an explicit stack. Elements deeper than Document::kMaxDepth
 * are not created, and their children attach to the deepest ancestor that was. Nodes own their
 * children through unique_ptr and keep a raw parent pointer, set by appendChild and
 * replaceWithText; lookup, text collection and serialisation recurse over that tree.
 */
#include "core/html_tree.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <gumbo.h>

namespace html {
namespace {

// Gumbo allocates every piece of its output through these; an arena frees the
// whole parse at once, so gumbo's recursive teardown never runs over a
// deeply nested tree.
class Arena {
public:
  Arena() = default;
  Arena(const Arena &) = delete;
  Arena &operator=(const Arena &) = delete;

  // Sizes round up to max_align_t alignment: with an alignment of 16, 20 bytes take 32, and 0
  // takes one unit. A request over a quarter block (16 KiB) gets a block of its own and leaves the
  // cursor alone. Otherwise a fresh 64 KiB block starts when the current one lacks room, and the
  // old one's remainder is abandoned. Nothing is released before the arena is destroyed.
  void *allocate(size_t size) {
    constexpr size_t kAlign = alignof(std::max_align_t);
    size = (size + kAlign - 1) & ~(kAlign - 1);
    if (size == 0) size = kAlign;
    if (size > kBlock / 4) {
      blocks_.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(size / sizeof(std::max_align_t) + 1));
      return blocks_.back().get();
    }
    if (size > left_) {
      blocks_.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(kBlock / sizeof(std::max_align_t)));
      cursor_ = reinterpret_cast<char *>(blocks_.back().get());
      left_ = kBlock;
    }
    void *out = cursor_;
    cursor_ += size;
    left_ -= size;
    return out;
  }

  // Gumbo passes userdata as self. Frees do nothing, so all of gumbo's memory lives until the
  // arena does.
  static void *allocateFn(void *self, size_t size) { return static_cast<Arena *>(self)->allocate(size); }
  static void freeFn(void *, void *) {}

private:
  static constexpr size_t kBlock = 64 * 1024;
  std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
  char *cursor_ = nullptr;
  size_t left_ = 0;
};

// Only ASCII capitals change; other characters pass through as they are.
QString lower(QString s) {
  // Tag names are ASCII in HTML; toLower keeps the length for them.
  for (QChar &c : s) {
    if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
  }
  return s;
}

// Known tags take gumbo's normalized name. Unknown ones narrow the original source text to the tag
// name and keep it, lower-cased.
QString tagNameOf(const GumboElement &el) {
  if (el.tag != GUMBO_TAG_UNKNOWN) return lower(QString::fromLatin1(gumbo_normalized_tagname(el.tag)));
  GumboStringPiece piece = el.original_tag;
  gumbo_tag_from_original_text(&piece);
  return lower(QString::fromUtf8(piece.data, static_cast<qsizetype>(piece.length)));
}

// Elements serialised with no children and no end tag.
bool isVoid(QStringView tag) {
  static const char *const kVoid[] = {"area", "base",  "basefont", "bgsound", "br",   "col",    "embed",
                                      "frame", "hr",   "img",      "input",   "keygen", "link", "meta",
                                      "param", "source", "track",  "wbr"};
  return std::any_of(std::begin(kVoid), std::end(kVoid), [&](const char *v) { return tag == QLatin1String(v); });
}

// Text children of these are written unescaped by serialiseChildren.
bool isRawText(QStringView tag) {
  static const char *const kRaw[] = {"style", "script", "xmp", "iframe", "noembed", "noframes", "plaintext",
                                     "noscript"};
  return std::any_of(std::begin(kRaw), std::end(kRaw), [&](const char *v) { return tag == QLatin1String(v); });
}

// Depth-first and in child order; comment nodes below are skipped.
void collectText(const Node *node, QString &out) {
  for (const auto &c : node->children()) {
    if (c->isText())
      out += c->data();
    else if (c->isElement())
      collectText(c.get(), out);
  }
}

// Pre-order, so a match comes before its descendants, and the starting node is never included.
// With firstOnly, the check after recursion stops the sibling loop once a deeper match was found.
void collectElements(const Node *node, QStringView tag, QList<Node *> &out, bool firstOnly) {
  for (const auto &c : node->children()) {
    if (!c->isElement()) continue;
    if (c->tagName() == tag) {
      out << c.get();
      if (firstOnly) return;
    }
    collectElements(c.get(), tag, out, firstOnly);
    if (firstOnly && !out.isEmpty()) return;
  }
}

void serialise(const Node *node, QString &out);

void serialiseChildren(const Node *node, QString &out) {
  // The test is on the parent, so script and style text comes out verbatim.
  const bool raw = node->isElement() && isRawText(node->tagName());
  for (const auto &c : node->children()) {
    if (c->isText())
      out += raw ? c->data() : escape(c->data(), false);
    else
      serialise(c.get(), out);
  }
}

void serialise(const Node *node, QString &out) {
  switch (node->type()) {
  case NodeType::Element:
    // Attributes are written in stored order, always double-quoted and escaped in attribute mode.
    out += QLatin1Char('<') + node->tagName();
    for (const auto &[name, value] : node->attributes())
      out += QLatin1Char(' ') + name + QStringLiteral("=\"") + escape(value, true) + QLatin1Char('"');
    out += QLatin1Char('>');
    // A void element's children, if any were appended, are not written.
    if (isVoid(node->tagName())) return;
    serialiseChildren(node, out);
    out += QStringLiteral("</") + node->tagName() + QLatin1Char('>');
    return;
  case NodeType::Text:
    out += escape(node->data(), false);
    return;
  case NodeType::Comment:
    out += QStringLiteral("<!--") + node->data() + QStringLiteral("-->");
    return;
  case NodeType::Doctype:
    // Only the doctype's name is kept and written.
    out += QStringLiteral("<!DOCTYPE ") + node->tagName() + QLatin1Char('>');
    return;
  case NodeType::Document:
    serialiseChildren(node, out);
    return;
  }
}

}  // namespace

// Copies gumbo's output into our nodes, iteratively and in document order.
struct TreeBuilder {
  // A Doctype node comes first when gumbo saw one. Children are pushed last to first, so pops
  // visit them first to last and appendChild keeps document order. Children of the document start
  // at depth 1.
  static std::unique_ptr<Node> build(const GumboNode *gumboRoot) {
    auto root = std::unique_ptr<Node>(new Node(NodeType::Document));
    const GumboDocument &doc = gumboRoot->v.document;
    if (doc.has_doctype) {
      auto dt = std::unique_ptr<Node>(new Node(NodeType::Doctype));
      dt->name_ = QString::fromUtf8(doc.name);
      root->appendChild(std::move(dt));
    }
    struct Item {
      const GumboNode *node;
      Node *parent;
      int depth;
    };
    std::vector<Item> stack;
    for (unsigned int i = doc.children.length; i > 0; --i)
      stack.push_back({static_cast<const GumboNode *>(doc.children.data[i - 1]), root.get(), 1});
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      const GumboNode *g = item.node;
      switch (g->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA: {
        auto t = std::unique_ptr<Node>(new Node(NodeType::Text));
        t->data_ = QString::fromUtf8(g->v.text.text);
        item.parent->appendChild(std::move(t));
        break;
      }
      case GUMBO_NODE_COMMENT: {
        auto c = std::unique_ptr<Node>(new Node(NodeType::Comment));
        c->data_ = QString::fromUtf8(g->v.text.text);
        item.parent->appendChild(std::move(c));
        break;
      }
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboElement &el = g->v.element;
        Node *target = item.parent;
        // With kMaxDepth 256, an element at depth 257 gets no node. Its children are pushed with
        // the depth-256 element as parent, so everything deeper hangs flat under it, text
        // included.
        if (item.depth <= Document::kMaxDepth) {
          auto e = std::unique_ptr<Node>(new Node(NodeType::Element));
          e->name_ = tagNameOf(el);
          e->attributes_.reserve(static_cast<qsizetype>(el.attributes.length));
          for (unsigned int a = 0; a < el.attributes.length; ++a) {
            const auto *attr = static_cast<const GumboAttribute *>(el.attributes.data[a]);
            // Names are lower-cased to match attribute(); values are copied unchanged.
            e->attributes_.append({lower(QString::fromUtf8(attr->name)), QString::fromUtf8(attr->value)});
          }
          target = item.parent->appendChild(std::move(e));
        }
        for (unsigned int i = el.children.length; i > 0; --i)
          stack.push_back({static_cast<const GumboNode *>(el.children.data[i - 1]), target, item.depth + 1});
        break;
      }
      // Not expected as a child; ignored.
      case GUMBO_NODE_DOCUMENT:
        break;
      }
    }
    return root;
  }
};

Node::~Node() = default;

bool Node::hasAttribute(QStringView name) const {
  return std::any_of(attributes_.begin(), attributes_.end(), [&](const Attribute &a) { return a.first == name; });
}

QString Node::attribute(QStringView name) const {
  for (const auto &a : attributes_) {
    if (a.first == name) return a.second;
  }
  return {};
}

// The name is lower-cased here, but hasAttribute and attribute compare exactly, so lookups need
// lower-case names. A match has its value replaced; otherwise the pair is appended.
void Node::setAttribute(const QString &name, const QString &value) {
  const QString key = lower(name);
  for (auto &a : attributes_) {
    if (a.first == key) {
      a.second = value;
      return;
    }
  }
  attributes_.append({key, value});
}

// Text and comment nodes give their own data; any other node concatenates the text below it.
QString Node::textContent() const {
  if (isText() || type_ == NodeType::Comment) return data_;
  QString out;
  collectText(this, out);
  return out;
}

QList<Node *> Node::elementsByTagName(QStringView tag) const {
  QList<Node *> out;
  collectElements(this, tag, out, false);
  return out;
}

Node *Node::firstElementByTagName(QStringView tag) const {
  QList<Node *> out;
  collectElements(this, tag, out, true);
  return out.isEmpty() ? nullptr : out.first();
}

// The new node takes this node's index among the parent's children. After return, the old pointer
// and its whole subtree are gone, so callers must use only the returned node.
Node *Node::replaceWithText(const QString &text) {
  Node *p = parent_;
  if (!p) return nullptr;
  auto it = std::find_if(p->children_.begin(), p->children_.end(), [this](const auto &c) { return c.get() == this; });
  if (it == p->children_.end()) return nullptr;
  auto t = makeText(text);
  t->parent_ = p;
  Node *out = t.get();
  it->swap(t);  // `t` now owns this node and destroys it on return
  return out;
}

// Only the new parent is recorded; the unique_ptr argument guarantees the node is owned by nobody
// else.
Node *Node::appendChild(std::unique_ptr<Node> node) {
  node->parent_ = this;
  children_.push_back(std::move(node));
  return children_.back().get();
}

QString Node::outerHtml() const {
  QString out;
  serialise(this, out);
  return out;
}

QString Node::innerHtml() const {
  QString out;
  serialiseChildren(this, out);
  return out;
}

std::unique_ptr<Node> Node::makeElement(const QString &tag) {
  auto n = std::unique_ptr<Node>(new Node(NodeType::Element));
  n->name_ = lower(tag);
  return n;
}

std::unique_ptr<Node> Node::makeText(const QString &text) {
  auto n = std::unique_ptr<Node>(new Node(NodeType::Text));
  n->data_ = text;
  return n;
}

Document Document::parse(const QString &html) { return parse(html.toUtf8()); }

// Strings are copied out of gumbo during build, before the arena, declared first, is destroyed at
// return.
Document Document::parse(const QByteArray &utf8) {
  Arena arena;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &Arena::allocateFn;
  options.deallocator = &Arena::freeFn;
  options.userdata = &arena;
  options.max_errors = 0;  // nobody reads them
  GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), static_cast<size_t>(utf8.size()));
  Document d;
  d.root_ = TreeBuilder::build(output->document);
  return d;  // the arena takes gumbo's output with it
}

// The first <html> child of the document node; null only for a document with no root.
Node *Document::documentElement() const {
  if (!root_) return nullptr;
  for (const auto &c : root_->children()) {
    if (c->isElement(u"html")) return c.get();
  }
  return nullptr;
}

Node *Document::head() const {
  Node *h = documentElement();
  if (!h) return nullptr;
  for (const auto &c : h->children()) {
    if (c->isElement(u"head")) return c.get();
  }
  return nullptr;
}

// A frameset document gives its frameset in place of a body.
Node *Document::body() const {
  Node *h = documentElement();
  if (!h) return nullptr;
  for (const auto &c : h->children()) {
    if (c->isElement(u"body") || c->isElement(u"frameset")) return c.get();
  }
  return nullptr;
}

// In text mode "a<b & c" becomes "a&lt;b &amp; c". Attribute mode leaves '<' and '>' and turns '"'
// into "&quot;".
QString escape(QStringView text, bool attributeMode) {
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
    case '&':
      out += QStringLiteral("&amp;");
      break;
    case 0x00A0:
      out += QStringLiteral("&nbsp;");
      break;
    case '"':
      if (attributeMode)
        out += QStringLiteral("&quot;");
      else
        out += c;
      break;
    case '<':
      if (!attributeMode)
        out += QStringLiteral("&lt;");
      else
        out += c;
      break;
    case '>':
      if (!attributeMode)
        out += QStringLiteral("&gt;");
      else
        out += c;
      break;
    default:
      out += c;
    }
  }
  return out;
}

}  // namespace html
