// Reading progress and highlights kept in step with the service, against the
// local test store and a book store in a temporary folder.
#include "common/test_env.h"
#include "common/test_registry.h"
#include "library/book_db_fixture.h"
#include "services/auth_session.h"
#include "services/lib_service.h"
#include "utils/shared_preferences_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

namespace {
// The store state key and the request path used by highlights.
const QString kNotes = QStringLiteral("notes");
const QString kNotePath = QStringLiteral("/v1/user/doc/note");

// The service already holds one highlight, 9100, of document 101.
QJsonObject serverNote(const QString &id) {
  // A highlight in the service's form: doc_id for the book, and the colour as an object with a
  // numeric id.
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("doc_id"), QStringLiteral("101")},
                     {QStringLiteral("page"), 4},
                     {QStringLiteral("text"), QStringLiteral("متن سرور")},
                     {QStringLiteral("note"), QStringLiteral("یادداشت سرور")},
                     {QStringLiteral("color"), QJsonObject{{QStringLiteral("id"), 3}}},
                     {QStringLiteral("start"), 1},
                     {QStringLiteral("end"), 9}};
}

// A local highlight of book 101, page 7, with its own note and text. Only the sync fields action,
// uploaded and serverId vary, so rowStates can show which copy won.
HighlightItem localItem(const QString &action, int uploaded, const QString &serverId) {
  HighlightItem item;
  item.bookId = QStringLiteral("101");
  item.page = 7;
  item.text = QStringLiteral("متن محلی");
  item.color = QStringLiteral("2");
  item.start = 3;
  item.end = 12;
  item.note = QStringLiteral("یادداشت من");
  item.action = action;
  item.uploaded = uploaded;
  item.serverId = serverId;
  return item;
}

// "Action/Uploaded/ServerID/Note" of every row, in table order.
QStringList rowStates(BookDbFixture &f) {
  // Each line has the form "updated/1/9100/<note>", one per row ordered by id, so insertion order
  // is visible.
  QStringList out;
  for (const DbRow &r : f.rows(QStringLiteral("SELECT * FROM highlite ORDER BY id")))
    out << QStringLiteral("%1/%2/%3/%4")
               .arg(r.value(QStringLiteral("Action")).toString(), r.value(QStringLiteral("Uploaded")).toString(),
                    r.value(QStringLiteral("ServerID")).toString(), r.value(QStringLiteral("Note")).toString());
  return out;
}

// "METHOD path" of the highlight and progress requests, a repeat of the
// same request (Qt sends once more after a dropped connection) counted once.
QStringList sent(const LocalStore &store) {
  // Only consecutive duplicates are folded. For example, POST, POST, GET gives "POST", "GET",
  // while a later repeat of an earlier line is kept.
  QStringList out;
  for (const StoreRequest &r : store.requests()) {
    const QString line = QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
    if (out.isEmpty() || out.constLast() != line) out << line;
  }
  return out;
}

// Runs one synchronisation of the given steps to completion against the fixture's database.
// readerSteps is the default.
void sync(BookDbFixture &f, int steps = LibService::readerSteps) {
  QCoro::waitFor(LibService::synchronise(&f.db(), steps));
}
}  // namespace

class TestLibService final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

  LocalStore &store() { return env_->store(); }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
  }
  // Before each case: one service highlight 9100, an empty study list, notes_last_id reset to 0,
  // and no scripted faults or logged requests.
  void init() {
    env_->reset();
    env_->signIn();
    store().clearScripts();
    store().clearRequests();
    store().setState(kNotes, QJsonArray{serverNote(QStringLiteral("9100"))});
    store().setState(QStringLiteral("study"), QJsonArray());
    store().setState(QStringLiteral("notes_last_id"), 0);
  }
  void cleanupTestCase() { env_.reset(); }

  // ------------------------------------------------------- the two JSON forms
  void highlightFromJson_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<QString>("expected");  // toJson of the result, or "" when it must fail
    // Missing keys take defaults: note null, serverID "-1", action "new", uploaded 0 and id null.
    // "BookId" comes out as "bookID", and the colour "2" as {"id":"2"}.
    QTest::newRow("local form, defaults")
        << QByteArray(R"({"BookId":"101","page":3,"text":"t","color":"2","start":1,"end":4})") << false
        << R"({"action":"new","bookID":"101","color":{"id":"2"},"end":4,"id":null,"note":null,"page":3,"serverID":"-1","start":1,"text":"t","uploaded":0})";
    // Every optional key given is carried into the output unchanged.
    QTest::newRow("local form, all keys")
        << QByteArray(R"({"BookId":"101","page":3,"text":"t","color":"2","start":1,"end":4,"note":"n","serverId":"77","uploaded":1,"action":"updated"})")
        << false
        << R"({"action":"updated","bookID":"101","color":{"id":"2"},"end":4,"id":null,"note":"n","page":3,"serverID":"77","start":1,"text":"t","uploaded":1})";
    // The service form's doc_id becomes bookID, and the numeric colour id 4 becomes the string
    // "4".
    QTest::newRow("service form, colour object with a number id")
        << QByteArray(R"({"doc_id":"101","page":3,"text":"t","color":{"id":4},"start":1,"end":4,"note":null})") << true
        << R"({"action":"new","bookID":"101","color":{"id":"4"},"end":4,"id":null,"note":null,"page":3,"serverID":"-1","start":1,"text":"t","uploaded":0})";
    QTest::newRow("local form missing BookId") << QByteArray(R"({"page":3,"text":"t","color":"2","start":1,"end":4})") << false << "";
    // The local form does not satisfy the service form, so reading it that way fails.
    QTest::newRow("local form read as service form")
        << QByteArray(R"({"BookId":"101","page":3,"text":"t","color":"2","start":1,"end":4})") << true << "";
    // Types are not coerced: a page given as text fails.
    QTest::newRow("page as text") << QByteArray(R"({"BookId":"101","page":"3","text":"t","color":"2","start":1,"end":4})")
                                  << false << "";
    // A fractional offset fails instead of being rounded.
    QTest::newRow("fractional offset") << QByteArray(R"({"BookId":"101","page":3,"text":"t","color":"2","start":1.5,"end":4})")
                                       << false << "";
    QTest::newRow("note of another kind") << QByteArray(R"({"BookId":"101","page":3,"text":"t","color":"2","start":1,"end":4,"note":5})")
                                          << false << "";
    // In the service form the colour must be an object, not text.
    QTest::newRow("service colour as text") << QByteArray(R"({"doc_id":"101","page":3,"text":"t","color":"2","start":1,"end":4})")
                                            << true << "";
  }
  void highlightFromJson() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fromServer);
    QFETCH(QString, expected);
    // Every failure must explain itself through why.
    QString why;
    const auto item = HighlightItem::fromJson(QJsonDocument::fromJson(json).object(), fromServer, &why);
    QCOMPARE(item.has_value(), !expected.isEmpty());
    if (!item) {
      QVERIFY(!why.isEmpty());
      return;
    }
    const QJsonObject expectedJson = QJsonDocument::fromJson(expected.toUtf8()).object();
    // Compared as JSON objects, so key order does not matter.
    QCOMPARE(item->toJson(), expectedJson);
  }

  void copyWithForgetsTheOldServerId() {
    // A deleted, unsent highlight with server id 9100 and local id 5.
    HighlightItem item = localItem(QStringLiteral("deleted"), 0, QStringLiteral("9100"));
    item.id = 5;
    const HighlightItem plain = item.copyWith();
    // With no arguments, copyWith resets the server id to "-1" but keeps the action, the uploaded
    // flag and the local id.
    QCOMPARE(plain.serverId, QStringLiteral("-1"));
    QCOMPARE(plain.action, QStringLiteral("deleted"));
    QCOMPARE(plain.uploaded, 0);
    QCOMPARE(plain.id, std::optional<qint64>(5));
    // With arguments, copyWith sets the server id, action and uploaded flag and keeps everything
    // else, such as the note.
    const HighlightItem synced = item.copyWith(QStringLiteral("42"), QStringLiteral("updated"), 1);
    QCOMPARE(synced.serverId, QStringLiteral("42"));
    QCOMPARE(synced.action, QStringLiteral("updated"));
    QCOMPARE(synced.uploaded, 1);
    QCOMPARE(synced.note, item.note);
  }

  // ------------------------------------------------- the highlight state machine
  void highlightStates_data() {
    // Each row gives a local row's sync state, an optional fault, the requests sent, the table's
    // rows afterwards, and how many notes the service then holds.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("uploaded");
    QTest::addColumn<QString>("serverId");
    QTest::addColumn<QByteArray>("failMethod");  // the request the store fails
    QTest::addColumn<int>("failStatus");          // -1: the connection is dropped
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("serverNotes");

    const QString post = QStringLiteral("POST /v1/user/doc/note");
    const QString list = QStringLiteral("GET /v1/user/doc/note");
    const QString del = QStringLiteral("DELETE /v1/user/doc/note/9100");
    const QString synced9100 = QStringLiteral("updated/1/9100/یادداشت سرور");
    const QString mineNew = QStringLiteral("new/0/-1/یادداشت من");

    // The upload succeeds, and the list replaces the row with the service's copy as 9101. The
    // service's own 9100 is added beside it.
    QTest::newRow("new, sent: the service's copy replaces it")
        << "new" << 0 << "-1" << QByteArray() << 0 << QStringList{post, list}
        << QStringList{synced9100, QStringLiteral("updated/1/9101/یادداشت من")} << 2;
    // A failed or dropped upload keeps the row unsent with its note. The list still runs and adds
    // 9100.
    for (const int status : {500, 404, -1})
      QTest::addRow("new, upload answered %d: kept with its note", status)
          << "new" << 0 << "-1" << QByteArray("POST") << status << QStringList{post, list}
          << QStringList{mineNew, synced9100} << 1;
    // The upload got id 9101 and the row is marked sent, but its action stays "new" because the
    // failing list replaced nothing.
    QTest::newRow("new, the list fails: nothing replaced")
        << "new" << 0 << "-1" << QByteArray("GET") << 500 << QStringList{post, list}
        << QStringList{QStringLiteral("new/1/9101/یادداشت من")} << 2;
    // The DELETE goes through and the list no longer shows 9100, so the row is removed and the
    // service is left empty.
    QTest::newRow("deleted with a server id: deleted there, then here")
        << "deleted" << 0 << "9100" << QByteArray() << 0 << QStringList{del, list} << QStringList{} << 0;
    // The store does not hold 9999. The row is still removed, and the list brings in 9100.
    QTest::newRow("deleted, the service no longer has it (404)")
        << "deleted" << 0 << "9999" << QByteArray() << 0
        << QStringList{QStringLiteral("DELETE /v1/user/doc/note/9999"), list} << QStringList{synced9100} << 1;
    // A scripted 410 counts as gone, just like the store's own answer in the row above.
    QTest::newRow("deleted, gone (410)") << "deleted" << 0 << "9999" << QByteArray("DELETE") << 410
                                         << QStringList{QStringLiteral("DELETE /v1/user/doc/note/9999"), list}
                                         << QStringList{synced9100} << 1;
    // The delete failed, so the row stays deleted and unsent. The list's 9100 is not written back
    // over it.
    for (const int status : {500, -1})
      QTest::addRow("deleted, delete answered %d: kept, not written back", status)
          << "deleted" << 0 << "9100" << QByteArray("DELETE") << status << QStringList{del, list}
          << QStringList{QStringLiteral("deleted/0/9100/یادداشت من")} << 1;
    // A row never sent has nothing to delete remotely. It stays as it is, and 9100 arrives beside
    // it.
    QTest::newRow("deleted, never sent: nothing to send")
        << "deleted" << 0 << "-1" << QByteArray() << 0 << QStringList{list}
        << QStringList{QStringLiteral("deleted/0/-1/یادداشت من"), synced9100} << 1;
    // A synced row takes the service's copy, including the service's note.
    QTest::newRow("in step: replaced by the service's copy")
        << "updated" << 1 << "9100" << QByteArray() << 0 << QStringList{list} << QStringList{synced9100} << 1;
    // A malformed list keeps the row with its own note.
    QTest::newRow("in step, list malformed: kept")
        << "updated" << 1 << "9100" << QByteArray("GET") << 200 << QStringList{list}
        << QStringList{QStringLiteral("updated/1/9100/یادداشت من")} << 1;
    // An edit not yet sent is posted to its own server id. The row keeps its note and the service
    // still holds one note.
    QTest::newRow("updated, not sent: posted to its server id")
        << "updated" << 0 << "9100" << QByteArray() << 0 << QStringList{QStringLiteral("POST /v1/user/doc/note/9100"), list}
        << QStringList{QStringLiteral("updated/1/9100/یادداشت من")} << 1;
  }
  void highlightStates() {
    QFETCH(QString, action);
    QFETCH(int, uploaded);
    QFETCH(QString, serverId);
    QFETCH(QByteArray, failMethod);
    QFETCH(int, failStatus);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, rows);
    QFETCH(int, serverNotes);

    BookDbFixture f;
    QVERIFY(await(f->insertHighlight2(localItem(action, uploaded, serverId))).ok());
    if (!failMethod.isEmpty()) {
      // DELETE requests carry the note id in their path, so the fault is scripted on the ":id"
      // pattern.
      const QString pattern = failMethod == "DELETE" ? kNotePath + QStringLiteral("/:id") : kNotePath;
      if (failStatus < 0) store().drop(failMethod, pattern);
      else if (failMethod == "GET" && failStatus == 200) store().sendMalformed(failMethod, pattern);
      else store().failWith(failMethod, pattern, failStatus);
    }
    // Runs only the two highlight steps.
    sync(f, LibService::HighlightsUp | LibService::HighlightsDown);
    QCOMPARE(sent(store()), requests);
    QCOMPARE(rowStates(f), rows);
    QCOMPARE(store().state(kNotes).toArray().size(), serverNotes);
    // Every upload row checks the first request's form fields, in order, and its bearer token.
    if (requests.first().startsWith(QLatin1String("POST"))) {
      const auto fields = store().requests().first().formFields();
      QVERIFY(fields.has_value());
      QStringList names;
      for (const auto &field : *fields) names << field.first;
      QCOMPARE(names, (QStringList{"page", "start", "end", "text", "note", "color", "id"}));
      QCOMPARE(store().requests().first().header("authorization"), "Bearer " + LocalStore::demoToken().toUtf8());
    }
  }

  // The service kept a highlight but its reply was lost: the upload is not
  // made again; the service's list says what happened. Deleted here before
  // the list came, the service's copy is deleted there next.
  // A failure status the service sends after it acted (a 5xx) leaves the
  // outcome as open as a lost reply.
  void uploadWhoseReplyWasLost_data() {
    // Each row sets how the upload's reply is lost, whether the first list fails, whether the row
    // is deleted locally in between, and the expected rows and service count.
    QTest::addColumn<int>("lostAs");  // 0: the connection drops; else the status that comes
    QTest::addColumn<bool>("listFailsFirst");
    QTest::addColumn<bool>("deletedMeanwhile");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("serverNotes");
    const QString synced9100 = QStringLiteral("updated/1/9100/یادداشت سرور");
    const QStringList both{synced9100, QStringLiteral("updated/1/9101/یادداشت من")};
    QTest::newRow("the list tells at once") << 0 << false << false << both << 2;
    QTest::newRow("the list tells a synchronisation later") << 0 << true << false << both << 2;
    QTest::newRow("deleted before the list told") << 0 << true << true << QStringList{synced9100} << 1;
    QTest::newRow("500 after acting") << 500 << false << false << both << 2;
    QTest::newRow("502 after acting, the list a synchronisation later") << 502 << true << false << both << 2;
  }
  void uploadWhoseReplyWasLost() {
    QFETCH(int, lostAs);
    QFETCH(bool, listFailsFirst);
    QFETCH(bool, deletedMeanwhile);
    QFETCH(QStringList, rows);
    QFETCH(int, serverNotes);
    BookDbFixture f;
    QVERIFY(await(f->insertHighlight2(localItem(QStringLiteral("new"), 0, QStringLiteral("-1")))).ok());
    // The store acts on the first POST only and then drops or fails its reply; the final 1 limits
    // the fault to that one request.
    if (lostAs == 0)
      store().dropAfterActing("POST", kNotePath, 1);
    else
      store().failAfterActing("POST", kNotePath, lostAs, 1);
    // Fails only the first list GET, so the outcome stays unknown until a later synchronisation.
    if (listFailsFirst) store().failWith("GET", kNotePath, 500, {}, 1);
    sync(f);
    // Even though the reply was lost, the service now holds the upload beside 9100.
    QCOMPARE(store().state(kNotes).toArray().size(), 2);  // the service kept it
    if (deletedMeanwhile) {
      // The local row still has server id "-1", because no reply told it otherwise.
      const QList<DbRow> mine = f.rows(QStringLiteral("SELECT id FROM highlite WHERE ServerID = '-1'"));
      QCOMPARE(mine.size(), 1);
      QVERIFY(await(f->deleteHighlight(mine.first().value(QStringLiteral("id")).toLongLong())).ok());
    }
    // Three more synchronisations must not post the upload again.
    for (int i = 0; i < 3; ++i) sync(f);
    QCOMPARE(store().count("POST", kNotePath), 1);
    QCOMPARE(rowStates(f), rows);
    QCOMPARE(store().state(kNotes).toArray().size(), serverNotes);
  }

  // A service entry that does not convert stops the download before any
  // local row changes.
  void badServiceEntryChangesNothing() {
    BookDbFixture f;
    QVERIFY(await(f->insertHighlight2(localItem(QStringLiteral("updated"), 1, QStringLiteral("9100")))).ok());
    // The second entry's id is a number, not text, so it cannot be converted.
    QJsonObject numericId = serverNote(QStringLiteral("x"));
    numericId.insert(QStringLiteral("id"), 9200);
    store().setState(kNotes, QJsonArray{serverNote(QStringLiteral("9100")), numericId});
    // The conversion fails on 9200, so even the valid 9100 entry is not applied; the row keeps its
    // local note.
    sync(f, LibService::HighlightsDown);
    QCOMPARE(rowStates(f), QStringList{QStringLiteral("updated/1/9100/یادداشت من")});

    // Without "id" an entry is stored with the server id "-1".
    QJsonObject noId = serverNote(QString());
    // With "id" removed, the entry converts with server id "-1" and replaces the row.
    noId.remove(QStringLiteral("id"));
    store().setState(kNotes, QJsonArray{noId});
    sync(f, LibService::HighlightsDown);
    QCOMPARE(rowStates(f), QStringList{QStringLiteral("updated/1/-1/یادداشت سرور")});
  }

  // An edit of a synchronised highlight: the old copy is deleted on the
  // service, the new one posted, and the service's copy replaces it.
  void editOfASyncedHighlight() {
    BookDbFixture f;
    // Takes the service's 9100 as the only local row.
    sync(f, LibService::HighlightsDown);
    const QList<DbRow> synced = f.rows(QStringLiteral("SELECT id FROM highlite"));
    QCOMPARE(synced.size(), 1);
    // Edits the text and sets the colour to "4".
    QVERIFY(await(f->updateHighlight(synced.first().value(QStringLiteral("id")).toLongLong(), QStringLiteral("تازه"),
                                     QStringLiteral("4")))
                .ok());
    // Clears the log, so only the edit's synchronisation is compared.
    store().clearRequests();
    sync(f);
    QCOMPARE(sent(store()), (QStringList{QStringLiteral("DELETE /v1/user/doc/note/9100"),
                                         QStringLiteral("POST /v1/user/doc/note"), QStringLiteral("GET /v1/user/doc/note")}));
    // The old 9100 is deleted, the edit is posted under a new id, and the list's copy replaces the
    // row.
    QCOMPARE(rowStates(f), QStringList{QStringLiteral("updated/1/9001/تازه")});
    // The service's stored colour id is the text "4".
    QCOMPARE(store().state(kNotes).toArray().first()[QStringLiteral("color")][QStringLiteral("id")].toString(),
             QStringLiteral("4"));
  }

  // A highlight made while a synchronisation waits on the service is not
  // lost by its download step, and reaches the service once, next time.
  void rowMadeDuringSyncSurvives() {
    BookDbFixture f;
    store().setState(kNotes, QJsonArray());
    // Holds the list GET, so the synchronisation waits while a highlight is added locally.
    store().hold("GET", kNotePath, 1);
    QCoro::Task<void> running = LibService::synchronise(&f.db(), LibService::readerSteps);
    QTRY_COMPARE(store().heldCount(), 1);
    QVERIFY(await(f->insertHighlightRange({QStringLiteral("101"), QStringLiteral("1"), 8, QStringLiteral("تازه"),
                                           QStringLiteral("در میانه"), 2, 1}))
                .ok());
    store().releaseHeld();
    QCoro::waitFor(std::move(running));
    // The download step that finished after the insert left the new row in place.
    QCOMPARE(rowStates(f), QStringList{QStringLiteral("new/0/-1/در میانه")});
    // Two more runs: the first posts the row and the second finds nothing to post, so the POST
    // count stays 1.
    sync(f);
    sync(f);
    QCOMPARE(store().count("POST", kNotePath), 1);
    QCOMPARE(rowStates(f), QStringList{QStringLiteral("updated/1/9001/در میانه")});
  }

  // A highlight made while the service cannot be reached at all stays with
  // its note, and reaches the service once when it is back.
  void highlightReachesTheServiceOnceItIsBack() {
    BookDbFixture f;
    QVERIFY(await(f->insertHighlightRange({QStringLiteral("101"), QStringLiteral("2"), 8, QStringLiteral("بی‌شبکه"),
                                           QStringLiteral("نوشته در قطعی"), 3, 1}))
                .ok());
    const QByteArray base = qgetenv("LORVENDA_API_BASE");
    quint16 closedPort = 0;
    {
      // Binds a free port and closes it when the block ends, so connections to that port are
      // refused.
      QTcpServer probe;
      QVERIFY(probe.listen(QHostAddress::LocalHost));
      closedPort = probe.serverPort();
    }
    // Points the API at the closed port, so neither of the next two runs reaches the store.
    qputenv("LORVENDA_API_BASE", QByteArray("http://127.0.0.1:") + QByteArray::number(closedPort));
    sync(f);
    sync(f);
    qputenv("LORVENDA_API_BASE", base);
    // No request reached the store while its address was unreachable.
    QCOMPARE(store().requests().size(), 0);
    QCOMPARE(rowStates(f), QStringList{QStringLiteral("new/0/-1/نوشته در قطعی")});

    // After the API base is restored, the row is posted once and then replaced by the service's
    // copy.
    sync(f);
    sync(f);
    QCOMPARE(store().count("POST", kNotePath), 1);
    QCOMPARE(rowStates(f), (QStringList{QStringLiteral("updated/1/9100/یادداشت سرور"),
                                        QStringLiteral("updated/1/9101/نوشته در قطعی")}));
    QCOMPARE(store().state(kNotes).toArray().size(), 2);
  }

  // Two readers opened and left at once: their synchronisations run one
  // after the other and the highlight is posted once.
  void overlappingSyncsPostOnce() {
    BookDbFixture f;
    QVERIFY(await(f->insertHighlight2(localItem(QStringLiteral("new"), 0, QStringLiteral("-1")))).ok());
    // Holds the first POST, so the later synchronisations start while the first is still running.
    store().hold("POST", kNotePath, 1);
    QCoro::Task<void> first = LibService::synchronise(&f.db(), LibService::readerSteps);
    QTRY_COMPARE(store().heldCount(), 1);
    QCoro::Task<void> second = LibService::synchronise(&f.db(), LibService::readerSteps);
    QCoro::Task<void> third = LibService::synchronise(&f.db(), LibService::readerSteps);
    QTest::qWait(100);
    // While the first run is held, neither queued run posts the row again.
    QCOMPARE(store().count("POST", kNotePath), 1);
    store().releaseHeld();
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(third));
    QCOMPARE(store().count("POST", kNotePath), 1);
    // There are two list GETs: the first run's and one shared by the second and third.
    QCOMPARE(store().count("GET", kNotePath), 2);  // the third joined the second
    QCOMPARE(rowStates(f), (QStringList{QStringLiteral("updated/1/9100/یادداشت سرور"),
                                        QStringLiteral("updated/1/9101/یادداشت من")}));
  }

  // Work started before a sign-out writes nothing after it.
  void signOutDuringSyncWritesNothing() {
    BookDbFixture f;
    // Holds the list GET, so the sign-out happens mid-run.
    store().hold("GET", kNotePath, 1);
    QCoro::Task<void> running = LibService::synchronise(&f.db(), LibService::readerSteps);
    QTRY_COMPARE(store().heldCount(), 1);
    AuthSession::end();
    SharedPreferencesManager::instance().clear();
    // Empties the local store after the sign-out, so any write by the held run would show.
    QVERIFY(await(f->flushDatabase()).ok());
    store().releaseHeld();
    QCoro::waitFor(std::move(running));
    // The released run wrote nothing back.
    QCOMPARE(f.count(QStringLiteral("highlite")), 0);

    // Asked for while signed out, nothing is sent at all.
    store().clearRequests();
    // A run asked for while signed out sends no request.
    sync(f);
    QCOMPARE(store().requests().size(), 0);
  }

  // A store closed while its synchronisation waits on the service, and one
  // closed before its queued synchronisation starts: both end without
  // touching it, and the next store's runs as usual.
  void storeClosedDuringSync() {
    // Kept in a unique_ptr, so the store can be closed while its synchronisation is still waiting.
    auto f = std::make_unique<BookDbFixture>();
    QVERIFY(await((*f)->insertHighlight2(localItem(QStringLiteral("new"), 0, QStringLiteral("-1")))).ok());
    QVERIFY(await((*f)->addToMizTable(QStringLiteral("101"), QStringLiteral("101"), 9)).ok());
    store().hold("GET", kNotePath, 1);
    QCoro::Task<void> running = LibService::synchronise(&f->db(), LibService::HighlightsUp | LibService::HighlightsDown);
    QTRY_COMPARE(store().heldCount(), 1);
    // Queued behind the held run; it must end without touching the closed store.
    QCoro::Task<void> queued = LibService::synchronise(&f->db(), LibService::Progress);
    f.reset();
    store().releaseHeld();
    QCoro::waitFor(std::move(running));
    QCoro::waitFor(std::move(queued));
    // The queued progress step sent nothing for the closed store.
    QCOMPARE(store().count("POST", QStringLiteral("/v1/user/study")), 0);

    BookDbFixture next;
    QVERIFY(await(next->addToMizTable(QStringLiteral("101"), QStringLiteral("101"), 9)).ok());
    sync(next, LibService::Progress | LibService::HighlightsDown);
    // The next store's progress goes out once. Its list shows 9101, which the closed store's run
    // had posted before it was held.
    QCOMPARE(store().count("POST", QStringLiteral("/v1/user/study")), 1);
    QCOMPARE(rowStates(next), (QStringList{QStringLiteral("updated/1/9100/یادداشت سرور"),
                                           QStringLiteral("updated/1/9101/یادداشت من")}));
  }

  // A request of the next sign-in does not join one still waiting from the
  // last: that one is skipped, the new one runs.
  void nextSignInDoesNotJoinTheLast() {
    BookDbFixture f;
    store().hold("GET", kNotePath, 1);
    QCoro::Task<void> running = LibService::synchronise(&f.db(), LibService::readerSteps);
    QTRY_COMPARE(store().heldCount(), 1);
    // Asked for under the old sign-in while the first run is held.
    QCoro::Task<void> waiting = LibService::synchronise(&f.db(), LibService::HighlightsDown);
    AuthSession::end();
    env_->signIn();
    // Asked for after signing in again, so it must not join the waiting one.
    QCoro::Task<void> next = LibService::synchronise(&f.db(), LibService::HighlightsDown);
    store().releaseHeld();
    QCoro::waitFor(std::move(running));
    QCoro::waitFor(std::move(waiting));
    QCoro::waitFor(std::move(next));
    // Only the held run and the new one reach the store; the waiting one is skipped.
    QCOMPARE(store().count("GET", kNotePath), 2);
    QCOMPARE(rowStates(f), QStringList{QStringLiteral("updated/1/9100/یادداشت سرور")});
  }

  // ------------------------------------------------------------- progress
  // Every unsent position goes, one request per book, the one read longest
  // ago first; a row counts as sent only once its own request went through,
  // and a failure leaves it and the rows after it for the next run.
  void progressUpload_data() {
    // Each row gives the store's answer, the first request that gets it, the steps to run, the
    // "id@page" bodies expected in order, and how many rows end up marked sent.
    QTest::addColumn<int>("status");    // what the store answers; -1 drops
    QTest::addColumn<int>("failFrom");  // the first request answered so (1-based); 0: none
    QTest::addColumn<int>("steps");
    QTest::addColumn<QStringList>("sent");  // "id@page" of the requests, in order
    QTest::addColumn<int>("marked");        // rows marked sent
    const QStringList all{QStringLiteral("101@9"), QStringLiteral("102@4"), QStringLiteral("104@31")};
    // 104 was saved again last, so it goes last with page 31, after 101 and 102.
    QTest::newRow("200: every book, read last goes last") << 200 << 0 << int(LibService::Progress) << all << 3;
    QTest::newRow("after the book step") << 200 << 0 << int(LibService::Books | LibService::Progress) << all << 3;
    // Only a 200 counts. A 201 stops the run after the first book, and no row is marked.
    QTest::newRow("201 counts as a failure") << 201 << 1 << int(LibService::Progress) << QStringList{all.first()} << 0;
    QTest::newRow("500") << 500 << 1 << int(LibService::Progress) << QStringList{all.first()} << 0;
    QTest::newRow("dropped") << -1 << 1 << int(LibService::Progress) << QStringList{all.first()} << 0;
    // The first book is sent and marked, the second fails, and the third is left for the next run.
    QTest::newRow("the second fails") << 500 << 2 << int(LibService::Progress) << all.mid(0, 2) << 1;
  }
  void progressUpload() {
    QFETCH(int, status);
    QFETCH(int, failFrom);
    QFETCH(int, steps);
    QFETCH(QStringList, sent);
    QFETCH(int, marked);
    BookDbFixture f;
    // The short waits give each save a later time stamp, so the upload order is fixed.
    QVERIFY(await(f->addToMizTable(QStringLiteral("104"), QStringLiteral("104"), 30)).ok());
    QTest::qWait(2);
    QVERIFY(await(f->addToMizTable(QStringLiteral("101"), QStringLiteral("101"), 9)).ok());
    QTest::qWait(2);
    QVERIFY(await(f->addToMizTable(QStringLiteral("102"), QStringLiteral("102"), 4)).ok());
    QTest::qWait(2);
    // The first book is saved again last; its row stays first in the table.
    QVERIFY(await(f->addToMizTable(QStringLiteral("104"), QStringLiteral("104"), 31)).ok());
    const QString path = QStringLiteral("/v1/user/study");
    // Scripts the fault: a drop for -1, otherwise the status with a small JSON body.
    auto fail = [&] {
      if (status < 0) store().drop("POST", path);
      else store().failWith("POST", path, status, R"({"data":{}})");
    };
    // The connection below is scoped to this object, so it ends with the test.
    QObject scope;
    int seen = 0;
    if (failFrom == 1) {
      fail();
    } else if (failFrom > 1) {
      // Scripted as that request arrives, the fault answers it.
      connect(&store(), &LocalStore::requestReceived, &scope, [&](const StoreRequest &r) {
        if (r.method == "POST" && r.path == path && ++seen == failFrom) fail();
      });
    }

    sync(f, steps);
    const QList<StoreRequest> posts = store().requestsTo("POST", path);
    QStringList bodies;
    for (const StoreRequest &post : posts) {
      const QJsonObject body = post.json().value_or(QJsonValue()).toObject();
      bodies << body.value(QStringLiteral("id")).toString() + u'@' + QString::number(body.value(QStringLiteral("page")).toInt());
      // Each body carries state 1 and a time stamp above 1e12, which means a time in milliseconds
      // rather than seconds.
      QCOMPARE(body.value(QStringLiteral("state")).toInt(), 1);
      QVERIFY(body.value(QStringLiteral("time")).toDouble() > 1e12);
      QCOMPARE(post.header("accept"), QByteArray("application/json"));
    }
    QCOMPARE(bodies, sent);
    QCOMPARE(f.rows(QStringLiteral("SELECT * FROM mizTable WHERE uploaded = 1")).size(), marked);
    // After a full upload, the service's study list has 104 first.
    if (marked == 3)
      QCOMPARE(store().state(QStringLiteral("study")).toArray().first()[QStringLiteral("id")].toString(),
               QStringLiteral("104"));
    // The next run sends what is still unsent, and nothing else.
    store().clearScripts();
    store().clearRequests();
    sync(f, LibService::Progress);
    // The next run sends only the rows still unsent. For example, the "the second fails" row has 1
    // marked, so 2 posts go out.
    QCOMPARE(store().count("POST", path), 3 - marked);
    QCOMPARE(f.rows(QStringLiteral("SELECT * FROM mizTable WHERE uploaded = 0")).size(), 0);
  }

  // A position saved while its upload was under way stays unsent.
  void positionSavedDuringUploadStaysUnsent() {
    BookDbFixture f;
    QVERIFY(await(f->addToMizTable(QStringLiteral("101"), QStringLiteral("101"), 9)).ok());
    // Holds the upload, so the position can be saved again while it is under way.
    store().hold("POST", QStringLiteral("/v1/user/study"), 1);
    QCoro::Task<void> running = LibService::synchronise(&f.db(), LibService::Progress);
    QTRY_COMPARE(store().heldCount(), 1);
    // The pause gives the new save a later time stamp than the one being uploaded.
    QTest::qWait(5);  // a later time stamp
    QVERIFY(await(f->addToMizTable(QStringLiteral("101"), QStringLiteral("101"), 10)).ok());
    store().releaseHeld();
    QCoro::waitFor(std::move(running));
    const QList<DbRow> rows = f.rows(QStringLiteral("SELECT page, uploaded FROM mizTable"));
    // The same book keeps one row, updated to page 10 and left unsent.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("page")).toInt(), 10);
    QCOMPARE(rows.first().value(QStringLiteral("uploaded")).toInt(), 0);
  }
};

LORVENDA_TEST(TestLibService)
#include "test_lib_service.moc"
