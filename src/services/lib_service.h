#pragma once
// Carries the reader's local reading state to the service and back: the
// progress queue up, local highlight changes up, then the service's list of
// highlights down in place of the local copies it replaces.
//
// Callers start a whole synchronisation with synchronise() and do not wait
// for it. Synchronisations of one database run one at a time, in the order
// asked; a request equal to one still waiting joins it, so no highlight is
// posted twice. Failures only reach the console. A store closed meanwhile is
// never touched again: its queued synchronisations are dropped, and one under
// way ends at its next step.
#include "data/models/highlight_item.h"
#include "services/auth_session.h"
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The outcome of one progress upload.
struct ServerResponse {
  bool success = false;
  QString message;
};

class LibService {
public:
  // The steps of a synchronisation; they run in this order.
  enum Step : int {
    Books = 1,
    Progress = 2,
    HighlightsUp = 4,
    HighlightsDown = 8,
  };
  // What the text and EPUB readers run when a book opens and when they leave.
  static constexpr int readerSteps = Progress | HighlightsUp | HighlightsDown;

  explicit LibService(BookDatabase *database);

  // Queues the steps on `database` and completes when they have run.
  static QCoro::Task<void> synchronise(BookDatabase *database, int steps);

  // Sends the last unsent progress record; on success every row read is sent.
  QCoro::Task<void> syncMizTableToServer();
  // Sends the highlights not in step with the service, one request at a time.
  // False when the rows could not be read or the sign-in changed.
  QCoro::Task<bool> syncHighlightsToServer(BookDatabase *database);
  // Posts one highlight; true when the service confirmed it (the row is then
  // marked uploaded, with the id the reply gave).
  QCoro::Task<bool> sendHighlightsToServer(HighlightItem item);
  // Deletes one highlight on the service and then its local rows. A 404 or
  // 410 counts as done: the service no longer has it.
  QCoro::Task<bool> deleteHighlight(QString serverId, BookDatabase *database);
  // The service's highlights of every book; nullopt on any failure.
  QCoro::Task<std::optional<QList<HighlightItem>>> getHighlights();
  // Replaces the local copies in step with the service by its list. False
  // when the list could not be had; nothing local changed then.
  QCoro::Task<bool> syncHighlightsFromServer(BookDatabase *database);
  // The book rows hold no upload state; progress goes through the queue.
  QCoro::Task<void> syncBooksToServer();

  BookDatabase *db;

private:
  QCoro::Task<ServerResponse> sendToServer_(QJsonObject record);
  // `db` while the store exists, else nullptr.
  [[nodiscard]] BookDatabase *openDb_() const { return dbRef_.get(); }
  // False once the sign-in this service started under has ended.
  [[nodiscard]] bool sameSession_() const;

  quint64 session_ = AuthSession::current();
  BookDatabaseRef dbRef_;
};
