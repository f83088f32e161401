#pragma once
// Where a book opens, and what its opening may write.
//
// A book opens at the position this machine stored for it; without one, at
// the position the service holds for the reader (as the library's lists last
// gave it in this sign-in); else at its first place. Only places the reader
// moves to are stored and queued for upload, so a position read on another
// device is never replaced by one nobody read here. The one exception: a book
// the service is known to hold no position for records the place it opens at.
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QString>
#include <QtGlobal>
#include <optional>

class ReadingPositions final {
public:
  struct Opening {
    std::optional<int> position;  // where to open; none: the book's first place
    bool fromService = false;     // the position is the service's, not this machine's
    bool recordsStart = false;    // store and queue the place it opens at
  };
  // `local`: the position stored on this machine, when there is one.
  [[nodiscard]] static Opening opening(std::optional<int> local, const QString &documentId);

  // The "lastPage" of a book row when it holds a whole number.
  [[nodiscard]] static std::optional<int> stored(const std::optional<DbRow> &bookRow);

  // Takes the service's positions from the library's lists, for the sign-in
  // `session`: a reading-list record's "page" (its "document" names the
  // book), else a bought book's "page" when above 0. A bought book with
  // neither (its "page" 0 or absent) is known to have none.
  static void remember(const QJsonArray &study, const QJsonArray &library, quint64 session);
  // Asks the service for those lists now, for a book about to open with no
  // position on this machine: what an earlier load said may be stale (read
  // on another device since), or the library was never seen in this
  // sign-in. A failed request leaves what was known.
  static QCoro::Task<void> learn();
  // What the service holds for a document: none when unknown or absent.
  [[nodiscard]] static std::optional<int> servicePosition(const QString &documentId);
  static void forget();
};
