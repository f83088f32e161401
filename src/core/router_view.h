#pragma once
// Widgets that draw a Router: RouterView shows the top-level page of the
// current entry, RouterOutlet (placed by a parent screen) its current child.

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

class QPropertyAnimation;
class Router;
class RouterView;

// Shows one page at a time, filling the host; the pages it hides stay alive.
class RouterPageHost : public QWidget {
  Q_OBJECT
public:
  explicit RouterPageHost(QWidget *parent = nullptr);
  [[nodiscard]] QWidget *currentPage() const { return current_; }
  // Makes page a child of the host and shows it over the one before, sliding
  // it in from the left edge when asked and animations are on.
  void showPage(QWidget *page, bool slide);
  [[nodiscard]] bool isSliding() const { return !slide_.isNull(); }

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void finishSlide();
  QPointer<QWidget> current_;
  QPointer<QWidget> leaving_;
  QPointer<QPropertyAnimation> slide_;
};

class RouterOutlet : public RouterPageHost {
  Q_OBJECT
public:
  explicit RouterOutlet(QWidget *parent = nullptr);
  // Hands its pages back to the view, so a parent screen that rebuilds its
  // layout (and with it the outlet) keeps its child pages.
  ~RouterOutlet() override;

protected:
  void showEvent(QShowEvent *event) override;

private:
  friend class RouterView;
  QPointer<RouterView> view_;
  bool closing_ = false;
};

class RouterView : public RouterPageHost {
  Q_OBJECT
public:
  explicit RouterView(Router *router, QWidget *parent = nullptr);
  ~RouterView() override;

  // Off for tests and offscreen grabs; LORVENDA_NO_ANIMATIONS=1 turns them off too.
  static void setAnimationsEnabled(bool on);
  [[nodiscard]] static bool animationsEnabled();

  // The page of the current entry inside its parent's outlet; null for a top-level entry.
  [[nodiscard]] QWidget *currentChild() const;

private:
  friend class RouterOutlet;
  struct Top {
    std::shared_ptr<const void> shared;  // the parent route, when the page is shared
    quint64 serial = 0;                  // the entry, when it is not
    QPointer<QWidget> widget;
  };
  void sync();
  void syncOnce();
  void placeChild(QWidget *top, QWidget *child, bool slide);
  void discard(QWidget *widget);

  QPointer<Router> router_;
  std::vector<Top> tops_;
  std::map<quint64, QPointer<QWidget>> children_;
  QPointer<QWidget> parking_;  // child pages that no outlet holds
  quint64 currentSerial_ = 0;
  bool syncing_ = false;
  bool again_ = false;
  bool closing_ = false;
};
