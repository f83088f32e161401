/*
 * Tests the reader's word look-ups from end to end: the dictionary sheet, the thesaurus sheet and
 * the online search. Each test runs against the local test store of a new text-reader fixture.
 * init points both look-up services at that store through environment variables, supplies the
 * store's dictionary token, and replaces the URL opener with one that records addresses in
 * `opened`, so a search or a tapped link never leaves the process. A message handler installed for
 * the whole case copies each console line into a list guarded by a mutex, so tests can check that
 * the token appears in no log line and no shown text. `shown` waits for a sheet to settle, then
 * reads its message or its cards' label texts.
 */
#include "common/drawn_text.h"
#include "common/test_registry.h"
#include "reader/text_reader_fixture.h"
#include "screens/book_viewers/reader_chrome/word_lookups.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMutex>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>

using textreader::Fixture;
using textreader::waitUntil;

namespace {

// Console lines of a test, to show that the token never reaches one.
QStringList &consoleLines() {
  // Built on first use and kept for the whole run; init clears it before each test, and every read
  // or write goes through consoleMutex.
  static QStringList lines;
  return lines;
}
QMutex consoleMutex;
QtMessageHandler previousHandler = nullptr;
// Records the text of every message, whatever its type, then passes the message on to the handler
// that was installed before, so the usual output still appears.
void recordLine(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  {
    const QMutexLocker lock(&consoleMutex);  // the database worker logs too
    consoleLines() << text;
  }
  // Skipped when there was no earlier handler to chain to; the line is then only recorded.
  if (previousHandler) previousHandler(type, context, text);
}

// Returns a copy taken under the lock, so the caller can walk through it while the database worker
// keeps logging.
QStringList console() {
  const QMutexLocker lock(&consoleMutex);
  return consoleLines();
}

// The value of one query key with every percent-escape undone, so it compares equal to the text as
// the user selected it.
QString decodedQuery(const QUrl &url, const QString &key) {
  return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

}  // namespace

class TestWordLookups : public QObject {
  Q_OBJECT

  std::unique_ptr<Fixture> f;
  // Each address the replaced opener was asked to open, in order; init clears it.
  QList<QUrl> opened;

  // Points both services at one server: the dictionary at base plus /dictionary, the thesaurus at
  // base plus /thesaurus. init calls it with the store's address, and the stopped-store case with
  // a local address where nothing answers.
  void pointAt(const QString &base) {
    qputenv("LORVENDA_DICTIONARY_URL", (base + QStringLiteral("/dictionary")).toUtf8());
    qputenv("LORVENDA_THESAURUS_URL", (base + QStringLiteral("/thesaurus")).toUtf8());
  }

  // The open look-up sheet's panel.
  QWidget *sheet() const { return f->topSheet(); }
  // What the sheet shows once it stopped waiting: its message, or its cards' lines.
  QStringList shown(int ms = 20000) const {
    // Empty when no sheet is open. Otherwise holds the message alone when the message is visible,
    // or else every label under the list's widget in findChildren order.
    QStringList out;
    // The wait ends once the sheet closes or shows its message or its list; while a reply is
    // awaited neither is visible. After a timeout the sheet is read anyway.
    waitUntil(
        [&] {
          QWidget *p = sheet();
          if (!p) return true;
          auto *message = p->findChild<QLabel *>(QStringLiteral("lookupMessage"));
          auto *list = p->findChild<QScrollArea *>(QStringLiteral("lookupList"));
          return (message && message->isVisible()) || (list && list->isVisible());
        },
        ms);
    QWidget *p = sheet();
    if (!p) return out;
    auto *message = p->findChild<QLabel *>(QStringLiteral("lookupMessage"));
    if (message && message->isVisible()) return {message->text()};
    auto *list = p->findChild<QScrollArea *>(QStringLiteral("lookupList"));
    if (!list || !list->widget()) return out;
    for (QLabel *l : list->widget()->findChildren<QLabel *>()) out << l->text();
    return out;
  }

private Q_SLOTS:
  // Installed once for the whole case, so lines logged in init, in the tests and in cleanup are
  // all captured.
  void initTestCase() { previousHandler = qInstallMessageHandler(recordLine); }
  void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

  void init() {
    f = std::make_unique<Fixture>();
    QVERIFY(f->env.ok());
    pointAt(f->env.store().baseUrl());
    // The token the store accepts; the "token" outcome later replaces it to provoke a 401.
    qputenv("LORVENDA_DICTIONARY_TOKEN", LocalStore::dictionaryToken().toUtf8());
    // Unset so that any test wanting an online search must set its own https address.
    qunsetenv("LORVENDA_WEB_SEARCH_URL");
    opened.clear();
    {
      const QMutexLocker lock(&consoleMutex);
      consoleLines().clear();
    }
    // Returning true reports the address as opened; searchOnline and taps on term cards both end
    // here instead of in a browser.
    word_lookups::setUrlOpener([this](const QUrl &url) {
      opened << url;
      return true;
    });
  }
  void cleanup() {
    // Reset before the fixture goes, so no later call can append to this test object's list.
    word_lookups::setUrlOpener({});
    f.reset();
    testenv::settleNetwork();
  }

  // Each text is one query value, whatever it holds; the other keys stay as they are.
  void queryValues_data() {
    // "selected" is the raw selection; "sent" is the value every request and the search must carry
    // after cleaning.
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("sent");
    QTest::newRow("plus") << "C++" << "C++";
    QTest::newRow("ampersand") << "a&b" << "a&b";
    QTest::newRow("hash") << "#1" << "#1";
    QTest::newRow("percent") << "100%" << "100%";
    // A drag usually takes the blank after the word along; exact look-ups
    // would find nothing with it.
    QTest::newRow("blanks around left out") << " کتاب\n" << "کتاب";
    QTest::newRow("blank inside kept") << "دو واژه" << "دو واژه";
    // U+FFFC is dropped, and the blank beside it is then trimmed as well.
    QTest::newRow("placeholder and blank left out") << QStringLiteral("کتاب\uFFFC ") << "کتاب";
    // The joiner inside the word is kept as it is.
    QTest::newRow("joiner") << "می‌خواهم" << "می‌خواهم";
    // The placeholder is removed from inside a word as well, joining its two halves.
    QTest::newRow("placeholder left out") << QStringLiteral("کت\uFFFCاب") << "کتاب";
    // The question mark and equals sign stay inside the q value instead of starting new query
    // items.
    QTest::newRow("question mark") << "why?x=1" << "why?x=1";
  }
  void queryValues() {
    QFETCH(QString, selected);
    QFETCH(QString, sent);
    // Gives searchOnline an https address to build on.
    qputenv("LORVENDA_WEB_SEARCH_URL", "https://search.example/search");

    // urlFor builds the address without sending it, so the query can be checked item by item.
    const ApiClient dictionary(word_lookups::dictionaryClientOptions());
    const QUrl d = dictionary.urlFor(word_lookups::dictionaryRequest(selected));
    QCOMPARE(d.path(), QStringLiteral("/dictionary/v3/search"));
    const QList<QPair<QString, QString>> items = QUrlQuery(d).queryItems(QUrl::FullyDecoded);
    // The count and order are fixed: token first, then q, then type=exact, then a filter whose
    // value is not checked.
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0).first, QStringLiteral("token"));
    QCOMPARE(items.at(1), qMakePair(QStringLiteral("q"), sent));
    QCOMPARE(items.at(2), qMakePair(QStringLiteral("type"), QStringLiteral("exact")));
    QCOMPARE(items.at(3).first, QStringLiteral("filter"));

    const ApiClient thesaurus(word_lookups::thesaurusClientOptions());
    const QUrl t = thesaurus.urlFor(word_lookups::thesaurusRequest(selected));
    QCOMPARE(t.path(), QStringLiteral("/thesaurus/v1/terms"));
    QCOMPARE(QUrlQuery(t).queryItems(QUrl::FullyDecoded),
             (QList<QPair<QString, QString>>{{"word", sent}, {"page", "1"}}));

    // The search address keeps its host and path and gains a single q item.
    QVERIFY(word_lookups::searchOnline(selected));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().host(), QStringLiteral("search.example"));
    QCOMPARE(opened.first().path(), QStringLiteral("/search"));
    QCOMPARE(QUrlQuery(opened.first()).queryItems(QUrl::FullyDecoded).size(), 1);
    QCOMPARE(decodedQuery(opened.first(), "q"), sent);

    // The store reads the same value back.
    word_lookups::showDictionaryBottomSheet(f->window(), selected);
    // shown waits for the reply, so the request has been recorded before it is counted.
    shown();
    const QList<StoreRequest> got = f->env.store().requestsTo("GET", "/dictionary/v3/search");
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().queryValue("q"), sent);
    QVERIFY(!got.first().hasHeader("authorization"));
    QCOMPARE(got.first().header("accept"), QByteArray("application/json"));
  }

  // In the Persian interface the sheet speaks Persian, whatever it shows:
  // entries, terms, no entry, a failure.
  void persianSheetHasNoLatinLetters_data() {
    QTest::addColumn<bool>("dictionary");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("fail");
    QTest::newRow("dictionary entry") << true << QStringLiteral("دانش") << false;
    QTest::newRow("terms") << false << QStringLiteral("کتاب") << false;
    QTest::newRow("no entry") << true << QStringLiteral("ناشناخته") << false;
    QTest::newRow("failure") << false << QStringLiteral("کتاب") << true;
  }
  void persianSheetHasNoLatinLetters() {
    QFETCH(bool, dictionary);
    QFETCH(QString, word);
    QFETCH(bool, fail);
    // Switched for this test only; the scope guard restores English even when a failed check
    // returns early.
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
    const auto english = qScopeGuard([] { Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")}); });
    // The failure row makes the thesaurus route answer 500, so the error message is checked in
    // Persian too.
    if (fail) f->env.store().failWith("GET", QStringLiteral("/thesaurus/v1/terms"), 500);
    if (dictionary)
      word_lookups::showDictionaryBottomSheet(f->window(), word);
    else
      word_lookups::showEstelahBottomSheet(f->window(), word);
    const QStringList lines = shown(25000);
    QVERIFY(!lines.isEmpty());
    // A short wait lets the sheet paint, so drawn::texts reports what was really drawn.
    QTest::qWait(50);
    const QStringList drawnTexts = drawn::texts(sheet());
    // The first three characters of the first line must appear in the drawn text, which shows the
    // content was drawn at all; on failure the drawn pieces are printed, joined by bars.
    QVERIFY2(drawnTexts.join(QString()).contains(lines.first().left(3)), qPrintable(drawnTexts.join(QLatin1Char('|'))));
    // An empty list means no drawn string holds a Latin letter.
    QCOMPARE(drawn::withLatinLetters(sheet()), QStringList());
  }

  // A blank selection asks nothing; a web search needs an https address.
  void blankAndUnsafeSearch() {
    // Only blanks and the placeholder: nothing is left after cleaning, so the sheet shows its
    // no-data message and no request reaches the store.
    word_lookups::showDictionaryBottomSheet(f->window(), QStringLiteral(" \uFFFC "));
    QCOMPARE(shown(), QStringList{"No data available"});
    QCOMPARE(f->env.store().count("GET", "/dictionary/v3/search"), 0);
    QVERIFY(!word_lookups::searchOnline(QStringLiteral("  ")));

    // A plain http address, a non-web scheme and an address with user credentials are each
    // refused, and none of them reaches the opener.
    for (const char *base : {"http://search.example/search", "javascript:alert(1)", "https://u:p@search.example/s"}) {
      qputenv("LORVENDA_WEB_SEARCH_URL", base);
      QVERIFY2(!word_lookups::searchOnline(QStringLiteral("word")), base);
    }
    QVERIFY(opened.isEmpty());
  }

  // What each sheet shows for each kind of reply; the token shows nowhere.
  void outcomes_data() {
    QTest::addColumn<bool>("dictionary");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("expected");
    // Labels that the list puts in front of a card's title and field lines in the English
    // interface.
    const QString title = QStringLiteral("Title: ");
    const QString domain = QStringLiteral("Field: ");
    // Two entries of three lines each; the second entry's text comes back exactly as stored, tags
    // included.
    QTest::newRow("dictionary entries")
        << true << "کتاب" << ""
        << QStringList{title + "کتاب", domain + "فرهنگ فارسی",
                       "نوشته‌ای چاپ‌شده یا دست‌نویس که صفحه‌های آن به هم دوخته شده است.", title + "کتاب",
                       domain + "فرهنگ عربی", "<b>نوشتن</b>؛ نامه <img src=\"file:///etc/passwd\">"};
    // Same reply as the row above, because the trailing blank is trimmed before the request.
    QTest::newRow("dictionary entries, the blank after the word selected too")
        << true << "کتاب " << ""
        << QStringList{title + "کتاب", domain + "فرهنگ فارسی",
                       "نوشته‌ای چاپ‌شده یا دست‌نویس که صفحه‌های آن به هم دوخته شده است.", title + "کتاب",
                       domain + "فرهنگ عربی", "<b>نوشتن</b>؛ نامه <img src=\"file:///etc/passwd\">"};
    QTest::newRow("dictionary unknown word") << true << "ناشناخته" << "" << QStringList{"No data available"};
    // The failure column chooses a store setup in outcomes; an empty value leaves the store's own
    // answer.
    QTest::newRow("dictionary data a list")
        << true << "x" << "datalist" << QStringList{"Error: The service's reply could not be read."};
    QTest::newRow("dictionary results a text")
        << true << "x" << "resultstext" << QStringList{"Error: The service's reply could not be read."};
    // Results that are not objects are skipped and a title that is not a string shows as empty,
    // leaving one card of three lines.
    QTest::newRow("dictionary odd entries")
        << true << "x" << "oddentries" << QStringList{title + "", domain + "s", "t"};
    QTest::newRow("dictionary not json")
        << true << "x" << "malformed" << QStringList{"Error: The service's reply could not be read."};
    // The store refuses the replaced token with 401; the message names only the status.
    QTest::newRow("dictionary wrong token")
        << true << "x" << "token" << QStringList{"Error: The service answered with status 401."};
    QTest::newRow("dictionary dropped")
        << true << "x" << "drop" << QStringList{"Error: No connection to the service."};
    // A held request gets no answer, so the sheet ends with its timeout message; shown(25000)
    // allows time for that.
    QTest::newRow("dictionary held") << true << "x" << "hold"
                                     << QStringList{"Error: The service did not answer in time."};
    QTest::newRow("dictionary store stopped")
        << true << "x" << "stopped" << QStringList{"Error: No connection to the service."};
    QTest::newRow("terms with and without description")
        << false << "book" << "" << QStringList{title + "book", domain + "library science", "Bound pages."};
    QTest::newRow("terms unknown word") << false << "ناشناخته" << "" << QStringList{"No data available"};
    // Gives the thesaurus an object as its data.
    QTest::newRow("terms data an object")
        << false << "x" << "datalist" << QStringList{"Error: The service's reply could not be read."};
    QTest::newRow("terms status") << false << "x" << "500" << QStringList{"Error: The service answered with status 500."};
  }
  void outcomes() {
    QFETCH(bool, dictionary);
    QFETCH(QString, word);
    QFETCH(QString, failure);
    QFETCH(QStringList, expected);
    LocalStore &store = f->env.store();
    const QString path = dictionary ? QStringLiteral("/dictionary/v3/search") : QStringLiteral("/thesaurus/v1/terms");
    // Each setup changes only the route for this sheet's path.
    if (failure == "datalist") {
      store.route("GET", path, [dictionary](const StoreRequest &) {
        // The dictionary gets a list as its data and the thesaurus an object; neither sheet can
        // read that shape.
        return dictionary ? StoreReply::data(QJsonArray{1, 2}) : StoreReply::data(QJsonObject{{"a", 1}});
      });
    } else if (failure == "resultstext") {
      store.route("GET", path, [](const StoreRequest &) { return StoreReply::data(QJsonObject{{"results", "x"}}); });
    } else if (failure == "oddentries") {
      store.route("GET", path, [](const StoreRequest &) {
        return StoreReply::data(
            QJsonObject{{"results", QJsonArray{1, "x", QJsonObject{{"title", 5}, {"source", "s"}, {"text", "t"}}}}});
      });
    } else if (failure == "malformed") {
      store.sendMalformed("GET", path);
    } else if (failure == "token") {
      // Only the token that is sent changes; the store still expects its own, so it refuses the
      // request.
      qputenv("LORVENDA_DICTIONARY_TOKEN", "not-the-token");
    } else if (failure == "drop") {
      store.drop("GET", path);
    } else if (failure == "hold") {
      store.hold("GET", path);
    } else if (failure == "stopped") {
      pointAt(QStringLiteral("http://127.0.0.1:1"));
    } else if (failure == "500") {
      store.failWith("GET", path, 500);
    }
    if (dictionary)
      word_lookups::showDictionaryBottomSheet(f->window(), word);
    else
      word_lookups::showEstelahBottomSheet(f->window(), word);
    const QStringList got = shown(25000);
    QCOMPARE(got, expected);
    // Each line reads in its own direction inside the right-to-left reader:
    // "Title: کتاب" with the English label first, a Persian text from the right.
    if (auto *list = sheet() ? sheet()->findChild<QScrollArea *>(QStringLiteral("lookupList")) : nullptr;
        list && list->isVisible() && list->widget()) {
      for (QLabel *l : list->widget()->findChildren<QLabel *>()) {
        const QString text = l->text();
        // Label lines must run left to right, and lines that begin in Arabic script right to left;
        // any other line is not checked.
        if (text.startsWith(QStringLiteral("Title: ")) || text.startsWith(QStringLiteral("Field: ")))
          QCOMPARE(l->layoutDirection(), Qt::LeftToRight);
        else if (!text.isEmpty() && text.front().script() == QChar::Script_Arabic)
          QCOMPARE(l->layoutDirection(), Qt::RightToLeft);
      }
    }
    // Read now, so it is the token this row actually sent; it may appear neither in the console
    // nor in any shown line.
    const QString token = QString::fromUtf8(qgetenv("LORVENDA_DICTIONARY_TOKEN"));
    for (const QString &line : console() + got) QVERIFY2(!line.contains(token), qPrintable(line));
    // Releases the held request so it does not stay open into cleanup.
    if (failure == "hold") store.releaseHeld();
  }

  // A word longer than the sheet (an address, say) wraps inside its own
  // card: the list keeps the sheet's width and the other cards stay in view.
  void longWordWrapsInItsCard() {
    // Grows an address to at least 400 characters by repeating one escaped chunk, so it is far
    // wider than the sheet and has no blank to break at.
    QString address = QStringLiteral("https://dictionary.example.org/entries/");
    while (address.size() < 400) address += QStringLiteral("%D9%83%D8%AA%D8%A7%D8%A8");
    // Answers three entries, with the long address as the text of the middle one.
    f->env.store().route("GET", QStringLiteral("/dictionary/v3/search"), [address](const StoreRequest &) {
      QJsonArray results;
      for (const QString &text : {QStringLiteral("نخست"), address, QStringLiteral("سوم")})
        results << QJsonObject{{"title", "کتاب"}, {"source", "فرهنگ"}, {"text", text}};
      return StoreReply::data(QJsonObject{{"results", results}});
    });
    word_lookups::showDictionaryBottomSheet(f->window(), QStringLiteral("کتاب"));
    const QStringList got = shown();
    // Three cards of three lines each.
    QCOMPARE(got.size(), 9);
    auto *list = sheet()->findChild<QScrollArea *>(QStringLiteral("lookupList"));
    QVERIFY(list && list->widget());
    // QTRY_ because the layout may settle after the reply is shown; the list's widget must fit
    // inside its viewport.
    QTRY_VERIFY(list->widget()->width() <= list->viewport()->width());
    // A maximum of zero means the list cannot scroll sideways.
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    for (QLabel *l : list->widget()->findChildren<QLabel *>()) {
      // Each label's rectangle, mapped into viewport coordinates, must lie within the viewport's
      // width.
      const QRect at(l->mapTo(list->viewport(), QPoint(0, 0)), l->size());
      QVERIFY2(at.left() >= 0 && at.right() <= list->viewport()->width(), qPrintable(l->text().left(40)));
    }
    // What the card shows is the entry's own text, however it is broken.
    QString drawn = got.at(5);
    // Index 5 is the second card's text; any zero-width spaces, which may be added as break
    // points, are removed before comparing.
    drawn.remove(QChar(0x200B));
    QCOMPARE(drawn, address);
  }

  // A term shows its description only when it has one; a tap opens only a
  // plain web address.
  void termLinks_data() {
    // "lines" is the label count expected in the matching card; "opens" is the address a tap must
    // hand to the opener, empty when nothing may be opened.
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("opens");
    // Only this term has a description, so its card has three labels and every other card two.
    QTest::newRow("https") << "کتاب" << 3 << "https://terms.example.org/t/1";
    // A plain http link is opened too; only the rows with an empty "opens" are refused.
    QTest::newRow("http") << "کتابخانه" << 2 << "http://terms.example.org/t/2";
    QTest::newRow("file, null description") << "کتاب‌شناسی" << 2 << "";
    QTest::newRow("javascript") << "فهرست" << 2 << "";
    QTest::newRow("custom scheme") << "نمایه" << 2 << "";
    QTest::newRow("relative") << "واژه‌نامه" << 2 << "";
    QTest::newRow("credentials") << "سرشناسه" << 2 << "";
    QTest::newRow("no link") << "رده" << 2 << "";
  }
  void termLinks() {
    QFETCH(QString, title);
    QFETCH(int, lines);
    QFETCH(QString, opens);
    word_lookups::showEstelahBottomSheet(f->window(), QStringLiteral("کتاب"));
    // The store's reply for this word holds eight terms: one with a description (3 labels) and
    // seven without (2 each), 17 labels in all.
    QCOMPARE(shown().size(), 3 + 7 * 2);  // one term has a description
    QWidget *body = sheet()->findChild<QScrollArea *>(QStringLiteral("lookupList"))->widget();
    QWidget *hit = nullptr;
    // A card matches when its first label ends in a colon, a blank and the row's title; its label
    // count is checked there.
    for (QWidget *c : body->findChildren<QWidget *>(QStringLiteral("termCard"))) {
      const QList<QLabel *> labels = c->findChildren<QLabel *>();
      if (labels.first()->text().endsWith(QStringLiteral(": ") + title)) {
        hit = c;
        QCOMPARE(labels.size(), lines);
      }
    }
    QVERIFY(hit);
    // A click anywhere on the card counts as a tap.
    QTest::mouseClick(hit, Qt::LeftButton);
    QCOMPARE(opened.size(), opens.isEmpty() ? 0 : 1);
    if (!opens.isEmpty()) QCOMPARE(opened.first(), QUrl(opens));
    else QCOMPARE(console().filter(QStringLiteral("Could not launch ")).size(), 1);
    QVERIFY(sheet());  // the sheet stays open
  }

  // A newer opening replaces the sheet; the earlier reply changes nothing.
  void lateReplyAfterNewerOpening() {
    LocalStore &store = f->env.store();
    // The first dictionary request is held back 600 ms, so the first opening's reply comes after
    // the second's.
    store.delay("GET", "/dictionary/v3/search", 600, 1);
    word_lookups::showDictionaryBottomSheet(f->window(), QStringLiteral("کتاب"));
    // QPointer keeps the comparison valid even if the first sheet has already been deleted.
    QPointer<QWidget> first = sheet();
    word_lookups::showDictionaryBottomSheet(f->window(), QStringLiteral("دانش"));
    QVERIFY(sheet() != first.data());
    // Exactly one dialog: the second opening replaced the first instead of stacking on it.
    QCOMPARE(f->overlay()->openDialogs().size(), 1);
    QCOMPARE(shown(), (QStringList{"Title: دانش", "Field: فرهنگ فارسی", "آگاهی، دانستن."}));
    // Both requests reached the store; the wait that follows outlasts the 600 ms delay, so the
    // late reply has arrived by the next check.
    QTRY_COMPARE(store.count("GET", "/dictionary/v3/search"), 2);
    QTest::qWait(800);
    QCOMPARE(shown(), (QStringList{"Title: دانش", "Field: فرهنگ فارسی", "آگاهی، دانستن."}));
    // Dismissed before its reply: nothing is left on screen.
    store.delay("GET", "/dictionary/v3/search", 300, 1);
    word_lookups::showEstelahBottomSheet(f->window(), QStringLiteral("book"));
    // Closed while its reply is still delayed; after 500 ms, past the 300 ms delay, no dialog may
    // have come back.
    f->closeSheets();
    QTest::qWait(500);
    QVERIFY(!f->overlay()->topDialog());
  }

  // Both readers hand the look-ups to their toolbars; a sheet goes with its reader.
  void fromTheTextReader() {
    qputenv("LORVENDA_WEB_SEARCH_URL", "https://search.example/search");
    // A book of pages 1 and 2 with no books row.
    f->addBook({1, 2});
    f->open();
    CustomTextSelectionControls *toolbar = f->screen->viewer()->selectionToolbar();
    QVERIFY(toolbar);
    // The toolbar's search hook goes through the same opener and keeps the blank inside the q
    // value.
    toolbar->inputs().onSearchOnline(QStringLiteral("two words"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(decodedQuery(opened.first(), "q"), QStringLiteral("two words"));
    toolbar->inputs().onThesaurus(QStringLiteral("book"));
    QCOMPARE(shown().first(), QStringLiteral("Title: book"));
    f->closeSheets();
    // Delays the dictionary reply so the sheet is still waiting when its reader is deleted.
    f->env.store().delay("GET", "/dictionary/v3/search", 500, 1);
    toolbar->inputs().onDictionary(QStringLiteral("book"));
    QVERIFY(sheet());
    // Deleting the screen must close its sheet, and the late reply, 700 ms later, must not bring
    // one back.
    delete f->screen;
    QTRY_VERIFY(!f->overlay()->topDialog());
    QTest::qWait(700);
    QVERIFY(!f->overlay()->topDialog());
  }
};

LORVENDA_TEST(TestWordLookups)
#include "test_word_lookups.moc"
