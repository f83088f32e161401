/*
 * Tests the search panel by opening it inside a shell test frame and checking what it sends to the
 * local store's search route, what it shows, and how it answers the keyboard and the mouse. Each
 * slot gets a freshly reset, signed-in environment and a store whose request log starts empty, so
 * searches() and lastWord() read only that slot's requests. open() builds the frame, gives the
 * panel a hand-driven DebounceTimer and shows it as a dialog or a sheet depending on the width.
 * serve() swaps the catalogue-backed route for a fixed reply built from hit(), part() and reply().
 */
#include "common/pointer.h"
#include "common/test_registry.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "screens/main_view/main_view_screen.h"
#include "screens/main_view/search_view.h"
#include "shell_fixture.h"
#include "store_routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using Kind = searchhits::Kind;

namespace {
// The debounce driven by hand: it fires only when the test says so.
class FakeTimer final : public DebounceTimer {
public:
  // Each start bumps the count, keeps the delay and replaces any earlier callback, so only the
  // latest pause can fire. Typing three characters gives starts == 3.
  void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
    ++starts;
    lastDelay = delay;
    fire_ = std::move(fire);
  }
  // Dropping the callback makes isActive false and turns a later fire() into a no-op.
  void stop() override { fire_ = nullptr; }
  [[nodiscard]] bool isActive() const override { return bool(fire_); }
  // The callback is moved out and fire_ cleared before it runs. The timer therefore reads inactive
  // during the call, and a start() made from inside the callback is kept rather than wiped
  // afterwards.
  void fire() {
    auto f = std::move(fire_);
    fire_ = nullptr;
    if (f) f();
  }
  // starts counts every start() since construction; lastDelay holds only the most recent delay.
  int starts = 0;
  std::chrono::milliseconds lastDelay{0};

private:
  std::function<void()> fire_;
};

// Types text key by key (QTest::keyClicks takes only ASCII).
void type(QWidget *w, const QString &text) {
  // Each character goes as its own click carrying the character as text, with Key_A only as the
  // key code, so any script is inserted and each character is a separate edit that restarts the
  // pause.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_A, QString(c), Qt::NoModifier);
}

// Only a null webId leaves the key out; an empty but non-null string would still be inserted.
// actionsOpenTheirPages uses the null case for a hit that must do nothing.
QJsonObject hit(const QString &webId, const QString &title) {
  QJsonObject o{{QStringLiteral("title"), title}};
  if (!webId.isNull()) o.insert(QStringLiteral("web_id"), webId);
  return o;
}

// The total is independent of the array's length, so a test can list six hits while claiming
// 5000000000.
QJsonObject part(const QJsonArray &hits, qint64 total) {
  return QJsonObject{{QStringLiteral("data"), hits},
                     {QStringLiteral("meta"), QJsonObject{{QStringLiteral("pagination"),
                                                           QJsonObject{{QStringLiteral("total"), total}}}}}};
}

// One reply: the same hits for every kind unless given.
QJsonObject reply(const QJsonArray &documents, qint64 docTotal, const QJsonArray &others = {}, qint64 otherTotal = 0) {
  // Documents get their own list and total; publishers, producers and authors share the second
  // list and total, which default to empty and zero.
  return QJsonObject{{QStringLiteral("documents"), part(documents, docTotal)},
                     {QStringLiteral("publishers"), part(others, otherTotal)},
                     {QStringLiteral("producers"), part(others, otherTotal)},
                     {QStringLiteral("authors"), part(others, otherTotal)}};
}
}  // namespace

class TestSearchView : public QObject {
  Q_OBJECT
  std::unique_ptr<shelltest::Environment> env_;
  // Goes through env_, so it is usable only after initTestCase has built the environment.
  LocalStore &store() { return env_->store(); }

  // The panel opened the way the shell opens it: a dialog on a wide
  // window, a sheet on a narrow one.
  struct Open {
    // frame owns the window the overlay belongs to.
    std::unique_ptr<shelltest::Frame> frame;
    // A QPointer, because a closed panel may be deleted; it then reads null, which is why tests
    // check "!o.view || o.view->isClosed()".
    QPointer<SearchView> view;
    // Borrowed pointer to the timer whose ownership was moved into the view.
    FakeTimer *timer = nullptr;
  };
  // Widths of 1180 and above get a bottom-centred transparent dialog; anything narrower, including
  // the 900 tablet row, gets a bottom sheet.
  Open open(const QString &text, int width = 1280) {
    Open o;
    o.frame = std::make_unique<shelltest::Frame>();
    o.frame->view->resize(width, 800);
    // QVERIFY returns from the function it sits in, which must return void, so it is wrapped in a
    // lambda inside this function that returns Open.
    [&] { QVERIFY(o.frame->go(QStringLiteral("/dashboard"))); }();
    auto timer = std::make_unique<FakeTimer>();
    o.timer = timer.get();
    o.view = new SearchView(text, nullptr, std::move(timer));
    Overlay *overlay = Overlay::of(o.frame->view.get());
    if (width >= 1180) {
      DialogOptions d;
      d.alignment = Qt::AlignBottom | Qt::AlignHCenter;
      d.transparentBackground = true;
      d.radius = 20;
      overlay->showDialog(o.view, d);
    } else {
      SheetOptions s;
      s.maxHeightFraction = 0.9;
      s.slideMs = 0;
      // 800 × 0.9 = 720, the sheet's height cap, given as the minimum so the sheet opens at full
      // height; slideMs 0 removes the slide animation.
      o.view->setMinimumHeight(int(800 * 0.9));
      overlay->showBottomSheet(o.view, s);
    }
    return o;
  }
  // Counts GET requests to the search path recorded since init cleared the log.
  int searches() { return store().count("GET", QStringLiteral("/v1/search/auto")); }
  QString lastWord() {
    const QList<StoreRequest> r = store().requestsTo("GET", QStringLiteral("/v1/search/auto"));
    // The decoded "word" value of the latest request, or a null string when none was sent.
    return r.isEmpty() ? QString() : r.last().queryValue(QStringLiteral("word"));
  }
  void serve(const QJsonObject &data) {
    // Replaces the route installSearch put in place; data is captured by value because the lambda
    // outlives this call.
    store().route("GET", QStringLiteral("/v1/search/auto"), [data](const StoreRequest &) { return StoreReply::data(data); });
  }

private Q_SLOTS:
  void initTestCase() {
    // Built once for the whole class; ok() is checked so a broken environment fails here, not in
    // every slot.
    env_ = std::make_unique<shelltest::Environment>();
    QVERIFY(env_->ok());
  }
  void init() {
    // Reset, sign in, fa_IR, then clear the store's scripts and request log and reinstall the
    // search route, so a serve() from an earlier slot cannot leak into the next one.
    env_->reset();
    env_->signIn();
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
    store().clearScripts();
    store().clearRequests();
    storeroutes::installSearch(store());
  }
  // Some slots set other locales directly, so the class ends back on fa_IR.
  void cleanupTestCase() { Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")}); }

  // Opening sends the word once, not again a second later; an empty field
  // sends nothing and leaves the loading view at once.
  void openingSearchesOnce_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    // expected is the number of search requests the opening makes.
    QTest::addColumn<int>("expected");
    QTest::newRow("desktop with a word") << QStringLiteral("باغ") << 1280 << 1;
    QTest::newRow("mobile with a word") << QStringLiteral("باغ") << 420 << 1;
    QTest::newRow("mobile empty") << QString() << 420 << 0;
  }
  void openingSearchesOnce() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, expected);
    Open o = open(text, width);
    // starts == 0 shows that the opening search bypassed the debounce, so no pause is pending that
    // could send the word a second time.
    QTRY_VERIFY(!o.view->isLoading());
    QCOMPARE(o.timer->starts, 0);
    QCOMPARE(searches(), expected);
    // The form follows the same 1180 threshold open() used to choose dialog or sheet.
    QCOMPARE(o.view->form(), width >= 1180 ? Responsive::Form::Desktop : Responsive::Form::Mobile);
    if (expected) {
      // "باغ" has more books in the catalogue than the six listed.
      QVERIFY(o.view->total(Kind::Book) > 6);
      QCOMPARE(o.view->hits(Kind::Book).size(), 6);
    }
  }

  // Typing restarts a one-second pause; one request per pause, with the
  // text of the moment; caret moves do not count; a cleared field sends
  // nothing and keeps the last hits.
  void debounceSendsOncePerPause() {
    // Opened empty, so no request goes out before typing.
    Open o = open(QString());
    QTRY_VERIFY(o.view->field());
    QLineEdit *field = o.view->field();
    type(field, QStringLiteral("باغ"));
    // Three characters, three restarts, each of 1000 ms; nothing is sent until the test fires the
    // pause.
    QCOMPARE(o.timer->starts, 3);
    QCOMPARE(o.timer->lastDelay, std::chrono::milliseconds(1000));
    QCOMPARE(searches(), 0);
    // Only the latest callback survives, so one request goes out, carrying the full text.
    o.timer->fire();
    QTRY_COMPARE(searches(), 1);
    QCOMPARE(lastWord(), QStringLiteral("باغ"));
    QTRY_VERIFY(o.view->total(Kind::Book) > 6);
    // Kept to show that clearing the field later leaves these results untouched.
    const qint64 found = o.view->total(Kind::Book);
    QCOMPARE(o.view->lastWord(), QStringLiteral("باغ"));

    // Home, Right and Shift+End move the caret and select without changing the text, so the pause
    // is not restarted: starts stays at 3.
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
    QVERIFY(!o.timer->isActive());
    QCOMPARE(o.timer->starts, 3);

    // Clearing changes the text and starts a pause, but firing it with an empty field sends
    // nothing. The 50 ms wait gives a stray request time to be recorded before counting.
    field->clear();
    QVERIFY(o.timer->isActive());
    o.timer->fire();
    QTest::qWait(50);
    QCOMPARE(searches(), 1);
    QVERIFY(!o.view->isLoading());
    QCOMPARE(o.view->total(Kind::Book), found);
    QCOMPARE(o.view->hits(Kind::Book).size(), 6);
  }

  // The mobile field's search action sends once; a pause typed just before
  // does not send it again.
  void submittingSearchesOnce() {
    // Mobile form, opened empty so the only requests are the ones made here.
    Open o = open(QString(), 420);
    // Waits for the field to be visible, because the sheet lays out after it is shown.
    QTRY_VERIFY(o.view->field() && o.view->field()->isVisible());
    type(o.view->field(), QStringLiteral("کتاب"));
    QVERIFY(o.timer->isActive());
    // Return searches at once: the panel is loading and the pending pause has been stopped, so it
    // cannot send the same word again.
    QTest::keyClick(o.view->field(), Qt::Key_Return);
    QVERIFY(o.view->isLoading());
    QVERIFY(!o.timer->isActive());
    QTRY_VERIFY(!o.view->isLoading());
    QCOMPARE(searches(), 1);
    QVERIFY(o.view->total(Kind::Book) >= 2);
    // The search icon does the same.
    auto *icon = o.view->findChild<QToolButton *>(QStringLiteral("searchViewIcon"));
    QVERIFY(icon);
    QTRY_VERIFY(icon->isVisible());
    icon->click();
    QTRY_COMPARE(searches(), 2);
    QTRY_VERIFY(!o.view->isLoading());
  }

  // Replies released out of order: only the newest search's reply is
  // applied, and the loading view stays until the newest one ends.
  void newestSearchWins_data() {
    QTest::addColumn<bool>("olderIsSlow");
    // Each row sets the order in which the two delayed replies arrive.
    QTest::newRow("older reply arrives last") << true;
    QTest::newRow("older reply arrives first") << false;
  }
  void newestSearchWins() {
    QFETCH(bool, olderIsSlow);
    Open o = open(QString(), 420);
    QTRY_VERIFY(o.view->field() && o.view->field()->isVisible());
    // Scripts a delay for the first request: 700 ms when the older reply is meant to arrive last,
    // 200 ms otherwise.
    store().delay("GET", QStringLiteral("/v1/search/auto"), olderIsSlow ? 700 : 200, 1);
    o.view->field()->setText(QStringLiteral("کتاب"));
    QTest::keyClick(o.view->field(), Qt::Key_Return);
    // Waiting for the first request before scripting the second delay makes that delay apply to
    // the second request.
    QTRY_COMPARE(searches(), 1);
    store().delay("GET", QStringLiteral("/v1/search/auto"), olderIsSlow ? 0 : 700, 1);
    o.view->field()->setText(QStringLiteral("باغ"));
    QTest::keyClick(o.view->field(), Qt::Key_Return);
    QTRY_COMPARE(searches(), 2);
    // With delays of 200 and 700 ms, at 450 ms the older reply is in and the newer is not. Zero
    // books and a loading view show the older reply was dropped.
    if (!olderIsSlow) {
      QTest::qWait(450);  // the older reply is in, the newer not yet
      QVERIFY(o.view->isLoading());
      QCOMPARE(o.view->total(Kind::Book), 0);
    }
    QTRY_VERIFY(!o.view->isLoading());
    // 800 ms is longer than the 700 ms delay, so every reply is in before checking that the newer
    // word still holds.
    QTest::qWait(800);  // every reply is in
    QCOMPARE(o.view->lastWord(), QStringLiteral("باغ"));
    QVERIFY(o.view->total(Kind::Book) > 6);
    QVERIFY(!o.view->isLoading());
  }

  // A reply, a pause and a picture that come after the panel has closed
  // touch nothing.
  void closedPanelIgnoresLateWork() {
    // Held, the opening request stays unanswered; heldCount 1 confirms it is pending when the
    // panel closes.
    store().hold("GET", QStringLiteral("/v1/search/auto"));
    Open o = open(QStringLiteral("باغ"), 420);
    QTRY_COMPARE(store().heldCount(), 1);
    type(o.view->field(), QStringLiteral("x"));
    QVERIFY(o.timer->isActive());
    // The spy is made before Escape, since the view may be deleted on close.
    QSignalSpy ended(o.view.data(), &SearchView::searchEnded);
    QTest::keyClick(o.view->field(), Qt::Key_Escape);
    QVERIFY(!o.view || o.view->isClosed());
    QVERIFY(!Overlay::of(o.frame->view.get())->topDialog());
    // A pause fired and a reply released after closing must send no second request, emit no
    // searchEnded and leave the route on /dashboard.
    o.timer->fire();
    store().releaseHeld();
    QTest::qWait(300);
    QCOMPARE(searches(), 1);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(o.frame->router->currentPath(), QStringLiteral("/dashboard"));
  }

  // The word goes out as typed, as one query value; the store folds the
  // two kaf forms, so both find the same books.
  void wordIsSentAsTyped_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("encoded");
    // Each row pairs a word with its expected percent-encoded form. Reserved characters such as +
    // & # % = must be escaped, or the word would split or be cut.
    QTest::newRow("plus signs") << QStringLiteral("C++") << QStringLiteral("C%2B%2B");
    QTest::newRow("ampersand") << QStringLiteral("a&b") << QStringLiteral("a%26b");
    QTest::newRow("hash") << QStringLiteral("#1") << QStringLiteral("%231");
    QTest::newRow("percent") << QStringLiteral("100%") << QStringLiteral("100%25");
    QTest::newRow("equals") << QStringLiteral("a=b") << QStringLiteral("a%3Db");
    QTest::newRow("zero-width non-joiner") << QStringLiteral("می‌خواهم")
                                           << QStringLiteral("%D9%85%DB%8C%E2%80%8C%D8%AE%D9%88%D8%A7%D9%87%D9%85");
    QTest::newRow("Arabic kaf") << QStringLiteral("كتاب") << QStringLiteral("%D9%83%D8%AA%D8%A7%D8%A8");
    QTest::newRow("Persian kaf") << QStringLiteral("کتاب") << QStringLiteral("%DA%A9%D8%AA%D8%A7%D8%A8");
  }
  void wordIsSentAsTyped() {
    QFETCH(QString, word);
    QFETCH(QString, encoded);
    Open o = open(word);
    QTRY_VERIFY(!o.view->isLoading());
    const QList<StoreRequest> sent = store().requestsTo("GET", QStringLiteral("/v1/search/auto"));
    QCOMPARE(sent.size(), 1);
    const StoreRequest &r = sent.first();
    QCOMPARE(r.rawPath, QStringLiteral("/v1/search/auto"));
    // Checks the exact raw target, including the parameter order limit=6 then word. A query size
    // of 2 proves the word's & or = did not create extra parameters.
    QCOMPARE(QString::fromLatin1(r.target), QStringLiteral("/v1/search/auto?limit=6&word=") + encoded);
    QCOMPARE(r.query.size(), 2);
    // Decoding the value gives back the word exactly.
    QCOMPARE(r.queryValue(QStringLiteral("word")), word);
    // The search goes without an authorization header, although init signs in, and asks for JSON.
    QVERIFY(!r.hasHeader("authorization"));
    QCOMPARE(r.header("accept"), QByteArray("application/json"));
    // The catalogue has a title with each kaf form, and one with and one
    // without the non-joiner: the store's folding finds both.
    if (word.endsWith(QStringLiteral("تاب")) || word == QStringLiteral("می‌خواهم"))
      QVERIFY(o.view->total(Kind::Book) >= 2);
  }

  // Every hit and link opens its page on both forms, with the web id as one
  // segment; the panel is closed before the page is pushed. A hit without
  // a usable web id does nothing.
  void actionsOpenTheirPages_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("webId");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("pattern");
    // The web ids hold a slash, query and fragment characters, or a non-joiner, to show each
    // reaches the page as one id.
    const QString slash = QStringLiteral("12-a/b"), query = QStringLiteral("13-x?y#z"),
                  zwnj = QStringLiteral("14-می‌خواهم");
    // Desktop patterns are plural (/publishers/:id); the sheet form, at 420 and 900, uses singular
    // ones (/publisher/:id).
    QTest::newRow("desktop book, slash") << 1280 << int(Kind::Book) << slash << "DocumentDetailsScreen" << "/document/:id";
    QTest::newRow("desktop publisher, query") << 1280 << int(Kind::Publisher) << query << "StaffsDetailsScreen" << "/publishers/:id";
    QTest::newRow("desktop producer, zwnj") << 1280 << int(Kind::Producer) << zwnj << "StaffsDetailsScreen" << "/producers/:id";
    QTest::newRow("desktop author, slash") << 1280 << int(Kind::Author) << slash << "StaffsDetailsScreen" << "/authors/:id";
    QTest::newRow("mobile book, zwnj") << 420 << int(Kind::Book) << zwnj << "DocumentDetailsScreen" << "/document/:id";
    QTest::newRow("mobile publisher, slash") << 420 << int(Kind::Publisher) << slash << "StaffsDetailsScreen" << "/publisher/:id";
    QTest::newRow("mobile producer, query") << 420 << int(Kind::Producer) << query << "StaffsDetailsScreen" << "/producer/:id";
    QTest::newRow("tablet author, zwnj") << 900 << int(Kind::Author) << zwnj << "StaffsDetailsScreen" << "/author/:id";
  }
  void actionsOpenTheirPages() {
    QFETCH(int, width);
    QFETCH(int, kind);
    QFETCH(QString, webId);
    QFETCH(QString, screen);
    QFETCH(QString, pattern);
    // The first hit has no web id, the second has the row's id; the list's total is 2.
    const QJsonArray list{hit(QString(), QStringLiteral("بی‌شناسه")), hit(webId, QStringLiteral("کتاب"))};
    QJsonObject data = reply({}, 0);
    const char *keys[] = {"documents", "publishers", "producers", "authors"};
    // keys is indexed by the kind's integer value, so its order must follow Kind's numbering.
    data.insert(QString::fromLatin1(keys[kind]), part(list, 2));
    serve(data);
    Open o = open(QStringLiteral("word"), width);
    QTRY_VERIFY(!o.view->isLoading());
    // The desktop form shows one kind per tab, so the tab of the tested kind is selected; the
    // mobile form shows every section.
    if (width >= 1180) o.view->setCurrentTab(kind);
    // At least three focusables: the two hits and the show-more link.
    QTRY_VERIFY(o.view->focusables().size() >= 3);
    const QList<SearchTile *> tiles = o.view->focusables();
    // Desktop: two rows then the link; mobile: the link, then two cards.
    SearchTile *missing = width >= 1180 ? tiles.at(0) : tiles.at(1);
    SearchTile *good = width >= 1180 ? tiles.at(1) : tiles.at(2);
    // Clicking the hit without an id must leave the panel open and the route unchanged.
    QTest::mouseClick(missing, Qt::LeftButton);
    QVERIFY(!o.view->isClosed());
    QCOMPARE(o.frame->router->currentPath(), QStringLiteral("/dashboard"));

    bool closedFirst = false;
    // Records, at the moment the route changes, whether the panel was already closed, which proves
    // the close comes before the push.
    connect(o.frame->router.get(), &Router::changed, this, [&] { closedFirst = !o.view || o.view->isClosed(); });
    QTest::mouseClick(good, Qt::LeftButton);
    QTRY_COMPARE(o.frame->router->current()->pattern, pattern);
    QVERIFY(closedFirst);
    QVERIFY(!Overlay::of(o.frame->view.get())->topDialog());
    QTRY_VERIFY(qobject_cast<shelltest::RecordedScreen *>(o.frame->page()));
    auto *page = qobject_cast<shelltest::RecordedScreen *>(o.frame->page());
    QCOMPARE(page->screen, screen);
    // The id argument equals the raw web id, slash, query characters or non-joiner included.
    QCOMPARE(page->args.value(QStringLiteral("id")).toString(), webId);
  }

  // Show-more opens the kind's full list for the word of the last reply.
  void showMoreOpensTheList_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("screen");
    QTest::newRow("desktop books") << 1280 << int(Kind::Book) << "DocumentsListScreen";
    QTest::newRow("desktop producers") << 1280 << int(Kind::Producer) << "ProducersListScreen";
    QTest::newRow("mobile publishers") << 420 << int(Kind::Publisher) << "PublishersListScreen";
    QTest::newRow("mobile authors") << 420 << int(Kind::Author) << "AuthorsListScreen";
  }
  void showMoreOpensTheList() {
    QFETCH(int, width);
    QFETCH(int, kind);
    QFETCH(QString, screen);
    // The slash and question mark check that the word reaches the list whole, as "title:" plus the
    // word.
    const QString word = QStringLiteral("a/b?c");
    // Totals of 9 against one listed hit give every kind a show-more link.
    serve(reply({hit(QStringLiteral("1"), QStringLiteral("t"))}, 9, {hit(QStringLiteral("2"), QStringLiteral("u"))}, 9));
    Open o = open(word, width);
    QTRY_VERIFY(!o.view->isLoading());
    if (width >= 1180) o.view->setCurrentTab(kind);
    const QString name = QStringLiteral("searchShowMore_") + searchhits::kindName(static_cast<Kind>(kind));
    SearchTile *link = nullptr;
    // The assignment sits inside QTRY so the lookup is retried until the link exists and is
    // visible.
    QTRY_VERIFY((link = o.view->findChild<SearchTile *>(name)) && link->isVisible());
    QTest::mouseClick(link, Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<shelltest::RecordedScreen *>(o.frame->page()));
    auto *page = qobject_cast<shelltest::RecordedScreen *>(o.frame->page());
    QCOMPARE(page->screen, screen);
    QCOMPARE(page->args.value(QStringLiteral("params")).toString(), QStringLiteral("title:") + word);
  }

  // The star of a rate, and the price line of a document.
  void rateShowsAStar_data() {
    QTest::addColumn<QJsonValue>("rate");
    // From the rows: 2.5 and 0 give a half star, 2.6 and 4.5 a full one. Numeric text is read as a
    // number; words, empty text, null, absent, booleans, nan and inf give none.
    QTest::addColumn<int>("star");  // -1 none, 0 half, 1 full
    QTest::newRow("4.5 text") << QJsonValue(QStringLiteral("4.5")) << 1;
    QTest::newRow("2.5 exactly") << QJsonValue(2.5) << 0;
    QTest::newRow("2.6") << QJsonValue(QStringLiteral("2.6")) << 1;
    QTest::newRow("zero") << QJsonValue(0) << 0;
    QTest::newRow("word") << QJsonValue(QStringLiteral("abc")) << -1;
    QTest::newRow("empty text") << QJsonValue(QString()) << -1;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << -1;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << -1;
    QTest::newRow("boolean") << QJsonValue(true) << -1;
    QTest::newRow("nan text") << QJsonValue(QStringLiteral("nan")) << -1;
    QTest::newRow("infinite text") << QJsonValue(QStringLiteral("inf")) << -1;
  }
  void rateShowsAStar() {
    QFETCH(QJsonValue, rate);
    QFETCH(int, star);
    QJsonObject h = hit(QStringLiteral("1-a"), QStringLiteral("t"));
    // An Undefined row means the key is left out of the hit.
    if (!rate.isUndefined()) h.insert(QStringLiteral("rate"), rate);
    const std::optional<double> r = searchhits::rate(h);
    QCOMPARE(r.has_value(), star >= 0);
    // Checks the parsed rate directly and with a RateStar of size 20, then on screen.
    if (r) QCOMPARE(RateStar(*r, 20, Qt::white).isFull(), star == 1);
    // On screen: the desktop row and the mobile card show the star only for a number.
    for (int width : {1280, 420}) {
      serve(reply({h}, 1));
      Open o = open(QStringLiteral("w"), width);
      QTRY_VERIFY(!o.view->isLoading());
      QTRY_VERIFY(!o.view->focusables().isEmpty());
      const QList<RateStar *> stars = o.view->findChildren<RateStar *>();
      QCOMPARE(stars.size(), star >= 0 ? 1 : 0);
      if (star >= 0) QCOMPARE(stars.first()->isFull(), star == 1);
    }
  }

  void priceLine_data() {
    QTest::addColumn<QJsonValue>("price");
    // Number 0 gives the free label, while the text "0" is an amount; amounts get thousands
    // separators and the toman suffix with its two leading spaces. Absent, null, words, negatives
    // and booleans show no price.
    QTest::addColumn<QString>("expected");  // empty: no price shown
    const QString toman = QStringLiteral("  تومان");
    QTest::newRow("zero") << QJsonValue(0) << QStringLiteral("رایگان");
    QTest::newRow("zero text is an amount") << QJsonValue(QStringLiteral("0")) << QStringLiteral("0") + toman;
    QTest::newRow("number") << QJsonValue(45000) << QStringLiteral("45,000") + toman;
    QTest::newRow("number text") << QJsonValue(QStringLiteral("1250000")) << QStringLiteral("1,250,000") + toman;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QString();
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString();
    QTest::newRow("word") << QJsonValue(QStringLiteral("free")) << QString();
    QTest::newRow("negative") << QJsonValue(-5) << QString();
    QTest::newRow("boolean") << QJsonValue(false) << QString();
  }
  void priceLine() {
    QFETCH(QJsonValue, price);
    QFETCH(QString, expected);
    QJsonObject h = hit(QStringLiteral("1-a"), QStringLiteral("t"));
    if (!price.isUndefined()) h.insert(QStringLiteral("digital_price"), price);
    // value_or maps "no price" to an empty string, matching the empty text used when no price
    // widget exists.
    QCOMPARE(searchhits::priceText(h).value_or(QString()), expected);
    serve(reply({h}, 1));
    // The price is checked on the mobile card, where the widget is named searchPrice.
    Open o = open(QStringLiteral("w"), 420);
    QTRY_VERIFY(!o.view->isLoading());
    QTRY_VERIFY(!o.view->focusables().isEmpty());
    auto *shown = o.view->findChild<ElidedText *>(QStringLiteral("searchPrice"));
    QCOMPARE(shown ? shown->text() : QString(), expected);
  }

  // A card shows the first author and the publisher, or the author alone
  // when the hit has no publisher; texts are shown as plain text.
  void cardTextsArePlain() {
    // The title holds markup that must appear literally. Authors come as a data list whose first
    // entry is shown; the publisher is an object with a title.
    QJsonObject withPublisher = hit(QStringLiteral("1-a"), QStringLiteral("<b>bold</b>"));
    withPublisher.insert(QStringLiteral("authors"),
                         QJsonObject{{QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("نویسنده")}}}}});
    withPublisher.insert(QStringLiteral("publisher"), QJsonObject{{QStringLiteral("title"), QStringLiteral("ناشر")}});
    // A copy without a publisher gives the second card.
    QJsonObject alone = withPublisher;
    alone.remove(QStringLiteral("publisher"));
    serve(reply({withPublisher, alone}, 2));
    Open o = open(QStringLiteral("w"), 420);
    QTRY_COMPARE(o.view->findChildren<SearchTile *>(QStringLiteral("searchBookCard")).size(), 2);
    const QList<SearchTile *> cards = o.view->findChildren<SearchTile *>(QStringLiteral("searchBookCard"));
    for (SearchTile *card : cards) {
      QCOMPARE(card->findChild<ElidedText *>(QStringLiteral("searchCardTitle"))->text(), QStringLiteral("<b>bold</b>"));
      QCOMPARE(card->findChild<ElidedText *>(QStringLiteral("searchCardAuthor"))->text(), QStringLiteral("نویسنده"));
    }
    QCOMPARE(cards.at(0)->findChild<ElidedText *>(QStringLiteral("searchCardPublisher"))->text(), QStringLiteral("ناشر"));
    // With no publisher the card has no publisher widget at all, not an empty one.
    QVERIFY(!cards.at(1)->findChild<ElidedText *>(QStringLiteral("searchCardPublisher")));
  }

  // Every tab names its kind whole with a few hits, in every language (a
  // smaller face where the name is long, never the name cut).
  void tabNamesShowWhole_data() {
    QTest::addColumn<QString>("locale");
    // One row per supported locale, named by the locale.
    for (const AppLocale &loc : Localization::supportedLocales()) QTest::newRow(qPrintable(loc.name())) << loc.name();
  }
  void tabNamesShowWhole() {
    QFETCH(QString, locale);
    // Runs this slot in the row's locale.
    testenv::InLocale language(locale);
    // One book with a total of 1 and an empty list with a total of 12, so the labels carry counts
    // of one and two digits.
    serve(reply({hit(QStringLiteral("1"), QStringLiteral("a"))}, 1, {}, 12));
    Open o = open(QStringLiteral("w"));
    QTRY_VERIFY(!o.view->isLoading());
    auto *tabs = o.view->findChild<SearchTabStrip *>();
    QVERIFY(tabs);
    QTRY_COMPARE(tabs->labels().size(), 4);
    for (int i = 0; i < tabs->labels().size(); ++i) {
      const QString label = tabs->labels().at(i);
      QFont font = searchhits::font("sans", 16);
      // fitTab must return the label unchanged within the tab's width less 8, starting at the
      // 16-point face; a shortened label would not compare equal.
      QCOMPARE(searchhits::fitTab(font, label, tabs->tabRect(i).width() - 8), label);
    }
  }

  // A numbered hit reads in the interface's direction, its number at the
  // start side, whichever script its title is in.
  void hitLinesRunInTheInterfaceDirection_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("title");
    // Each row pairs an interface direction with a title in the opposite script.
    QTest::newRow("en, Persian title") << "en_US" << QStringLiteral("باغ‌های خاموش");
    QTest::newRow("fr, Persian title") << "fr_FR" << QStringLiteral("باغ‌های خاموش");
    QTest::newRow("fa, Latin title") << "fa_IR" << QStringLiteral("Silent gardens");
    QTest::newRow("ar, Latin title") << "ar_AR" << QStringLiteral("Silent gardens");
  }
  void hitLinesRunInTheInterfaceDirection() {
    QFETCH(QString, locale);
    QFETCH(QString, title);
    testenv::InLocale language(locale);
    serve(reply({hit(QStringLiteral("1"), title)}, 1));
    Open o = open(QStringLiteral("w"));
    QTRY_VERIFY(!o.view->isLoading());
    QTRY_VERIFY(o.view->findChild<SearchTile *>(QStringLiteral("searchRow")));
    const auto *line = o.view->findChild<SearchTile *>(QStringLiteral("searchRow"))->findChild<ElidedText *>();
    QVERIFY(line);
    // endsWith rather than equality allows leading characters before the number; the text's
    // direction must match the interface, not the title.
    QVERIFY(line->text().endsWith(QStringLiteral("1. ") + title));
    QCOMPARE(line->text().isRightToLeft(), Localization::instance().isRtl());
  }

  // Totals: the service's count however few hits are listed, 64-bit; a
  // kind with none keeps its tab with "(0)" and no link, and has no
  // section on the mobile form.
  void totals() {
    const QJsonArray six{hit(QStringLiteral("1"), QStringLiteral("a")), hit(QStringLiteral("2"), QStringLiteral("b")),
                         hit(QStringLiteral("3"), QStringLiteral("c")), hit(QStringLiteral("4"), QStringLiteral("d")),
                         hit(QStringLiteral("5"), QStringLiteral("e")), hit(QStringLiteral("6"), QStringLiteral("f"))};
    // 5000000000 exceeds 2^32 (about 4.29 × 10^9), so a 32-bit count would show a wrong number.
    QJsonObject data = reply(six, 5000000000LL);
    serve(data);
    {
      Open o = open(QStringLiteral("w"));
      QTRY_VERIFY(!o.view->isLoading());
      auto *tabs = o.view->findChild<SearchTabStrip *>();
      QVERIFY(tabs);
      QTRY_COMPARE(tabs->labels().size(), 4);
      QCOMPARE(tabs->labels().at(0), QStringLiteral("کتاب‌ها(5000000000)"));
      // The other kinds' total defaults to 0, so their tabs still appear, with "(0)".
      QCOMPARE(tabs->labels().at(1), QStringLiteral("ناشران(0)"));
      QCOMPARE(o.view->findChildren<SearchTile *>(QStringLiteral("searchRow")).size(), 6);
      // The publisher tab has no rows, no show-more link and nothing to focus.
      o.view->setCurrentTab(1);
      QTRY_COMPARE(o.view->findChildren<SearchTile *>(QStringLiteral("searchRow")).size(), 0);
      QVERIFY(!o.view->findChild<SearchTile *>(QStringLiteral("searchShowMore_publisher")));
      QVERIFY(o.view->focusables().isEmpty());
    }
    {
      // On the sheet form only the books get a section; kinds with none have no section widget at
      // all.
      Open o = open(QStringLiteral("w"), 420);
      QTRY_VERIFY(!o.view->isLoading());
      QTRY_VERIFY(o.view->findChild<QWidget *>(QStringLiteral("searchSection_book")));
      for (const char *kind : {"publisher", "producer", "author"})
        QVERIFY(!o.view->findChild<QWidget *>(QStringLiteral("searchSection_") + QString::fromLatin1(kind)));
      auto *title = o.view->findChild<QWidget *>(QStringLiteral("searchSection_book"))
                        ->findChild<ElidedText *>();
      QCOMPARE(title->text(), QStringLiteral("کتاب‌ها(5000000000)"));
    }
  }

  // Keyboard: the field first with the caret at the end; Down enters the
  // hits, Up and Down move, Up from the first hit returns to the field,
  // Return opens, Ctrl+Tab changes the tab, Escape closes. A mouse press
  // gives a hit no focus (its frame is for the keyboard only).
  void keyboard() {
    Open o = open(QStringLiteral("باغ"));
    QTRY_VERIFY(!o.view->isLoading());
    // Seven focusables: six rows plus the show-more link.
    QTRY_COMPARE(o.view->focusables().size(), 7);
    QLineEdit *field = o.view->field();
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->cursorPosition(), field->text().size());

    const QList<SearchTile *> tiles = o.view->focusables();
    QTest::mousePress(tiles.at(2), Qt::LeftButton);
    // Released at (-5, -5), outside the tile, so no click completes; the press alone must not
    // focus the tile or close the panel.
    QTest::mouseRelease(tiles.at(2), Qt::LeftButton, {}, QPoint(-5, -5));
    QVERIFY(!tiles.at(2)->hasFocus());
    QVERIFY(!o.view->isClosed());
    field->setFocus();

    QTest::keyClick(field, Qt::Key_Down);
    QVERIFY(tiles.at(0)->hasFocus());
    QTest::keyClick(tiles.at(0), Qt::Key_Down);
    QTest::keyClick(tiles.at(1), Qt::Key_Down);
    QVERIFY(tiles.at(2)->hasFocus());
    QTest::keyClick(tiles.at(2), Qt::Key_Up);
    QVERIFY(tiles.at(1)->hasFocus());
    QTest::keyClick(tiles.at(1), Qt::Key_Up);
    QTest::keyClick(tiles.at(0), Qt::Key_Up);
    QVERIFY(field->hasFocus());

    // Four tabs: Ctrl+Tab goes 0→1, Ctrl+Shift+Tab back to 0, Ctrl+Shift+Backtab wraps from 0 to
    // 3, and Ctrl+Tab wraps from 3 to 0.
    QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(o.view->currentTab(), 1);
    QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(o.view->currentTab(), 0);
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(o.view->currentTab(), 3);
    QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(o.view->currentTab(), 0);

    QTest::keyClick(field, Qt::Key_Down);
    // The focusables are read again after the tab changes.
    QTest::keyClick(o.view->focusables().at(0), Qt::Key_Down);
    QTest::keyClick(o.view->focusables().at(1), Qt::Key_Return);
    QTRY_COMPARE(o.frame->router->current()->pattern, QStringLiteral("/document/:id"));
    QVERIFY(o.view.isNull() || o.view->isClosed());
  }

  void keyboardOnTheMobileForm_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::newRow("right to left") << QStringLiteral("fa") << QStringLiteral("IR");
    QTest::newRow("left to right") << QStringLiteral("en") << QStringLiteral("US");
  }
  void keyboardOnTheMobileForm() {
    QFETCH(QString, language);
    QFETCH(QString, country);
    // Set directly; the next init and cleanupTestCase put fa_IR back.
    Localization::instance().setLocale({language, country});
    Open o = open(QStringLiteral("باغ"), 420);
    QTRY_VERIFY(!o.view->isLoading());
    QTRY_VERIFY(o.view->field()->hasFocus());
    const QList<SearchTile *> tiles = o.view->focusables();
    QVERIFY2(tiles.size() > 8, qPrintable(QString::number(tiles.size())));
    // The mobile form lists the books' show-more link first, then the cards.
    QCOMPARE(tiles.first()->objectName(), QStringLiteral("searchShowMore_book"));
    QTest::keyClick(o.view->field(), Qt::Key_Down);
    QVERIFY(tiles.at(0)->hasFocus());
    // Down walks on along the strip; the focused card scrolls into view.
    for (int i = 0; i < 6; ++i) QTest::keyClick(tiles.at(i), Qt::Key_Down);
    QVERIFY(tiles.at(6)->hasFocus());
    // A QScrollArea holds its content widget inside its viewport, so three parents up from the
    // card is the strip's scroll area.
    auto *strip = qobject_cast<QScrollArea *>(tiles.at(6)->parentWidget()->parentWidget()->parentWidget());
    QVERIFY(strip);
    const QRect seen = strip->viewport()->rect();
    const QRect card(tiles.at(6)->mapTo(strip->viewport(), QPoint(0, 0)), tiles.at(6)->size());
    // The card's rect in viewport coordinates must lie fully inside the viewport, which shows the
    // strip scrolled to it.
    QVERIFY2(seen.contains(card), qPrintable(QStringLiteral("card %1,%2 %3x%4 in %5x%6").arg(card.x()).arg(card.y()).arg(card.width()).arg(card.height()).arg(seen.width()).arg(seen.height())));
    QTest::keyClick(tiles.at(6), Qt::Key_Escape);
    QVERIFY(o.view.isNull() || o.view->isClosed());
    QVERIFY(!Overlay::of(o.frame->view.get())->topDialog());
  }

  // On the narrow form the page and each strip of cards follow a mouse drag
  // (towards the unseen cards, in either direction); the card under the
  // drag does not take it for a click, and a plain click still opens it.
  void mobileStripsDragWithTheMouse_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    // page selects the outer vertical scroll; otherwise the books' horizontal strip is dragged.
    QTest::addColumn<bool>("page");  // the page itself, else the books' strip
    QTest::newRow("books' strip, right to left") << "fa" << "IR" << false;
    QTest::newRow("books' strip, left to right") << "en" << "US" << false;
    QTest::newRow("page, right to left") << "fa" << "IR" << true;
    QTest::newRow("page, left to right") << "en" << "US" << true;
  }
  void mobileStripsDragWithTheMouse() {
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(bool, page);
    Localization::instance().setLocale({language, country});
    QJsonArray docs, others;
    // Ten books and six of each other kind, so both the strip and the page have content out of
    // view.
    for (int i = 0; i < 10; ++i) docs.append(hit(QStringLiteral("%1-book").arg(30 + i), QStringLiteral("کتاب %1").arg(i)));
    for (int i = 0; i < 6; ++i) others.append(hit(QStringLiteral("%1-name").arg(60 + i), QStringLiteral("نام %1").arg(i)));
    serve(reply(docs, 10, others, 6));
    Open o = open(QStringLiteral("word"), 420);
    QTRY_VERIFY(!o.view->isLoading());
    QTRY_VERIFY(o.view->focusables().size() > 10);
    auto *strip = o.view->findChild<QScrollArea *>(QStringLiteral("searchStrip"));
    QVERIFY(strip);
    QScrollArea *outer = nullptr;
    // Walks up to the nearest enclosing QScrollArea, which is the page itself.
    for (QWidget *w = strip->parentWidget(); w && !outer; w = w->parentWidget()) outer = qobject_cast<QScrollArea *>(w);
    QVERIFY(outer);
    // Laid out: each strip whole inside its section.
    QTRY_VERIFY2(strip->parentWidget()->rect().contains(strip->geometry()),
                 qPrintable(QStringLiteral("strip %1 high at %2 in a section %3 high").arg(strip->height()).arg(strip->y()).arg(strip->parentWidget()->height())));
    QScrollArea *area = page ? outer : strip;
    const Qt::Orientation along = page ? Qt::Vertical : Qt::Horizontal;
    QScrollBar *bar = along == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    // At least 150 px of scroll room, more than the 120 px drag, so the drag cannot hit the end.
    QTRY_VERIFY(bar->maximum() >= 150);
    QCOMPARE(bar->value(), bar->minimum());

    // Pressed on a book card, dragged by 120 towards the cards not in view.
    QWidget *vp = area->viewport();
    // On the page, dragging up by 120 reveals lower content. A right-to-left strip keeps its
    // unseen cards on the left, so the drag goes right; a left-to-right strip drags left.
    const QPoint delta = page ? QPoint(0, -120) : QPoint(strip->isRightToLeft() ? 120 : -120, 0);
    auto *first = o.view->findChild<SearchTile *>(QStringLiteral("searchBookCard"));
    QVERIFY(first);
    const int cardMiddle = first->mapTo(vp, first->rect().center()).y();
    // Shifting the start by half the delta keeps the drag centred. On the page the press is at a
    // book card's middle height; on the strip it is at the viewport's middle.
    const QPoint from(vp->width() / 2 - delta.x() / 2, page ? cardMiddle : vp->height() / 2);
    SearchTile *card = nullptr;
    // Walks up from the widget under the press to its SearchTile, which must be a book card, so
    // the drag starts on a card.
    for (QWidget *w = vp->childAt(from); w && !card; w = w->parentWidget()) card = qobject_cast<SearchTile *>(w);
    QVERIFY(card && card->objectName() == QLatin1String("searchBookCard"));
    const QPoint cardBefore = card->mapTo(vp, QPoint(0, 0));
    pointer::drag(vp, from, delta);
    // The card moves by exactly the drag in viewport coordinates and the bar leaves its minimum;
    // the panel stays open and the route unchanged, so the drag was not taken for a click.
    QCOMPARE(card->mapTo(vp, QPoint(0, 0)) - cardBefore, delta);
    QVERIFY(bar->value() != bar->minimum());
    QVERIFY(!o.view->isClosed());
    QCOMPARE(o.frame->router->currentPath(), QStringLiteral("/dashboard"));

    // A plain click on the same card still opens its document.
    QTest::mouseClick(card, Qt::LeftButton);
    QTRY_COMPARE(o.frame->router->current()->pattern, QStringLiteral("/document/:id"));
  }

  // The shell's search field opens the panel with its text: a dialog on the
  // desktop, a sheet below 1100.
  void shellOpensThePanel_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("desktop") << 1280;
    QTest::newRow("mobile") << 420;
  }
  void shellOpensThePanel() {
    QFETCH(int, width);
    // Recording factories, but with a real MainViewScreen as the main view, so the shell's own
    // code opens the panel.
    ScreenFactories f = shelltest::recordingFactories();
    f.mainView = [] { return static_cast<QWidget *>(new MainViewScreen); };
    shelltest::Frame frame(f);
    frame.view->resize(width, 800);
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QPointer<MainViewScreen> shell = MainViewScreen::globalKey;
    QVERIFY(shell);
    shell->setSearchText(QStringLiteral("باغ"));
    // The shell's own threshold is 1100: above it the dialog opener is called, below it the sheet
    // opener; the overlay's top dialog must be a sheet only below 1100.
    if (width >= 1100)
      shell->searchModal_();
    else
      shell->modalBottomSheetMenu_();
    OverlayHandle *h = Overlay::of(frame.view.get())->topDialog();
    QVERIFY(h);
    QCOMPARE(h->isSheet(), width < 1100);
    auto *view = qobject_cast<SearchView *>(h->panel());
    QVERIFY(view);
    // The panel's initial text is the shell's search text.
    QCOMPARE(view->initialText, QStringLiteral("باغ"));
    QTRY_VERIFY(!view->isLoading());
    QVERIFY(view->total(Kind::Book) > 6);
    QCOMPARE(view->form(), width >= 1100 ? Responsive::Form::Desktop : Responsive::Form::Mobile);
    // Closes the panel before the local frame goes out of scope.
    h->close();
  }
};

// The class is passed to the registry macro; the .moc include below provides the meta-object code
// for the Q_OBJECT class defined in this .cpp.
LORVENDA_TEST(TestSearchView)
#include "test_search_view.moc"
