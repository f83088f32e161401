#pragma once
// The search tab of the continuous PDF reader: a field that searches as the
// user types, a thin progress bar, the current match counter, next, previous
// and clear buttons, and the hits grouped under page headers, every row 50
// high. Hit rows show their line of the page text with the match marked; the
// page texts come from a reference-counted cache shared by the rows.
#include "core/pdf_text_search.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

// Announces the end of one first load of a page text.
class PdfTextLoad final : public QObject {
  Q_OBJECT
public:
  bool finished = false;
Q_SIGNALS:
  void done();
};

class PdfPageTextCache final : public std::enable_shared_from_this<PdfPageTextCache> {
public:
  explicit PdfPageTextCache(PdfTextSearcher *searcher) : searcher_(searcher) {}

  // The text of a 1-based page, counting one more reference; fetched once
  // however many rows ask together. nullopt (and no entry) when the searcher
  // cannot give it.
  QCoro::Task<std::optional<QString>> loadText(int pageNumber);
  // One reference fewer; the entry goes at zero.
  void releaseText(int pageNumber);

  [[nodiscard]] bool contains(int pageNumber) const { return entries_.contains(pageNumber); }
  [[nodiscard]] int referenceCount(int pageNumber) const { return entries_.value(pageNumber).count; }

private:
  struct Entry {
    QString text;
    int count = 0;
  };
  QPointer<PdfTextSearcher> searcher_;
  QHash<int, Entry> entries_;
  QHash<int, std::shared_ptr<PdfTextLoad>> loading_;
};

// The three pieces of a hit row: the line before the match, the match, the
// line after it; without the page text, the fragments joined in `match`.
struct SearchHitText {
  QString before;
  QString match;
  QString after;
};
SearchHitText createTextSpanForMatch(const std::optional<QString> &pageText, const PdfTextMatch &match);

class SearchResultTile final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHeight = 50;

  SearchResultTile(const PdfTextMatch &match, bool isCurrent, std::shared_ptr<PdfPageTextCache> cache,
                   std::function<void()> onTap, QWidget *parent = nullptr);
  ~SearchResultTile() override;

  void setCurrent(bool current);
  [[nodiscard]] bool isCurrent() const { return current_; }
  // The row the keyboard is on wears a ring.
  void setKeyed(bool keyed);
  [[nodiscard]] bool isKeyed() const { return keyed_; }
  [[nodiscard]] bool hasPageText() const { return pageText_.has_value(); }
  [[nodiscard]] QString shownText() const;
  [[nodiscard]] int pageNumber() const { return match_.pageNumber; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QCoro::Task<> load();
  void release();
  void refreshText();

  PdfTextMatch match_;
  bool current_ = false;
  bool keyed_ = false;
  std::shared_ptr<PdfPageTextCache> cache_;
  std::function<void()> onTap_;
  std::optional<QString> pageText_;
  bool holdsReference_ = false;
  QLabel *label_;
  QVariantAnimation fade_;
  QColor background_;
};

class SearchResultList;

class TextSearchView final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kRowHeight = 50;

  explicit TextSearchView(PdfTextSearcher *searcher, QWidget *parent = nullptr);
  ~TextSearchView() override;

  [[nodiscard]] QLineEdit *field() const { return field_; }
  [[nodiscard]] const QList<int> &rowEntries() const { return rowEntries_; }
  [[nodiscard]] const QList<int> &rowOfMatch() const { return rowOfMatch_; }
  [[nodiscard]] std::optional<int> searchSession() const { return searchSession_; }
  [[nodiscard]] QString counterText() const;
  [[nodiscard]] bool nextEnabled() const;
  [[nodiscard]] bool previousEnabled() const;
  [[nodiscard]] bool clearEnabled() const;
  [[nodiscard]] bool progressShown() const;
  [[nodiscard]] SearchResultList *list() const { return list_; }
  [[nodiscard]] const std::shared_ptr<PdfPageTextCache> &pageTextStore() const { return pageTextStore_; }

  QCoro::Task<> goNext();
  QCoro::Task<> goPrevious();
  void clear();
  // Scrolls the list so that the current match's row shows whole.
  void conditionScrollPosition();
  // Goes to match `entry`, as a tap on its row does.
  void openMatch(int entry);

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void searchTextUpdated();
  void searchResultUpdated();
  void refreshControls();

  QPointer<PdfTextSearcher> searcher_;
  std::shared_ptr<PdfPageTextCache> pageTextStore_;
  std::optional<int> searchSession_;
  QList<int> rowOfMatch_;
  QList<int> rowEntries_;
  QWidget *progress_;
  QLineEdit *field_;
  QLabel *counter_;
  QToolButton *next_;
  QToolButton *previous_;
  QToolButton *clear_;
  SearchResultList *list_;
  friend class SearchResultList;
};

// The result list: builds tiles only for the rows in view.
class SearchResultList final : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit SearchResultList(TextSearchView *panel);
  [[nodiscard]] int scrollOffset() const;
  void scrollTo(int offset, bool animated);
  void rowsChanged();
  // Drops every row widget and returns to the top (a new search text).
  void reset();
  [[nodiscard]] QList<SearchResultTile *> tiles() const;
  [[nodiscard]] SearchResultTile *tileAt(int row) const { return tiles_.value(row); }
  // The hit row the keyboard is on (an index of the panel's rows), or -1.
  [[nodiscard]] int keyRow() const { return keyRow_; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

private:
  void layoutTiles();
  // The next hit row from the keyboard's one, `step` down or up; whether
  // there was one.
  bool moveKeyRow(int step);
  // Scrolls the least so that the row (and a page header right above it) shows.
  void showRow(int row);
  void setRing(bool on);
  TextSearchView *panel_;
  int keyRow_ = -1;
  bool ring_ = false;
  QHash<int, QPointer<SearchResultTile>> tiles_;
  QVariantAnimation scroll_;
};
