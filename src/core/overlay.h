#pragma once
// The overlay layer of a top-level window: notices at the bottom, dialogs and
// bottom sheets over a dimmed layer. Everything is drawn inside the window as
// child widgets kept above the rest, so no nested event loop ever runs and
// tests can drive it offscreen.
#include <QColor>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <deque>
#include <memory>
#include <vector>

class QTimer;
class QWidget;
class OverlayLayer;
class NoticeBar;

struct NoticeOptions {
  QColor background = QColor(0xFF323232);
  QColor textColor = Qt::white;
  QString fontFamily;       // registered family; empty: the application's font
  int fontPixelSize = 14;
  int durationMs = 800;     // time on screen; <= 0 stays until removed
  bool floating = false;    // inset from the window's edges instead of spanning it
  int radius = 0;           // corner radius of the bar
};

struct DialogOptions {
  Qt::Alignment alignment = Qt::AlignCenter;
  bool dismissible = true;            // Esc and a click on the dimmed layer close it
  bool transparentBackground = false; // the panel draws its own card
  QColor background = Qt::white;
  QColor barrier = QColor(0, 0, 0, 0x8A);
  int radius = 4;
  QMargins insets = QMargins(40, 24, 40, 24);  // least room kept to the window's edges
};

struct SheetOptions {
  bool dismissible = true;
  bool transparentBackground = false;
  QColor background = Qt::white;
  QColor barrier = QColor(0, 0, 0, 0x8A);
  int radius = 0;
  // Highest share of the window's height the sheet may take.
  double maxHeightFraction = 9.0 / 16.0;
  int slideMs = 250;
};

// Gives the focus to the next (or previous) focusable widget `container`
// shows, round and round, and never to one outside it: Tab stays inside an
// open dialog or drawer. Always true, as focusNextPrevChild's answer.
bool cycleFocusWithin(QWidget *container, bool next);

// One open dialog or sheet. It lives until the dialog closes; keep it in a
// QPointer. Await the outcome with qCoro(handle, &OverlayHandle::closed).
class OverlayHandle final : public QObject {
  Q_OBJECT
public:
  [[nodiscard]] bool isOpen() const { return open_; }
  [[nodiscard]] bool isSheet() const { return sheet_; }
  // The panel handed to the overlay (owned by it).
  [[nodiscard]] QWidget *panel() const;
  // Closes the dialog (a no-op once closed); `closed` fires before the panel goes.
  void close(const QVariant &result = {});
  // Closes it for an owner that is going away: focus is not handed back to
  // the widget that had it before the dialog opened (it may be the owner,
  // half destroyed).
  void closeForGoneOwner();
  // Hides the open dialog without closing it, and shows it again: its owner
  // is covered by another page for a while.
  void setSuspended(bool suspended);
  [[nodiscard]] bool isSuspended() const { return suspended_; }
  // The open dialog or sheet that shows `widget`, for panels that close themselves.
  static OverlayHandle *containing(const QWidget *widget);

Q_SIGNALS:
  void closed(const QVariant &result);

private:
  friend class Overlay;
  friend class OverlayLayer;
  explicit OverlayHandle(OverlayLayer *layer, bool sheet);
  QPointer<OverlayLayer> layer_;
  bool open_ = true;
  bool sheet_ = false;
  bool suspended_ = false;
};

class Overlay final : public QObject {
  Q_OBJECT
public:
  // The overlay of the top-level window that holds `anyWidgetInWindow`,
  // created on first use. Null only for a null widget.
  static Overlay *of(QWidget *anyWidgetInWindow);
  ~Overlay() override;

  // Queues a notice; one shows at a time, in the order asked. Returns its id.
  int showNotice(const QString &text, const NoticeOptions &options = {});
  // A notice with content of the caller's own (taken over by the overlay).
  int showNotice(QWidget *content, const NoticeOptions &options = {});
  // Takes the visible notice away at once; the next queued one follows.
  void removeCurrentNotice();
  // Takes a notice away, whether it is visible or still waiting.
  void removeNotice(int id);
  // Takes every notice away, the visible one and those waiting.
  void removeAllNotices();

  // Shows `panel` (taken over) as a dialog or a bottom sheet.
  OverlayHandle *showDialog(QWidget *panel, const DialogOptions &options = {});
  OverlayHandle *showBottomSheet(QWidget *panel, const SheetOptions &options = {});

  // What is on screen now (for the views' own checks and for tests).
  [[nodiscard]] bool hasNotice() const;
  [[nodiscard]] int currentNoticeId() const;
  [[nodiscard]] QString currentNoticeText() const;
  [[nodiscard]] QColor currentNoticeColor() const;
  [[nodiscard]] QWidget *currentNoticeBar() const;
  [[nodiscard]] int queuedNoticeCount() const { return static_cast<int>(queue_.size()); }
  // The topmost open dialog or sheet, or null; suspended ones are not on screen.
  [[nodiscard]] OverlayHandle *topDialog() const;
  [[nodiscard]] QList<OverlayHandle *> openDialogs() const;

  [[nodiscard]] QWidget *window() const { return window_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  explicit Overlay(QWidget *window);
  struct PendingNotice {
    int id = 0;
    QString text;
    QPointer<QWidget> content;
    NoticeOptions options;
  };
  int enqueue(PendingNotice notice);
  void showNext();
  void dropCurrent();
  void relayout();
  void raiseAll();
  void layerGone(OverlayLayer *layer);

  QPointer<QWidget> window_;
  std::deque<PendingNotice> queue_;
  QPointer<NoticeBar> current_;
  int currentId_ = 0;
  QTimer *noticeTimer_ = nullptr;
  int nextId_ = 1;
  std::vector<QPointer<OverlayLayer>> layers_;
  bool raiseQueued_ = false;
  friend class OverlayLayer;
};
