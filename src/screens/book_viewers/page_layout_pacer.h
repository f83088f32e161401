#pragma once
// Lays a page out from the event loop in slices of bounded time. The text
// layout's own lazy steps double in size each time, so the last steps of a
// long chapter would hold the interface thread for tens of milliseconds;
// the pacer takes their place and stops each slice after a few milliseconds,
// so paints and input get their turn between slices.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTextDocument;

class LayoutPacer final : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kSliceNs = 3'000'000;
  // How often the grown size is told while the layout goes on.
  static constexpr qint64 kReportNs = 50'000'000;

  explicit LayoutPacer(QObject *parent = nullptr);

  // Paces the layout of `doc` (given its width already); null stops pacing.
  void watch(QTextDocument *doc);
  // Keeps the layout of `doc` where the view's own needs take it (what is
  // shown, scrolled to or hit), with no slices for the rest: for a page that
  // another takes the place of soon.
  void hold(QTextDocument *doc);
  [[nodiscard]] QTextDocument *document() const { return doc_; }
  // Whether the whole document is laid out.
  [[nodiscard]] bool isDone() const;
  // Lays the document out at least to `position`, in one go (what a place
  // deeper in the page needs at once).
  void layOutTo(int position);
  // The position the layout has reached at least.
  [[nodiscard]] int reached() const { return reached_; }

Q_SIGNALS:
  // A slice is done.
  void stepped();
  void laidOut();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void step();
  // Whether the layout's report of its grown size may go out now.
  bool reportSize();

  QPointer<QTextDocument> doc_;
  QPointer<QObject> layout_;
  QTimer next_;
  QElapsedTimer reported_;
  int reached_ = 0;
  bool holding_ = false;
};
