// The synchronisation a reader starts when a book opens and on its back
// action outlives the screen: leaving while it runs is safe, and the
// reader's follow-up runs only while the screen is there.
#include "common/test_registry.h"
#include "reader/reader_routes.h"
#include "reader/text_reader_fixture.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"

#include <QCoro/QCoroSignal>
#include <QToolButton>

using textreader::Fixture;

namespace {
QList<int> range(int from, int to) {
  QList<int> out;
  for (int i = from; i <= to; ++i) out << i;
  return out;
}

// Holds every synchronisation until opened.
class Gate : public QObject {
  Q_OBJECT
public:
  void openGate() {
    open_ = true;
    Q_EMIT opened();
  }
  [[nodiscard]] bool isOpen() const { return open_; }
  int started = 0;
Q_SIGNALS:
  void opened();

private:
  bool open_ = false;
};

QCoro::Task<void> heldSync(QPointer<Gate> gate) {
  if (!gate || gate->isOpen()) co_return;
  ++gate->started;
  auto wait = qCoro(gate.data(), &Gate::opened);
  co_await std::move(wait);
}

struct HeldRunner {
  explicit HeldRunner(Gate *gate) {
    QPointer<Gate> g(gate);
    reader_sync::setRunner([g](BookDatabase *) { return heldSync(g); });
  }
  ~HeldRunner() { reader_sync::setRunner({}); }
};
}  // namespace

class TestReaderSync : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Back while the synchronisations of the opening and of the back action
  // still run: the screen closes at once and goes; both end later without
  // touching it.
  void backWhileSynchronising() {
    Gate gate;
    HeldRunner runner(&gate);
    Fixture f;
    f.addBook(range(1, 5), std::optional<int>(3));
    TextViewerScreen *s = f.open();
    QCOMPARE(gate.started, 1);
    QTest::mouseClick(s->chrome()->appBar()->actionButton(ReaderAction::Back), Qt::LeftButton);
    QVERIFY(f.closed);
    QCOMPARE(gate.started, 2);
    QCOMPARE(reader_sync::running(), 2);
    delete s;
    QVERIFY(f.screen.isNull());
    gate.openGate();
    QVERIFY(textreader::waitUntil([] { return reader_sync::running() == 0; }));
  }

  // While the screen is open, the end of a synchronisation reads the page's
  // highlights again; the other pages' cached ones are dropped (ids changed).
  void endOfSyncReadsHighlightsAgain() {
    Gate gate;
    HeldRunner runner(&gate);
    Fixture f;
    f.addBook(range(1, 5), std::optional<int>(2));
    TextViewerScreen *s = f.open();
    QCoro::waitFor(s->goToPage(3));
    QVERIFY(f.waitForPage(3));
    QCoro::waitFor(s->goToPage(2));
    QVERIFY(f.waitForPage(2));
    QVERIFY(s->highlightCache().contains(3));
    // The service's copy replaced the local rows while the book was open.
    f.db.sql(QStringLiteral("INSERT INTO highlite (BookID, PageNumber, HighliteText, StartIndex, EndIndex, "
                            "HighliteColor, Note, Uploaded, Action, ServerID) VALUES (?, 2, 'quiet line', 0, 0, '3', "
                            "'from elsewhere', 1, 'updated', '9001')"),
             {textreader::kDocument});
    gate.openGate();
    QVERIFY(textreader::waitUntil([&] { return s->highlightCache().value(2).size() == 1; }));
    QVERIFY(!s->highlightCache().contains(3));
    f.waitForIdle();
    QCOMPARE(s->viewer()->page().highlights.size(), 1);
    QCOMPARE(s->viewer()->page().highlights.first().note, QStringLiteral("from elsewhere"));
  }

  // With the service's own synchronisation: the back action sends the page
  // read and a highlight made here to the store, after the screen has gone.
  void backReachesTheStore() {
    Fixture f;
    f.env.signIn();
    f.addBook(range(1, 5), std::optional<int>(3));
    TextViewerScreen *s = f.open();
    QVERIFY(textreader::waitUntil([] { return reader_sync::running() == 0; }, 15000));
    const int studies = f.env.store().count("POST", QStringLiteral("/v1/user/study"));
    QCoro::waitFor(s->goToPage(4));
    QVERIFY(f.waitForPage(4));
    QVERIFY(QCoro::waitFor(f.db->insertHighlightRange(
                               {textreader::kDocument, QStringLiteral("2"), 10, QStringLiteral("quiet line"), QString(), 4, 0}))
                .ok());
    QTest::mouseClick(s->chrome()->appBar()->actionButton(ReaderAction::Back), Qt::LeftButton);
    QVERIFY(f.closed);
    delete s;
    QVERIFY(textreader::waitUntil([] { return reader_sync::running() == 0; }, 15000));
    QVERIFY(f.env.store().count("POST", QStringLiteral("/v1/user/study")) > studies);
    const QList<StoreRequest> notes = f.env.store().requestsTo("POST", QStringLiteral("/v1/user/doc/note"));
    QCOMPARE(notes.size(), 1);
    QVERIFY(notes.first().body.contains("quiet line"));
  }

  // Through the route table: the back action leaves the reader's route and
  // the screen is gone while the synchronisation still runs.
  void backThroughTheRouter() {
    Gate gate;
    HeldRunner runner(&gate);
    Fixture f;
    f.addBook(range(1, 5), std::optional<int>(1));
    textreader::ReaderRoutes routes(f);
    Router &router = routes.router;
    const QPointer<TextViewerScreen> &built = routes.built;
    QVERIFY(routes.start());
    QVERIFY(routes.pushReader(f.document()));
    QVERIFY(built);
    QVERIFY(textreader::waitUntil([&] { return built && built->isPageShown(); }));
    QTest::mouseClick(built->chrome()->appBar()->actionButton(ReaderAction::Back), Qt::LeftButton);
    QCOMPARE(router.currentPath(), QStringLiteral("/"));
    // The view lets the page go later, not now.
    QVERIFY(textreader::waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return built.isNull();
    }));
    QVERIFY(reader_sync::running() > 0);
    gate.openGate();
    QVERIFY(textreader::waitUntil([] { return reader_sync::running() == 0; }));
  }
};

LORVENDA_TEST(TestReaderSync)
#include "test_reader_sync.moc"
