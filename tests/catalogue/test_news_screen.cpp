// The news page against the local test store: the newsletter box by width,
// what a subscription sends and shows, one subscription at a time, a page
// closed while its subscription is under way, and the posts' addresses.
#include "catalogue/community_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/news/news_screen.h"
#include "widgets/responsive.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using communitytest::Browser;
using communitytest::ConsoleLines;
using communitytest::settledState;

namespace {
// The subscription route: the cases below script, drop or hold replies on it, then read back the
// requests it received.
const QString kSubscribe = QStringLiteral("/v1/blogmail");
// The notice expected after a successful subscription, compared word for word with the overlay's
// text.
const QString kJoined = QStringLiteral("با موفقیت در بلاگ عضو شدید.");
// The notice expected after any failed subscription: a 422, a 500 or a dropped connection.
const QString kFailed = QStringLiteral("مشکل در عضویت!");

// Gives an empty string when the widget has no overlay or the overlay shows no notice, so
// comparing with an empty QString means "no notice on screen".
QString noticeText(QWidget *w) {
  Overlay *o = Overlay::of(w);
  return o && o->hasNotice() ? o->currentNoticeText() : QString();
}

// A news page at a width, its posts shown.
std::unique_ptr<NewsScreen> openNews(int width = 1280) {
  auto screen = std::make_unique<NewsScreen>();
  // Only the width changes between cases, and it is the width that picks the layout; the height
  // stays at 800.
  screen->resize(width, 800);
  screen->show();
  NewsScreen *s = screen.get();
  // Gives null unless the page's body settles on "success", so every caller must QVERIFY the
  // pointer before it touches any children.
  if (settledState([s] { return s->body(); }) != QLatin1String("success")) return nullptr;
  (void)QTest::qWaitFor([s] { return s->responsive() && s->responsive()->currentWidget(); }, 5000);
  // The page is returned even if the wait for the responsive widget timed out; a missing child
  // then fails the case that looks for it.
  return screen;
}
}  // namespace

// All cases share one environment, made once. init resets it, signs in and clears scripted replies
// and recorded requests, so the counts and store state a case reads come only from that case.
class TestNewsScreen final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    // If the local store cannot run, every case fails here instead of timing out later.
    QVERIFY(env_->ok());
  }
  void init() {
    env_->reset();
    env_->signIn();
    // Clears replies that earlier cases held, dropped or scripted to fail, so none of them reaches
    // the next case.
    env_->store().clearScripts();
    env_->store().clearRequests();
    // Starts the newsletter list empty, so the final state check in oneSubscriptionAtATime sees
    // only the address it sent.
    env_->store().setState(QStringLiteral("newsletter"), QJsonArray());
  }
  void cleanupTestCase() { env_.reset(); }

  // Rows on each side of the 650 boundary: at 649 there is no box, and at 650 and every wider
  // width there is one.
  void newsletterBoxByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("box");
    QTest::newRow("649") << 649 << false;
    QTest::newRow("650") << 650 << true;
    QTest::newRow("1099") << 1099 << true;
    QTest::newRow("1100") << 1100 << true;
  }
  void newsletterBoxByWidth() {
    QFETCH(int, width);
    QFETCH(bool, box);
    auto screen = openNews(width);
    QVERIFY(screen);
    // findChild finds a child whether or not it is visible, so this checks that the box exists in
    // the widget tree.
    QCOMPARE(bool(screen->findChild<QWidget *>(QStringLiteral("newsletterBox"))), box);
    // The store's fixture list gives three post cards at every width.
    QCOMPARE(screen->findChildren<QWidget *>(QStringLiteral("postCard")).size(), 3);
    if (box) {
      QLineEdit *field = screen->emailField();
      QVERIFY(field);
      // An e-mail keyboard, not a numeric one.
      QVERIFY(field->inputMethodHints() & Qt::ImhEmailCharactersOnly);
      QVERIFY(!(field->inputMethodHints() & Qt::ImhDigitsOnly));
    }
  }

  void emptyListShowsTheHeaderAlone() {
    // A 200 reply with an empty data array: the page still reaches "success" but has no posts.
    env_->store().failWith("GET", QStringLiteral("/v1/blogs"), 200, R"({"data":[]})");
    auto screen = openNews();
    QVERIFY(screen);
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("newsHeader")));
    QVERIFY(screen->findChildren<QWidget *>(QStringLiteral("postCard")).isEmpty());
    // The newsletter box stays even when there are no posts.
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("newsletterBox")));
  }

  void subscription_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status");      // -1: the store's own reply; 0: dropped
    QTest::addColumn<QString>("sent");    // the "email" sent; empty: nothing sent
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("field");   // the field's text afterwards
    // The invalid-address text is read through the localization, so the rows do not depend on its
    // wording.
    const QString invalid = loc::t("invalid_email");
    QTest::newRow("empty") << "" << -1 << "" << invalid << "";
    QTest::newRow("three characters") << "abc" << -1 << "" << invalid << "abc";
    QTest::newRow("no dot in the domain") << "a@b" << -1 << "" << invalid << "a@b";
    QTest::newRow("blank inside") << "a b@c.d" << -1 << "" << invalid << "a b@c.d";
    // An address that is well formed but too long; it must be refused before any request is sent.
    const QString tooLong = QString(290, QLatin1Char('a')) + QStringLiteral("@b.co.ir");
    QTest::newRow("300 characters") << tooLong << -1 << "" << invalid << tooLong;
    // Blanks at both ends are trimmed before sending. Status -1 keeps the store's own reply, which
    // these rows treat as success, so the field is cleared.
    QTest::newRow("trimmed, 201") << " a@b.co " << -1 << "a@b.co" << kJoined << "";
    QTest::newRow("200") << "a@b.co" << 200 << "a@b.co" << kJoined << "";
    QTest::newRow("422") << "a@b.co" << 422 << "a@b.co" << kFailed << "a@b.co";
    QTest::newRow("500") << "a@b.co" << 500 << "a@b.co" << kFailed << "a@b.co";
    QTest::newRow("dropped") << "a@b.co" << 0 << "a@b.co" << kFailed << "a@b.co";
  }
  void subscription() {
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QString, sent);
    QFETCH(QString, notice);
    QFETCH(QString, field);
    // A status of 0 drops the request and a positive status scripts that reply (a data object
    // below 300, a message otherwise); -1 scripts nothing.
    if (status == 0)
      env_->store().drop("POST", kSubscribe);
    else if (status > 0)
      env_->store().failWith("POST", kSubscribe, status, status < 300 ? QByteArray(R"({"data":{}})") : QByteArray(R"({"message":"no"})"));
    // Starts collecting log lines here, so the "blog " check further down sees only this case's
    // output.
    ConsoleLines console;
    auto screen = openNews();
    QVERIFY(screen);
    QLineEdit *edit = screen->emailField();
    QVERIFY(edit);
    edit->setText(typed);
    auto *button = screen->findChild<QPushButton *>(QStringLiteral("submitButton"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // Waits for the notice first, then for the submitting flag to clear, because the notice can
    // appear before the flag drops.
    QTRY_COMPARE(noticeText(screen.get()), notice);
    QTRY_VERIFY(!screen->isSubmitting());
    const QList<StoreRequest> requests = env_->store().requestsTo("POST", kSubscribe);
    // A row the validation refuses sends nothing. Every other row must send exactly {"email":
    // sent} with the demo account's bearer token.
    if (sent.isEmpty()) {
      QVERIFY(requests.isEmpty());
    } else {
      QVERIFY(!requests.isEmpty());
      const QJsonObject body = requests.first().json().value_or(QJsonValue()).toObject();
      QCOMPARE(body, QJsonObject({{QStringLiteral("email"), sent}}));
      QCOMPARE(requests.first().header("authorization"), "Bearer " + LocalStore::demoToken().toUtf8());
    }
    // The field is cleared only after success; a refused or failed address stays in the field.
    QCOMPARE(edit->text(), field);
    // A "blog " line is logged only for a dropped request or a status of 400 or more, never for a
    // validation refusal or a success.
    QCOMPARE(console.any(QStringLiteral("blog ")), status == 0 || status >= 400);
    // Once the request has ended, the button is shown again in place of the spinner.
    QVERIFY(button->isVisible());
  }

  // A double click, Enter and another click while the reply is held send
  // one request; the spinner stands in for the button meanwhile; an address
  // typed meanwhile stays in the field after success.
  void oneSubscriptionAtATime() {
    // The held reply stays pending until releaseHeld, so every input below arrives while the
    // request is in flight.
    env_->store().hold("POST", kSubscribe);
    auto screen = openNews();
    QVERIFY(screen);
    QLineEdit *edit = screen->emailField();
    edit->setText(QStringLiteral("reader@example.com"));
    auto *button = screen->findChild<QPushButton *>(QStringLiteral("submitButton"));
    QTest::mouseDClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_Return);
    // The first click sets the submitting flag before this function returns to the event loop.
    QVERIFY(screen->isSubmitting());
    // Waits up to 20 seconds for the one request to reach the store and be held there.
    QVERIFY(QTest::qWaitFor([&] { return env_->store().heldCount() == 1; }, 20000));
    // The keypad Enter key is tried as well as Return, this time after the request is already
    // held.
    QTest::keyClick(edit, Qt::Key_Enter);
    // Gives any second request time to arrive before the count is checked.
    QTest::qWait(100);
    QCOMPARE(env_->store().count("POST", kSubscribe), 1);
    QVERIFY(!button->isVisible());
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("submitSpinner"))->isVisible());
    // The field stays editable while the request is in flight, so a new address can be typed.
    QVERIFY(edit->isEnabled() && !edit->isReadOnly());
    edit->setText(QStringLiteral("other@example.com"));
    env_->store().releaseHeld();
    QTRY_COMPARE(noticeText(screen.get()), kJoined);
    QTRY_VERIFY(!screen->isSubmitting());
    // Success does not clear text typed after the request was sent.
    QCOMPARE(edit->text(), QStringLiteral("other@example.com"));
    QCOMPARE(env_->store().count("POST", kSubscribe), 1);
    // The store received only the address that was sent first, not the one typed later.
    QCOMPARE(env_->store().state(QStringLiteral("newsletter")).toArray(), QJsonArray{QStringLiteral("reader@example.com")});
  }

  void closedDuringSubscription() {
    env_->store().hold("POST", kSubscribe);
    // The screen is a child of this window, so the window's overlay is where a late notice would
    // appear.
    QWidget window;
    window.resize(1280, 800);
    auto *screen = new NewsScreen(&window);
    screen->resize(1280, 800);
    window.show();
    QCOMPARE(settledState([&] { return screen->body(); }), QStringLiteral("success"));
    QTRY_VERIFY(screen->emailField());
    screen->emailField()->setText(QStringLiteral("reader@example.com"));
    // Starts the subscription directly with the field's text, without going through the button.
    screen->onBlogSubmit(screen->emailText());
    QVERIFY(QTest::qWaitFor([&] { return env_->store().heldCount() == 1; }, 20000));
    // The page is deleted while its request is still held by the store.
    delete screen;
    env_->store().releaseHeld();
    QTest::qWait(300);
    // The reply arrives after the page has gone, and the window shows no notice for it.
    QCOMPARE(noticeText(&window), QString());
  }

  void postAddresses_data() {
    QTest::addColumn<QString>("webId");
    QTest::addColumn<QString>("address");  // empty: none
    // The whole web id is percent-encoded, slash included, so the Persian title and the "/" do not
    // split the path.
    QTest::newRow("persian and a slash") << QStringLiteral("21-معرفی-کتاب/های-تازه")
                                         << QStringLiteral("https://lorvenda.ir/blog/") +
                                                QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("21-معرفی-کتاب/های-تازه")));
    QTest::newRow("plain") << "22-reading-habits" << "https://lorvenda.ir/blog/22-reading-habits";
    // "?" and "#" become %3F and %23, so they cannot start a query or a fragment.
    QTest::newRow("query and fragment") << "a?b#c" << "https://lorvenda.ir/blog/a%3Fb%23c";
    // An empty id and ".." give no address.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("dot dot") << ".." << "";
  }
  void postAddresses() {
    QFETCH(QString, webId);
    QFETCH(QString, address);
    // While it lives, Browser records every URL the page opens.
    Browser browser;
    ConsoleLines console;
    QCOMPARE(NewsScreen::postAddress(webId).value_or(QString()), address);
    // openPost reports whether an address was opened; when there is none, it logs "Could not
    // launch" instead.
    QCOMPARE(NewsScreen::openPost(webId), !address.isEmpty());
    if (address.isEmpty()) {
      QVERIFY(browser.opened.isEmpty());
      QVERIFY(console.any(QStringLiteral("Could not launch")));
    } else {
      QCOMPARE(browser.opened.size(), 1);
      // The URL is compared fully encoded, so the percent-encoding must match exactly.
      QCOMPARE(browser.opened.first().toString(QUrl::FullyEncoded), address);
    }
  }

  // The card and its "read_more" open the same address.
  void postCardOpensThePost() {
    auto screen = openNews();
    QVERIFY(screen);
    Browser browser;
    QWidget *card = nullptr;
    for (QWidget *c : screen->findChildren<QWidget *>(QStringLiteral("postCard")))
      if (c->property("webId").toString().startsWith(QLatin1String("21-"))) card = c;
    QVERIFY(card);
    QTest::mouseClick(card->findChild<QWidget *>(QStringLiteral("readMore")), Qt::LeftButton);
    // The click lands at the card's horizontal centre, 20 px from its top, away from the "read
    // more" button.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20));
    QTRY_COMPARE(browser.opened.size(), 2);
    // Both clicks must open the same URL, and it must equal postAddress of the card's web id.
    QCOMPARE(browser.opened.at(0), browser.opened.at(1));
    QCOMPARE(browser.opened.at(0).toString(QUrl::FullyEncoded), *NewsScreen::postAddress(card->property("webId").toString()));
  }
};

LORVENDA_TEST(TestNewsScreen)
#include "test_news_screen.moc"
