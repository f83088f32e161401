/*
 * Serves the demo account's library routes (favourites, bought books, reading progress, highlights
 * and notes) out of JSON arrays kept in the store's state under the keys below. Every handler
 * answers unauthenticated unless the request is the demo's. Each handler reads the whole array,
 * changes a copy and writes it back with setState. Document ids are compared after normalizedId,
 * so text and numeric ids match. installLibrary first seeds default state with setDefaults, then
 * registers each entry of the kRoutes table with the store.
 */
#include "store_routes.h"

#include "local_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

// The user's library: bought books, the reading list that progress uploads
// feed, highlights and notes, favourites. Everything a client sends lands in
// the store's state, where tests read it back.
namespace storeroutes {
namespace {
// State keys: "favorites" holds document ids as text in the order they were added, and "bought"
// holds ids as text or numbers.
const QString kFavorites = QStringLiteral("favorites");
const QString kBought = QStringLiteral("bought");
// "study" holds one record per document, newest first, and "notes" holds note objects whose ids
// are decimal text.
const QString kStudy = QStringLiteral("study");
const QString kNotes = QStringLiteral("notes");
// Holds the highest note id ever handed out, so that a deleted id is never reused.
const QString kNotesLastId = QStringLiteral("notes_last_id");

// Ids as the service reads them: numbers, so "00123" is 123.
QString normalizedId(QString id) {
  id = id.trimmed();
  // An empty id counts as non-numeric and is returned unchanged.
  bool numeric = !id.isEmpty();
  for (QChar c : id) numeric = numeric && c.isDigit();
  // Non-numeric ids keep their letters and zeros, only trimmed, so " 12a " becomes "12a". The loop
  // after this keeps one character, so "000" becomes "0".
  if (!numeric) return id;
  while (id.size() > 1 && id.startsWith(QLatin1Char('0'))) id.remove(0, 1);
  return id;
}

// Text is passed through without normalizing, and a whole number becomes decimal text (101 gives
// "101"). Any other type gives empty text, which callers treat as a missing id.
QString idText(const QJsonValue &v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toInteger());
  return {};
}

// An unknown id still yields {"id": id}, so favourites and the reading list keep entries whose
// document is not in the catalogue.
QJsonObject documentOrStub(const LocalStore &store, const QString &id) {
  QJsonObject doc = store.document(id);
  if (doc.isEmpty()) doc = QJsonObject{{QStringLiteral("id"), id}};
  return doc;
}

// Returns nullopt when the body cannot be read as a form. Values are decoded as UTF-8, and
// repeated names are kept in order.
std::optional<QList<QPair<QString, QString>>> form(const StoreRequest &request) {
  const auto fields = request.formFields();
  if (!fields) return std::nullopt;
  QList<QPair<QString, QString>> out;
  for (const auto &f : *fields) out.append({f.first, QString::fromUtf8(f.second)});
  return out;
}

// The first field with that name wins. A missing field and an empty one both give empty text.
QString field(const QList<QPair<QString, QString>> &fields, const QString &name) {
  for (const auto &f : fields)
    if (f.first == name) return f.second;
  return {};
}

StoreReply list(const QJsonArray &items) {
  return StoreReply::json(QJsonObject{{QStringLiteral("data"), items}, {QStringLiteral("meta"), pagination(items.size())}});
}

// ------------------------------------------------------------- favourites

// A favourite record as the service sends it: its own id and the document.
QJsonObject favoriteRecord(const LocalStore &store, const QString &id, qsizetype index) {
  // The record id is the position plus one, so the third favourite gets 3, and ids shift when an
  // earlier favourite is removed.
  return QJsonObject{{QStringLiteral("id"), index + 1}, {QStringLiteral("document"), documentOrStub(store, id)}};
}

// GET /v1/user/doc/favorite
StoreReply favoriteList(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const QJsonArray ids = store.state(kFavorites).toArray();
  QJsonArray items;
  for (qsizetype i = 0; i < ids.size(); ++i) items.append(favoriteRecord(store, ids.at(i).toString(), i));
  return list(items);
}

// POST /v1/user/doc/favorite, form field "id".
StoreReply favoriteAdd(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const auto fields = form(request);
  // A body that is not a form and a missing or empty id field both end in the 422 below.
  const QString id = fields ? normalizedId(field(*fields, QStringLiteral("id"))) : QString();
  if (id.isEmpty()) return StoreReply::message(422, QStringLiteral("The id field is required."));
  QJsonArray ids = store.state(kFavorites).toArray();
  // Adding an id twice keeps a single entry.
  if (!ids.contains(id)) ids.append(id);
  store.setState(kFavorites, ids);
  return StoreReply::data(favoriteRecord(store, id, ids.size() - 1), 201);
}

// DELETE /v1/user/doc/favorite/{id}/document
StoreReply favoriteRemove(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  // The path id is normalized, so ".../favorite/007/document" removes a stored "7". Walking
  // backwards lets removeAt drop every match without skipping any. An unknown id still answers
  // 200.
  const QString id = normalizedId(request.params.value(QStringLiteral("id")));
  QJsonArray ids = store.state(kFavorites).toArray();
  for (qsizetype i = ids.size() - 1; i >= 0; --i)
    if (normalizedId(ids.at(i).toString()) == id) ids.removeAt(i);
  store.setState(kFavorites, ids);
  return StoreReply::message(200, QStringLiteral("Removed."));
}

// ---------------------------------------------------------- bought books

// GET /v1/user/library?limit=0 — the bought documents, each with the
// reader's progress as "page".
StoreReply library(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  // Maps normalized document id to page, so a study record with id 101 and one with "101" land on
  // the same key.
  QHash<QString, QJsonValue> progress;
  for (const QJsonValue &s : store.state(kStudy).toArray())
    progress.insert(normalizedId(idText(s[QStringLiteral("id")])), s[QStringLiteral("page")]);
  QJsonArray items;
  for (const QJsonValue &id : store.state(kBought).toArray()) {
    // Unlike favourites and the study list, a bought id with no catalogue document is left out
    // rather than stubbed.
    QJsonObject doc = store.document(normalizedId(idText(id)));
    if (doc.isEmpty()) continue;
    doc.insert(QStringLiteral("is_bought"), true);
    // Books without a study record report page 0.
    doc.insert(QStringLiteral("page"), progress.value(doc.value(QStringLiteral("id")).toString(), 0));
    items.append(doc);
  }
  return list(items);
}

// ---------------------------------------------------- reading progress

// GET /v1/user/study — the reading list, the latest read first.
StoreReply studyList(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  QJsonArray items;
  // The listed id is the 1-based position in the newest-first list, not the document id.
  qsizetype n = 0;
  for (const QJsonValue &s : store.state(kStudy).toArray()) {
    const QString id = normalizedId(idText(s[QStringLiteral("id")]));
    items.append(QJsonObject{{QStringLiteral("id"), ++n},
                             {QStringLiteral("page"), s[QStringLiteral("page")]},
                             {QStringLiteral("time"), s[QStringLiteral("time")]},
                             {QStringLiteral("document"), documentOrStub(store, id)}});
  }
  return list(items);
}

// POST /v1/user/study, JSON {"id", "state", "time", "page"}.
StoreReply studyRecord(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  // A body that is not JSON, or is JSON but not an object, becomes an empty object and fails the
  // check below.
  const QJsonObject body = request.json().value_or(QJsonValue()).toObject();
  const QString id = normalizedId(idText(body.value(QStringLiteral("id"))));
  // "page" must be a JSON number, while "id" may be text or a number.
  if (id.isEmpty() || !body.value(QStringLiteral("page")).isDouble())
    return StoreReply::message(422, QStringLiteral("The id and page fields are required."));
  QJsonArray study = store.state(kStudy).toArray();
  // Drops any earlier record of the same document before prepending. Recording 2002 with the list
  // [101, 2002] gives [2002, 101], one entry per book with the latest first.
  for (qsizetype i = study.size() - 1; i >= 0; --i)
    if (normalizedId(idText(study.at(i)[QStringLiteral("id")])) == id) study.removeAt(i);
  // The stored id is normalized text. "time" and "state" are copied as sent, and are null when
  // absent.
  const QJsonObject record{{QStringLiteral("id"), id},
                           {QStringLiteral("page"), body.value(QStringLiteral("page"))},
                           {QStringLiteral("time"), body.value(QStringLiteral("time"))},
                           {QStringLiteral("state"), body.value(QStringLiteral("state"))}};
  study.prepend(record);
  store.setState(kStudy, study);
  return StoreReply::data(record);
}

// ---------------------------------------------------- highlights and notes

qsizetype noteIndex(const QJsonArray &notes, const QString &id) {
  // Note ids are matched as exact text, with no normalizing, so "09001" does not find "9001".
  for (qsizetype i = 0; i < notes.size(); ++i)
    if (notes.at(i)[QStringLiteral("id")].toString() == id) return i;
  return -1;
}

// The form of a highlight upload; nullopt when a field is missing or wrong.
std::optional<QJsonObject> noteFromForm(const StoreRequest &request) {
  const auto fields = form(request);
  if (!fields) return std::nullopt;
  QJsonObject note;
  // Each of page, start and end must parse as an int; an empty or non-numeric value makes the
  // whole upload invalid.
  for (const char *name : {"page", "start", "end"}) {
    bool ok = false;
    const int v = field(*fields, QString::fromLatin1(name)).toInt(&ok);
    if (!ok) return std::nullopt;
    note.insert(QString::fromLatin1(name), v);
  }
  const QString docId = normalizedId(field(*fields, QStringLiteral("id")));
  const QString color = field(*fields, QStringLiteral("color"));
  // "text" and "note" may be missing and are then stored as empty text.
  if (docId.isEmpty() || color.isEmpty()) return std::nullopt;
  note.insert(QStringLiteral("doc_id"), docId);
  note.insert(QStringLiteral("text"), field(*fields, QStringLiteral("text")));
  note.insert(QStringLiteral("note"), field(*fields, QStringLiteral("note")));
  // The color is stored wrapped as {"id": color}.
  note.insert(QStringLiteral("color"), QJsonObject{{QStringLiteral("id"), color}});
  return note;
}

// GET /v1/user/doc/note — every highlight of the user, all books.
StoreReply noteList(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  return list(store.state(kNotes).toArray());
}

// POST /v1/user/doc/note (new) and /v1/user/doc/note/{id} (update).
StoreReply noteSave(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  std::optional<QJsonObject> note = noteFromForm(request);
  if (!note) return StoreReply::message(422, QStringLiteral("The page, start, end, color and id fields are required."));
  QJsonArray notes = store.state(kNotes).toArray();
  // Only the "/:id" route supplies this parameter, so its presence separates an update from a
  // create.
  const QString id = request.params.value(QStringLiteral("id"));
  if (!id.isEmpty()) {
    const qsizetype at = noteIndex(notes, id);
    if (at < 0) return StoreReply::message(404, QStringLiteral("Not found."));
    // The update replaces the whole note with the uploaded fields. Nothing from the old note is
    // kept except its id.
    note->insert(QStringLiteral("id"), id);
    notes.replace(at, *note);
    store.setState(kNotes, notes);
    return StoreReply::data(*note);
  }
  // Ids are never given out twice, also after the highest one was deleted.
  qint64 next = qMax<qint64>(9001, store.state(kNotesLastId).toInteger() + 1);
  // Also steps past ids already in the list. Notes "9001" and "9005" give next 9006. Ids that are
  // not numbers read as 0 and do not count.
  for (const QJsonValue &n : notes) next = qMax(next, n[QStringLiteral("id")].toString().toLongLong() + 1);
  note->insert(QStringLiteral("id"), QString::number(next));
  notes.append(*note);
  store.setState(kNotes, notes);
  // Saved so a later create stays above this id even after this note is deleted.
  store.setState(kNotesLastId, next);
  return StoreReply::data(*note, 201);
}

// DELETE /v1/user/doc/note/{id}
StoreReply noteDelete(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  QJsonArray notes = store.state(kNotes).toArray();
  // A missing path id is empty text, which matches no note with a numeric id, so the reply is 404.
  const qsizetype at = noteIndex(notes, request.params.value(QStringLiteral("id")));
  if (at < 0) return StoreReply::message(404, QStringLiteral("Not found."));
  notes.removeAt(at);
  store.setState(kNotes, notes);
  return StoreReply::message(200, QStringLiteral("Deleted."));
}

// One route: HTTP method, path pattern with ":id" placeholders, and the handler function.
struct Entry {
  const char *method;
  const char *pattern;
  StoreReply (*handler)(LocalStore &, const StoreRequest &);
};

// Both note POST patterns go to noteSave, which tells them apart by the "id" parameter.
const Entry kRoutes[] = {
    {"GET", "/v1/user/doc/favorite", favoriteList},
    {"POST", "/v1/user/doc/favorite", favoriteAdd},
    {"DELETE", "/v1/user/doc/favorite/:id/document", favoriteRemove},
    {"GET", "/v1/user/library", library},
    {"GET", "/v1/user/study", studyList},
    {"POST", "/v1/user/study", studyRecord},
    {"GET", "/v1/user/doc/note", noteList},
    {"POST", "/v1/user/doc/note", noteSave},
    {"POST", "/v1/user/doc/note/:id", noteSave},
    {"DELETE", "/v1/user/doc/note/:id", noteDelete},
};

// What the demo account reads when nothing else was set (what it owns is
// the fixture "bought"); each page lies inside its book, so the demo opens
// where the strip says.
void setDefaults(LocalStore &store) {
  // Seeds the state only when it is not already an array, so an existing reading list, even an
  // empty one, is kept.
  if (!store.state(kStudy).isArray()) {
    // Times are milliseconds since the epoch. The second record is 86400000 ms older, so 101 stays
    // the latest read.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    store.setState(kStudy, QJsonArray{
                               QJsonObject{{QStringLiteral("id"), QStringLiteral("101")}, {QStringLiteral("page"), 17},
                                           {QStringLiteral("time"), now}, {QStringLiteral("state"), 1}},
                               QJsonObject{{QStringLiteral("id"), QStringLiteral("2002")}, {QStringLiteral("page"), 4},
                                           {QStringLiteral("time"), now - 86400000}, {QStringLiteral("state"), 1}},
                           });
  }
  if (!store.state(kNotes).isArray()) store.setState(kNotes, QJsonArray());
}
}  // namespace

// The handler pointer is copied out of the table entry, and the lambda holds the store by
// reference, so the routes are only valid while this store lives.
void installLibrary(LocalStore &store) {
  setDefaults(store);
  for (const Entry &e : kRoutes) {
    auto *handler = e.handler;
    store.route(e.method, QString::fromLatin1(e.pattern),
                [&store, handler](const StoreRequest &request) { return handler(store, request); });
  }
}
}  // namespace storeroutes
