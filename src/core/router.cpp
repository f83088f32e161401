/*
 * Matches paths against a route table and keeps the navigation stack. setRoutes flattens nested
 * Route trees into RouteNode entries, and each full pattern goes into patterns_ at the same index
 * as its node in nodes_. This lets the index that matchPath returns select the node. navigate
 * matches a path, awaits each guard in turn, follows guard redirects for up to eight hops, and
 * only then lets apply change stack_ and emit changed. Each RouteMatch holds a shared pointer to
 * its node, so entries outlive a replaced table and can still build their page and parent screen.
 */
#include "core/router.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <exception>

namespace routing {
// A flattened route with its full joined pattern. The parent is held by shared pointer so that a
// child's entry keeps it alive.
struct RouteNode {
  QString pattern;
  Route::Builder builder;
  QList<RouteGuard> guards;  // the parent's first
  RouteTransition transition = RouteTransition::Default;
  std::shared_ptr<const RouteNode> parent;
  bool hasChildren = false;
};

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly one decoding pass; a "%" without two hex digits stays as it is.
QString decodeSegment(const QString &segment) {
  // Decoding works on UTF-8 bytes, so percent-encoded multibyte sequences recombine: "%C3%A9"
  // becomes "é" after fromUtf8.
  const QByteArray in = segment.toUtf8();
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    // The size test ensures two characters follow the "%", so "%4" at the end stays as written.
    if (in[i] == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
      out += char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return QString::fromUtf8(out);
}

struct Candidate {
  int index;
  std::vector<bool> literal;
};

// True when a is more specific than b: the first literal where the other has
// a parameter wins.
bool moreSpecific(const Candidate &a, const Candidate &b) {
  // Both candidates come from patterns with as many segments as the path, so their flag vectors
  // have equal length. Equal flags return false.
  for (size_t i = 0; i < a.literal.size(); ++i)
    if (a.literal[i] != b.literal[i]) return a.literal[i];
  return false;
}

std::optional<PathMatch> matchSegments(const QList<QStringList> &compiled, const QStringList &segments) {
  QStringList decoded;
  decoded.reserve(segments.size());
  for (const QString &s : segments) decoded << decodeSegment(s);

  std::optional<Candidate> best;
  for (int i = 0; i < compiled.size(); ++i) {
    const QStringList &pattern = compiled[i];
    if (pattern.size() != decoded.size()) continue;
    Candidate c{i, std::vector<bool>(pattern.size(), false)};
    bool ok = true;
    for (int k = 0; k < pattern.size() && ok; ++k) {
      // A parameter segment accepts any value, even an empty one, which later marks the match
      // incomplete.
      if (pattern[k].startsWith(QLatin1Char(':'))) continue;
      c.literal[k] = true;
      // An empty segment never matches a literal, and a failed literal ends the loop for this
      // pattern.
      ok = !decoded[k].isEmpty() && pattern[k] == decoded[k];
    }
    // Because the test is strict, the earlier pattern keeps a tie. Example: for "/doc/new",
    // "/doc/new" beats "/doc/:id" on its second segment.
    if (ok && (!best || moreSpecific(c, *best))) best = std::move(c);
  }
  if (!best) return std::nullopt;

  PathMatch m;
  m.index = best->index;
  m.literals = static_cast<int>(std::count(best->literal.begin(), best->literal.end(), true));
  const QStringList &pattern = compiled[best->index];
  for (int k = 0; k < pattern.size(); ++k) {
    if (!pattern[k].startsWith(QLatin1Char(':'))) continue;
    // An empty parameter is left out of params and clears complete.
    if (decoded[k].isEmpty())
      m.complete = false;
    else
      m.params.insert(pattern[k].mid(1), decoded[k]);
  }
  return m;
}
}  // namespace

QStringList pathSegments(const QString &path) {
  QString p = path;
  for (qsizetype i = 0; i < p.size(); ++i) {
    if (p[i] == QLatin1Char('?') || p[i] == QLatin1Char('#')) {
      p.truncate(i);
      break;
    }
  }
  // Only one leading "/" is removed, so "//a" gives an empty first segment.
  if (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
  if (p.isEmpty()) return {};
  // Splitting keeps empty parts: "/a/b/" gives ["a", "b", ""].
  return p.split(QLatin1Char('/'));
}

QString joinPaths(const QString &parent, const QString &child) {
  QString joined = parent + QLatin1Char('/') + child;
  while (joined.contains(QStringLiteral("//"))) joined.replace(QStringLiteral("//"), QStringLiteral("/"));
  if (!joined.startsWith(QLatin1Char('/'))) joined.prepend(QLatin1Char('/'));
  if (joined.size() > 1 && joined.endsWith(QLatin1Char('/'))) joined.chop(1);
  return joined;
}

std::optional<PathMatch> matchPath(const QStringList &patterns, const QString &path) {
  QList<QStringList> compiled;
  compiled.reserve(patterns.size());
  for (const QString &p : patterns) compiled << pathSegments(p);

  QStringList segments = pathSegments(path);
  std::optional<PathMatch> whole = matchSegments(compiled, segments);
  // Example: with "/document/:id" and "/document/all/:id", "/document/all/" matches the second
  // pattern whole with 2 literals. Trimmed, it matches the first with 1 literal, and since 2 > 1
  // the whole match is kept.
  if (!segments.isEmpty() && segments.last().isEmpty()) {
    QStringList trimmed = segments;
    trimmed.removeLast();
    std::optional<PathMatch> shorter = matchSegments(compiled, trimmed);
    if (shorter && (!whole || whole->literals <= shorter->literals)) return shorter;
  }
  return whole;
}
}  // namespace routing

namespace {
Router *currentInstance = nullptr;

// Exceptions from a builder are logged and turned into null, so callers only have to handle a
// missing widget.
QWidget *build(const Route::Builder &builder, const RouteContext &ctx) {
  if (!builder) return nullptr;
  try {
    return builder(ctx);
  } catch (const std::exception &e) {
    qWarning() << "Router: the screen of" << ctx.pattern << "failed to build:" << e.what();
  } catch (...) {
    qWarning() << "Router: the screen of" << ctx.pattern << "failed to build";
  }
  return nullptr;
}
}  // namespace

RouteContext RouteMatch::context() const { return {path, pattern, params, args}; }

QWidget *RouteMatch::buildPage() const {
  return node ? build(node->builder, context()) : nullptr;
}

QWidget *RouteMatch::buildParent() const {
  if (!node || !node->parent) return nullptr;
  // The parent screen gets the parent pattern but no parameters or arguments.
  return build(node->parent->builder, RouteContext{path, parentPattern, {}, {}});
}

// The result is type-erased to void, so callers can only compare it for identity.
std::shared_ptr<const void> RouteMatch::sharedTop() const {
  if (!node) return nullptr;
  if (node->parent) return node->parent;
  if (node->hasChildren) return node;
  return nullptr;
}

Router::Router(QObject *parent) : QObject(parent) { currentInstance = this; }

Router::~Router() {
  // The pointer is cleared only if no later router has replaced it.
  if (currentInstance == this) currentInstance = nullptr;
}

Router *Router::instance() { return currentInstance; }

void Router::setRoutes(QList<Route> routes) {
  // Entries on the stack keep their own node pointers, so clearing the table leaves them whole.
  nodes_.clear();
  patterns_.clear();
  for (const Route &r : routes) addRoute(r, nullptr);
}

void Router::addRoute(const Route &route, const std::shared_ptr<const routing::RouteNode> &parent) {
  auto node = std::make_shared<routing::RouteNode>();
  node->pattern = parent ? routing::joinPaths(parent->pattern, route.path) : routing::joinPaths(QString(), route.path);
  node->builder = route.builder;
  // The parent's guards come first, so a parent's check runs before its child's.
  if (parent) node->guards = parent->guards;
  node->guards += route.guards;
  node->transition = route.transition.value_or(parent ? parent->transition : RouteTransition::Default);
  node->parent = parent;
  node->hasChildren = !route.children.empty();
  // Nodes are added depth-first with the parent before its children. This keeps nodes_ and
  // patterns_ at matching indices and makes a parent win ties by declaration order.
  nodes_.push_back(node);
  patterns_ << node->pattern;
  for (const Route &child : route.children) addRoute(child, node);
}

void Router::setInitialRoute(const QString &path) { initialRoute_ = path; }

QCoro::Task<bool> Router::start() { return navigate(Op::PushAndRemoveAll, initialRoute_, {}); }

QCoro::Task<bool> Router::push(const QString &path, const QVariantMap &args) {
  return navigate(Op::Push, path, args);
}

QCoro::Task<bool> Router::replace(const QString &path, const QVariantMap &args) {
  return navigate(Op::Replace, path, args);
}

QCoro::Task<bool> Router::pushAndRemoveAll(const QString &path, const QVariantMap &args) {
  return navigate(Op::PushAndRemoveAll, path, args);
}

void Router::pop() {
  // canPop requires two entries, so the last page is never removed.
  if (!canPop()) return;
  stack_.removeLast();
  Q_EMIT changed();
}

QStringList Router::history() const {
  QStringList paths;
  paths.reserve(stack_.size());
  for (const RouteMatch &e : stack_) paths << e.path;
  return paths;
}

QString Router::currentPath() const { return stack_.isEmpty() ? QString() : stack_.last().path; }

const RouteMatch *Router::current() const { return stack_.isEmpty() ? nullptr : &stack_.last(); }

std::optional<RouteMatch> Router::match(const QString &path, const QVariantMap &args) const {
  // The path is trimmed and given a leading "/", so an empty path, such as an unset initial route,
  // becomes "/".
  QString full = path.trimmed();
  if (!full.startsWith(QLatin1Char('/'))) full.prepend(QLatin1Char('/'));
  const auto m = routing::matchPath(patterns_, full);
  if (!m) return std::nullopt;
  const auto &node = nodes_[size_t(m->index)];
  RouteMatch entry;
  entry.path = full;
  entry.pattern = node->pattern;
  entry.params = m->params;
  entry.args = args;
  entry.transition = node->transition;
  if (node->parent) {
    entry.parentPattern = node->parent->pattern;
    entry.parentTransition = node->parent->transition;
  }
  entry.node = node;
  return entry;
}

QCoro::Task<bool> Router::navigate(Op op, QString path, QVariantMap args) {
  QPointer<Router> self(this);
  // Each navigation takes a new number; a later call raises latestNavigation_, and that marks this
  // one as superseded.
  const quint64 ticket = ++latestNavigation_;
  bool redirected = false;
  // A redirect may itself be guarded; a short chain is enough for any table,
  // a longer one is a loop.
  for (int hop = 0; hop < 8; ++hop) {
    std::optional<RouteMatch> entry = match(path, args);
    if (!entry) {
      qWarning() << "Router: no route for" << path;
      co_return false;
    }
    // The guards list is copied so that setRoutes cannot change it between awaits.
    const QList<RouteGuard> guards = entry->node->guards;
    QString redirect;
    bool allowed = true;
    for (const RouteGuard &guard : guards) {
      if (!guard.check) continue;
      // A copy lives in this frame, so replacing the table cannot pull the
      // guard away while it runs.
      const auto check = guard.check;
      try {
        allowed = co_await check();
      } catch (const std::exception &e) {
        qWarning() << "Router: guard of" << entry->pattern << "failed:" << e.what();
        allowed = false;
      } catch (...) {
        qWarning() << "Router: guard of" << entry->pattern << "failed";
        allowed = false;
      }
      // After each await the navigation ends if the router was destroyed or a newer navigation
      // started.
      if (!self || ticket != latestNavigation_) co_return false;
      if (!allowed) {
        redirect = guard.redirectTo;
        break;
      }
    }
    if (allowed) {
      apply(op, std::move(*entry));
      // A navigation that was redirected still changes the stack but reports false.
      co_return !redirected;
    }
    // A guard that refused without a redirect leaves the stack unchanged.
    if (redirect.isEmpty()) co_return false;
    path = redirect;
    // Arguments belonged to the refused path, so the redirect starts without them.
    args.clear();
    redirected = true;
  }
  qWarning() << "Router: redirect loop from" << path;
  co_return false;
}

void Router::apply(Op op, RouteMatch entry) {
  // Serials only grow, so each entry's serial is unique for the router's life.
  entry.serial = nextSerial_++;
  switch (op) {
    case Op::Push:
      break;
    case Op::Replace:
      // Replace on an empty stack acts as a push.
      if (!stack_.isEmpty()) stack_.removeLast();
      break;
    case Op::PushAndRemoveAll:
      stack_.clear();
      break;
  }
  stack_.append(std::move(entry));
  Q_EMIT changed();
}
