// The document page's holder: the page fetch and the readers' fetch by
// status and token, and the comment form with what it sends.
#include "commerce/commerce_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/localization.h"
#include "screens/book_details/comments_widget.h"
#include "screens/book_details/cubit/document_detail_cubit.h"
#include "widgets/star_rating.h"

#include <QCoro/QCoroTask>
#include <QLayout>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

namespace {
// Route pattern with an :id placeholder, so scripted answers and request lookups below apply to
// the page fetch whatever id it asks for.
const QString kDocument = QStringLiteral("/v1/web/documents/:id");
// A web id mixing digits, non-ASCII letters and dashes, so the test can see it leave as one path
// segment and come back unchanged.
const QString kWebId = QStringLiteral("4001-باغ-های-روشن");
}  // namespace

// Each slot starts from the same signed-in store: init lets pending store work finish before
// resetting, then signs in and clears scripted answers and recorded requests, so no reply or count
// from one case reaches the next.
class TestDocumentDetail final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;
  LocalStore &store() { return env_->store(); }

private Q_SLOTS:
  // The environment is built once for the class and destroyed in cleanupTestCase; a failed QVERIFY
  // here stops every test function from running.
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
  }
  void init() {
    commercetest::settle(store());
    env_->reset();
    env_->signIn();
    store().clearScripts();
    store().clearRequests();
  }
  void cleanupTestCase() { env_.reset(); }

  // Status 0 keeps the store's own answer. 201 is scripted with a document object and counts as
  // success; 200 whose data is an empty array counts as an error, like 204 and 404 without a body.
  void pageFetchByStatusAndToken_data() {
    QTest::addColumn<int>("status");  // 0: the store's own answer
    QTest::addColumn<bool>("token");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("200 signed in") << 0 << true << "success";
    QTest::newRow("200 without a token") << 0 << false << "success";
    QTest::newRow("201") << 201 << true << "success";
    QTest::newRow("204") << 204 << true << "error";
    QTest::newRow("404") << 404 << true << "error";
    QTest::newRow("200 without a document") << 200 << true << "error";
  }
  // Exactly two states are expected per fetch: loading (variant index 1), then success (2) or
  // error (3), whatever the answer.
  void pageFetchByStatusAndToken() {
    QFETCH(int, status);
    QFETCH(bool, token);
    QFETCH(QString, outcome);
    // The first argument decides whether a token is stored; without one the header still goes out,
    // carrying "Bearer null".
    env_->setPrefs(token, true);
    if (status == 201) store().failWith("GET", kDocument, 201, R"({"data":{"id":"4001","title":"t"}})");
    else if (status == 200) store().failWith("GET", kDocument, 200, R"({"data":[]})");
    else if (status) store().failWith("GET", kDocument, status);
    DocumentDetailCubit cubit;
    QList<int> kinds;
    // Records only the variant index of each emitted state, so the order of states can be
    // compared.
    cubit.listen([&kinds](const DocumentDetailState &s) { kinds << int(s.index()); });
    QCoro::waitFor(cubit.getData(kWebId));
    // QTRY_COMPARE lets the emissions arrive after waitFor has returned.
    QTRY_COMPARE(kinds.size(), 2);
    QCOMPARE(kinds.first(), 1);
    QCOMPARE(kinds.last(), outcome == QLatin1String("success") ? 2 : 3);
    // One request per getData call, including on errors.
    const auto sent = store().requestsTo("GET", kDocument);
    QCOMPARE(sent.size(), 1);
    // The web id travels as one encoded segment and comes back unchanged.
    QCOMPARE(sent.first().segments.last(), kWebId);
    QCOMPARE(sent.first().header("authorization"),
             token ? QByteArray("Bearer ") + LocalStore::demoToken().toUtf8() : QByteArray("Bearer null"));
    // Only checked on success; both the scripted 201 body and the store's own answer carry id
    // 4001.
    if (const auto *ok = std::get_if<DocumentDetailSuccessState>(&cubit.state()))
      QCOMPARE(ok->data.value(QStringLiteral("id")).toString(), QStringLiteral("4001"));
  }

  // The store's answer for 4001 marks it bought for the signed-in user. After setPrefs(false,
  // true) removes the token, a second fetch on the same cubit reports is_bought false.
  void boughtOnlyForTheSignedInOwner() {
    DocumentDetailCubit cubit;
    QCoro::waitFor(cubit.getData(QStringLiteral("4001")));
    QTRY_VERIFY(std::holds_alternative<DocumentDetailSuccessState>(cubit.state()));
    QVERIFY(std::get<DocumentDetailSuccessState>(cubit.state()).data.value(QStringLiteral("is_bought")).toBool());
    env_->setPrefs(false, true);
    QCoro::waitFor(cubit.getData(QStringLiteral("4001")));
    QTRY_VERIFY(std::holds_alternative<DocumentDetailSuccessState>(cubit.state()));
    QVERIFY(!std::get<DocumentDetailSuccessState>(cubit.state()).data.value(QStringLiteral("is_bought")).toBool());
  }

  // The readers' fetch never sends the token and emits nothing.
  void readersFetch_data() {
    // body true means a JSON object comes back. Each failure (204, 404, a dropped connection)
    // instead yields an empty JSON array.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("body");
    QTest::newRow("200") << 0 << true;
    QTest::newRow("201") << 201 << true;
    QTest::newRow("204") << 204 << false;
    QTest::newRow("404") << 404 << false;
    QTest::newRow("dropped") << -1 << false;
  }
  void readersFetch() {
    QFETCH(int, status);
    QFETCH(bool, body);
    // -1 stands for a request the store drops without answering.
    if (status == 201) store().failWith("GET", kDocument, 201, R"({"data":{"id":"4001"}})");
    else if (status == -1) store().drop("GET", kDocument);
    else if (status) store().failWith("GET", kDocument, status);
    DocumentDetailCubit cubit;
    int emitted = 0;
    cubit.listen([&emitted](const DocumentDetailState &) { ++emitted; });
    const QJsonValue reply = QCoro::waitFor(cubit.getDocDataFuture(QStringLiteral("4001")));
    QCOMPARE(reply.isObject(), body);
    if (body) QCOMPARE(reply.toObject().value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("4001"));
    else QCOMPARE(reply, QJsonValue(QJsonArray()));
    // On its own this loop would also pass with no requests, so the next line checks that at least
    // one went out.
    for (const StoreRequest &r : store().requestsTo("GET", kDocument)) QVERIFY(!r.hasHeader("authorization"));
    QVERIFY(!store().requestsTo("GET", kDocument).isEmpty());
    // A short wait, so any queued emission would already be counted.
    QTest::qWait(20);
    QCOMPARE(emitted, 0);
  }

  // The form sends "comment", "id", "table", "rate" in this order; two
  // characters or fewer send nothing.
  void commentForm_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("star");  // 0: untouched
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("sent");
    // Untouched stars rate 3.0, so the form starts at three. Three blanks count as three
    // characters, because the length is taken from the text as typed, without trimming.
    QTest::newRow("untouched stars") << "خوب بود" << 0 << "3.0" << true;
    QTest::newRow("fourth star") << "عالی" << 4 << "4.0" << true;
    QTest::newRow("first star") << "نه چندان" << 1 << "1.0" << true;
    QTest::newRow("three characters") << "abc" << 0 << "3.0" << true;
    QTest::newRow("three blanks, as typed") << "   " << 5 << "5.0" << true;
    QTest::newRow("two characters") << "ab" << 0 << "" << false;
    QTest::newRow("empty") << "" << 0 << "" << false;
  }
  void commentForm() {
    QFETCH(QString, text);
    QFETCH(int, star);
    QFETCH(QString, rate);
    QFETCH(bool, sent);
    commercetest::Window w(1000, 400);
    // The id keeps its leading "00" so the test can see the form send it as given, not stripped
    // the way the page id is.
    const QJsonObject doc{{"id", "004001"}, {"title", "t"}};
    auto *form = new CommentsWidget(QJsonObject{{"data", QJsonArray()}}, doc, w.window.get());
    w.window->layout()->addWidget(form);
    // The stars must be laid out and shown before a click can land on a star's rectangle.
    QTRY_VERIFY(form->isVisible());
    if (star) {
      StarRating *stars = form->stars();
      // Clicking the centre of the star-th rectangle sets the rating to that number, e.g. the
      // fourth star gives 4.0.
      QTest::mouseClick(stars, Qt::LeftButton, {}, stars->starRect(star).center());
      QCOMPARE(form->rating(), double(star));
    }
    form->commentField()->setPlainText(text);
    // send() reports whether a request was started, which is false for two characters or fewer.
    QCOMPARE(form->send(), sent);
    if (!sent) {
      // Gives any stray request 200 ms to reach the store before asserting that none did and no
      // notice appeared.
      QTest::qWait(200);
      QCOMPARE(store().count("POST", QStringLiteral("/v1/comments")), 0);
      QVERIFY(w.noticeText().isEmpty());
      return;
    }
    // The post is asynchronous, so the count is polled.
    QTRY_COMPARE(store().count("POST", QStringLiteral("/v1/comments")), 1);
    const StoreRequest r = store().requestsTo("POST", QStringLiteral("/v1/comments")).first();
    // The body must parse as form fields, kept in their order, so the order of the four fields can
    // be checked.
    const auto fields = r.formFields();
    QVERIFY(fields.has_value());
    QCOMPARE(fields->size(), 4);
    QCOMPARE(fields->at(0), (QPair<QString, QByteArray>("comment", text.toUtf8())));
    QCOMPARE(fields->at(1), (QPair<QString, QByteArray>("id", "004001")));  // as the service sent it
    QCOMPARE(fields->at(2), (QPair<QString, QByteArray>("table", "document")));
    QCOMPARE(fields->at(3), (QPair<QString, QByteArray>("rate", rate.toUtf8())));
    QCOMPARE(r.bearerToken(), LocalStore::demoToken());
    // The notice, with the text and the stars left as they were.
    QTRY_COMPARE(w.lastNotice(), QString::fromUtf8(DocumentDetailCubit::commentSentText));
    QCOMPARE(form->commentField()->toPlainText(), text);
    // rateText formats the rating with one decimal, matching the "rate" field sent.
    QCOMPARE(CommentsWidget::rateText(form->rating()), rate);
  }

  // Tab leaves the comment for the send button; it types nothing into it.
  void commentTabMovesOn() {
    commercetest::Window w(1000, 400);
    auto *form = new CommentsWidget(QJsonObject{{"data", QJsonArray()}}, QJsonObject{{"id", "4001"}}, w.window.get());
    w.window->layout()->addWidget(form);
    // Focus and key clicks need an active window.
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    form->commentField()->setFocus();
    QTRY_VERIFY(form->commentField()->hasFocus());
    QTest::keyClicks(form->commentField(), QStringLiteral("Nice book"));
    QTest::keyClick(form->commentField(), Qt::Key_Tab);
    QCOMPARE(form->commentField()->toPlainText(), QStringLiteral("Nice book"));
    // Tab moves focus out of the text field rather than inserting a tab character.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("sendCommentButton"));
  }

  // A 422 from the comment endpoint makes sendComment return an empty JSON array and show no
  // notice at all, neither success nor error.
  void failedCommentLeavesNoTrace() {
    commercetest::Window w(1000, 400);
    store().failWith("POST", QStringLiteral("/v1/comments"), 422);
    DocumentDetailCubit cubit;
    const QJsonValue reply = QCoro::waitFor(cubit.sendComment(QStringLiteral("abc"), QStringLiteral("4001"),
                                                              QStringLiteral("3.0"), w.window.get()));
    QCOMPARE(reply, QJsonValue(QJsonArray()));
    // Gives a late notice 50 ms to appear before checking that none did.
    QTest::qWait(50);
    QVERIFY(w.noticeText().isEmpty());
  }
};

LORVENDA_TEST(TestDocumentDetail)
#include "test_document_detail.moc"
