#pragma once
// Text search over the page texts of one PDF document. Both the page text and
// the query are normalised (case folded; Arabic and Persian forms of yeh and
// kaf as one; presentation forms to their letters; zero-width joiners,
// tatweel, direction marks and diacritics ignored; white space runs as one
// blank; a word broken by a hyphen at a line end as one word), and an index
// map leads every hit back to the page text. Pages are
// read and searched on the engine thread a few at a time, so renders of
// visible pages get in between; match rectangles are computed only for pages
// being painted and for the current match.
#include "core/pdf_engine.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QCoro/QCoroTask>
#include <atomic>
#include <memory>
#include <optional>

namespace pdfsearch {
// `text` normalised; when `map` is given, map[i] is the index in `text` of the
// first unit behind normalised unit i, and map[size] the length of `text`.
QString normalize(const QString &text, QVector<int> *map = nullptr);
// A text normalised, with the map back to it.
struct NormalizedText {
  QString text;
  QVector<int> map;
};
NormalizedText normalized(const QString &text);
// Every occurrence of an already normalised query in a page text, as
// (start, length) in the page text, in text order and without overlaps.
QList<QPair<int, int>> findAll(const QString &pageText, const QString &normalizedQuery);
// The same with the page text already normalised.
QList<QPair<int, int>> findAll(const QString &pageText, const NormalizedText &norm, const QString &normalizedQuery);
}  // namespace pdfsearch

struct PdfTextFragment {
  int index = 0;   // start in the page's full text
  int end = 0;     // index + length
  QString text;
};

struct PdfTextMatch {
  int pageNumber = 0;  // 1-based
  QList<PdfTextFragment> fragments;
  int start = 0;       // offset inside the first fragment
  int end = 0;         // offset inside the last fragment
  QRectF bounds;       // page points; empty until computed
};

class PdfTextSearcher final : public QObject {
  Q_OBJECT
public:
  static constexpr int kDebounceMs = 500;
  // Engine time per search turn: results reach the panel at least this often.
  static constexpr int kTurnMs = 15;

  explicit PdfTextSearcher(std::shared_ptr<PdfDocument> document, QObject *parent = nullptr);
  ~PdfTextSearcher() override;

  // Searches for `text` 500 ms after the last call; an empty text resets then.
  void startTextSearch(const QString &text);
  // Cancels at once: no matches, no current match, not searching.
  void resetTextSearch();

  [[nodiscard]] int searchSession() const { return session_; }
  [[nodiscard]] QString query() const { return query_; }
  [[nodiscard]] const QList<PdfTextMatch> &matches() const { return matches_; }
  [[nodiscard]] std::optional<int> currentIndex() const { return current_; }
  [[nodiscard]] bool isSearching() const { return searching_; }
  [[nodiscard]] std::optional<int> searchingPageNumber() const { return searchingPage_; }
  [[nodiscard]] std::optional<int> totalPageCount() const { return totalPages_; }
  [[nodiscard]] bool isWaitingForDebounce() const { return debounce_.isActive(); }

  // Makes match i current and asks the view to show it.
  QCoro::Task<> goToMatchOfIndex(int index);
  // With none current the first (next) or the last (previous); at the end
  // nothing changes.
  QCoro::Task<> goToNextMatch();
  QCoro::Task<> goToPrevMatch();

  // The text of a 1-based page; nullopt when it has none.
  QCoro::Task<std::optional<QString>> loadText(int pageNumber);

  // Rectangles of every match on a 0-based page, in match order with the
  // index of the page's first match; null until known, and then
  // pageRectsReady() announces them.
  struct PageRects {
    int firstMatch = 0;
    QList<QList<QRectF>> rects;
  };
  [[nodiscard]] const PageRects *matchRectsForPage(int page);

Q_SIGNALS:
  void changed();
  // The view should scroll so that `rect` (page points) of the 0-based page shows.
  void revealRequested(int page, QRectF rect);
  void pageRectsReady(int page);

private:
  struct Shared;
  void begin(const QString &text);
  void step();
  void stop();
  // Takes the pages searched so far into the matches; `next` is the page the
  // search goes on with, -1 at the end.
  void collect(int session, int next);
  static bool record(Shared &shared, int session, int page, const QString &text, const pdfsearch::NormalizedText &norm,
                     const QString &query);

  std::shared_ptr<PdfDocument> doc_;
  std::shared_ptr<Shared> shared_;
  QTimer debounce_;
  QString pendingText_;
  QString query_;
  QString normalizedQuery_;
  int session_ = 0;
  QList<PdfTextMatch> matches_;
  QHash<int, QPair<int, int>> pageMatches_;  // 0-based page -> (first index, count)
  QHash<int, PageRects> rects_;
  QHash<int, PdfJob<QList<QList<QRectF>>>> rectJobs_;
  std::optional<int> current_;
  bool searching_ = false;
  std::optional<int> searchingPage_;
  std::optional<int> totalPages_;
  PdfJob<int> running_;
  int nextPage_ = 0;
};
