#pragma once
// Path-based navigation without widgets: a route table of patterns with
// ":param" segments, awaited guards, child routes framed by their parent, an
// argument map per navigation, and a stack of entries with a change signal.
// RouterView (core/router_view.h) draws it.

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

enum class RouteTransition {
  Default,      // the page appears at once
  LeftToRight,  // the new page slides in from the left edge over 300 ms
};

// What a builder gets to make its screen.
struct RouteContext {
  QString path;                   // as navigated, query included
  QString pattern;                // full pattern of the route ("/document/:id")
  QMap<QString, QString> params;  // decoded path parameters; empty ones are left out
  QVariantMap args;               // the argument map of the navigation

  // Empty when the parameter is missing, so the builder can show its fallback.
  [[nodiscard]] QString param(const QString &name) const { return params.value(name); }
};

// Awaited before a page is built; false sends the navigation to redirectTo
// (or nowhere when that is empty).
struct RouteGuard {
  std::function<QCoro::Task<bool>()> check;
  QString redirectTo;
};

struct Route {
  using Builder = std::function<QWidget *(const RouteContext &)>;

  QString path;
  Builder builder;
  QList<RouteGuard> guards;
  std::optional<RouteTransition> transition;  // children inherit the parent's when unset
  std::vector<Route> children;                // shown in the parent's RouterOutlet
};

namespace routing {
struct RouteNode;

struct PathMatch {
  int index = -1;                 // position of the pattern in the list given
  QMap<QString, QString> params;  // decoded once; empty ones are left out
  bool complete = true;           // every parameter of the pattern has a value
  int literals = 0;               // segments matched by literal text
};

// Segments of a path without its query and fragment, still percent-encoded.
// "/" gives none; a trailing "/" gives a last empty segment.
QStringList pathSegments(const QString &path);
// Parent and child patterns joined, doubled "/" reduced, no trailing "/".
QString joinPaths(const QString &parent, const QString &child);
// The best pattern for a path: a literal segment beats a parameter where both
// match, then declaration order. A trailing "/" is ignored, unless the empty
// last segment leaves a pattern with more literal segments matched: then it
// fills that pattern's parameter, which is missing ("/document/all/" is the
// list route without its parameter, not the document "all").
std::optional<PathMatch> matchPath(const QStringList &patterns, const QString &path);
}  // namespace routing

// One entry of the navigation stack. An entry of a child route records its
// parent too, so the parent's screen frames the child in its outlet.
struct RouteMatch {
  QString path;
  QString pattern;
  QMap<QString, QString> params;
  QVariantMap args;
  RouteTransition transition = RouteTransition::Default;        // of the matched route
  QString parentPattern;                                        // empty for a top-level route
  RouteTransition parentTransition = RouteTransition::Default;  // of the parent, when there is one
  quint64 serial = 0;                                           // unique per stack entry

  [[nodiscard]] bool hasParent() const { return !parentPattern.isEmpty(); }
  [[nodiscard]] RouteContext context() const;
  // Each may return null: a builder that gave nothing, threw, or is missing.
  [[nodiscard]] QWidget *buildPage() const;
  [[nodiscard]] QWidget *buildParent() const;
  // The route whose screen is shared by every entry that names it (a parent
  // with children); null when this entry's top-level page is its own.
  [[nodiscard]] std::shared_ptr<const void> sharedTop() const;

  std::shared_ptr<const routing::RouteNode> node;
};

class Router : public QObject {
  Q_OBJECT
public:
  explicit Router(QObject *parent = nullptr);
  ~Router() override;

  // The most recently created router still alive; null when there is none.
  static Router *instance();

  // Replaces the table. Entries already on the stack keep their routes.
  void setRoutes(QList<Route> routes);
  void setInitialRoute(const QString &path);
  [[nodiscard]] QString initialRoute() const { return initialRoute_; }
  // Navigates to the initial route, removing whatever is on the stack.
  QCoro::Task<bool> start();

  // Each yields true when the page asked for became current, false when a
  // guard redirected it, no route matched, or a later navigation took over.
  // A navigation started while another still awaits its guards supersedes
  // it: the earlier one is dropped once its guards answer (last one wins).
  // pop() never supersedes and applies at once.
  QCoro::Task<bool> push(const QString &path, const QVariantMap &args = {});
  QCoro::Task<bool> replace(const QString &path, const QVariantMap &args = {});
  QCoro::Task<bool> pushAndRemoveAll(const QString &path, const QVariantMap &args = {});
  // Removes the current page; the last page stays.
  void pop();
  [[nodiscard]] bool canPop() const { return stack_.size() > 1; }

  [[nodiscard]] QStringList history() const;
  [[nodiscard]] QString currentPath() const;
  // Valid until the next change.
  [[nodiscard]] const RouteMatch *current() const;
  [[nodiscard]] const QList<RouteMatch> &stack() const { return stack_; }

  // The entry a path would make, without guards or navigation.
  [[nodiscard]] std::optional<RouteMatch> match(const QString &path, const QVariantMap &args = {}) const;

Q_SIGNALS:
  // Once for every change of the stack.
  void changed();

private:
  enum class Op { Push, Replace, PushAndRemoveAll };
  QCoro::Task<bool> navigate(Op op, QString path, QVariantMap args);
  void apply(Op op, RouteMatch entry);
  void addRoute(const Route &route, const std::shared_ptr<const routing::RouteNode> &parent);

  std::vector<std::shared_ptr<const routing::RouteNode>> nodes_;
  QStringList patterns_;
  QList<RouteMatch> stack_;
  QString initialRoute_;
  quint64 nextSerial_ = 1;
  quint64 latestNavigation_ = 0;
};
