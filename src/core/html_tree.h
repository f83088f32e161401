#pragma once
// A small mutable HTML tree built from an HTML5 parse (gumbo). Tag names are
// lower case, unknown tags keep their own names ("pavaraghtag"), text comes
// with entities decoded and white space exactly as written. Deeply nested
// input is flattened below a fixed depth, so walking the tree recursively is
// always safe.
#include <QList>
#include <QString>
#include <QStringView>
#include <memory>
#include <utility>
#include <vector>

namespace html {

enum class NodeType { Document, Element, Text, Comment, Doctype };

class Node final {
public:
  using Attribute = std::pair<QString, QString>;

  [[nodiscard]] NodeType type() const { return type_; }
  [[nodiscard]] bool isElement() const { return type_ == NodeType::Element; }
  [[nodiscard]] bool isText() const { return type_ == NodeType::Text; }
  [[nodiscard]] bool isElement(QStringView tag) const { return isElement() && name_ == tag; }
  // Lower-case tag name of an element, the doctype's name, else empty.
  [[nodiscard]] const QString &tagName() const { return name_; }
  // The characters of a text or comment node.
  [[nodiscard]] const QString &data() const { return data_; }

  [[nodiscard]] const QList<Attribute> &attributes() const { return attributes_; }
  [[nodiscard]] bool hasAttribute(QStringView name) const;
  // The value of an attribute (names are lower case), empty when absent.
  [[nodiscard]] QString attribute(QStringView name) const;
  void setAttribute(const QString &name, const QString &value);

  [[nodiscard]] Node *parent() const { return parent_; }
  [[nodiscard]] int childCount() const { return static_cast<int>(children_.size()); }
  [[nodiscard]] Node *child(int i) const { return children_[static_cast<size_t>(i)].get(); }
  [[nodiscard]] const std::vector<std::unique_ptr<Node>> &children() const { return children_; }

  // The text of every text node below this one, in document order.
  [[nodiscard]] QString textContent() const;
  // Every element below this one with the tag name, in document order.
  [[nodiscard]] QList<Node *> elementsByTagName(QStringView tag) const;
  // The first such element, or null.
  [[nodiscard]] Node *firstElementByTagName(QStringView tag) const;

  // Puts a text node in this node's place and destroys this node; returns the
  // new node (null for a node without a parent, which stays as it is).
  Node *replaceWithText(const QString &text);
  // Adds a node at the end of the children and returns it.
  Node *appendChild(std::unique_ptr<Node> node);

  // HTML5 fragment serialisation of the node itself and of its children.
  [[nodiscard]] QString outerHtml() const;
  [[nodiscard]] QString innerHtml() const;

  static std::unique_ptr<Node> makeElement(const QString &tag);
  static std::unique_ptr<Node> makeText(const QString &text);

  Node(const Node &) = delete;
  Node &operator=(const Node &) = delete;
  ~Node();

private:
  friend class Document;
  friend struct TreeBuilder;
  explicit Node(NodeType type) : type_(type) {}

  NodeType type_;
  QString name_;
  QString data_;
  QList<Attribute> attributes_;
  Node *parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
};

class Document final {
public:
  // Parses a whole document; malformed markup is repaired as browsers do.
  static Document parse(const QString &html);
  static Document parse(const QByteArray &utf8);

  Document(Document &&) noexcept = default;
  Document &operator=(Document &&) noexcept = default;

  // The document node, whose children are the doctype, comments and <html>.
  [[nodiscard]] Node *root() const { return root_.get(); }
  // <html>, <head> and <body>; the parser always makes all three.
  [[nodiscard]] Node *documentElement() const;
  [[nodiscard]] Node *head() const;
  [[nodiscard]] Node *body() const;

  // Elements nested deeper than this are hung under their ancestor at this depth.
  static constexpr int kMaxDepth = 256;

private:
  Document() = default;
  std::unique_ptr<Node> root_;
};

// Text escaped as the serialiser writes it: "&", "<", ">" and U+00A0
// ("&nbsp;"); in attribute mode "&", U+00A0 and the double quote.
QString escape(QStringView text, bool attributeMode);

}  // namespace html
