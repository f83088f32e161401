// The document page from the keyboard alone: Tab reaches every control with
// a mark a reader can see, the contents and summary rows open by Enter or
// Space, and the cart button is pressed by either key once per press and
// keeps the keyboard when it turns into the other button.
#include "commerce/commerce_fixture.h"
#include "common/focus_marks.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "common/typing.h"
#include "core/localization.h"
#include "screens/book_details/document_details_screen.h"
#include "widgets/accordion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using commercetest::Window;
using commercetest::waitForState;

namespace {
const QString kCart = QStringLiteral("/v1/cart");

using focusmarks::focusName;
using focusmarks::ringShown;

// A key held down: its press, then the presses the keyboard repeats, each
// to where the keyboard is by then, then the release.
void holdKey(Qt::Key key, int repeats = 3) {
  const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
  QTest::keyPress(QApplication::focusWidget(), key);
  for (int i = 0; i < repeats; ++i) {
    QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier, text, true);
    QApplication::sendEvent(QApplication::focusWidget(), &again);
    QCoreApplication::processEvents();
  }
  QTest::keyRelease(QApplication::focusWidget(), key);
}
}  // namespace

class TestDocumentKeys final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;
  LocalStore &store() { return env_->store(); }

  // The page of `id` in a shown window whose field before the page has the
  // keyboard; null when the window could not be made active.
  struct Opened {
    Window window;
    std::unique_ptr<QLineEdit> field;
    DocumentDetailsScreen *page = nullptr;
  };
  bool open(Opened &o, const QString &id) {
    o.field = typing::focusedField(o.window.window.get());
    if (!o.field) return false;
    o.page = o.window.open(id);
    if (!waitForState(o.page, "success")) return false;
    commercetest::settle(store());  // the cart and favourite lists are in
    o.field->setFocus();
    return QTest::qWaitFor([&] { return o.field->hasFocus() && o.page->findChild<QAbstractButton *>(QStringLiteral("cartButton")); });
  }

private Q_SLOTS:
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
    store().setState(QStringLiteral("cart"), QJsonArray());
    store().setState(QStringLiteral("favorites"), QJsonArray());
  }
  void cleanupTestCase() { env_.reset(); }

  // Tab goes round the whole page: each stop looks clearly different while
  // it has the keyboard (the sample's light button and the texts too), the
  // tag row that only scrolls under the pointer is no stop, and after the
  // bookmark come the contents and summary rows.
  void everyStopShowsItsMark_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("width");
    QTest::newRow("Persian, wide") << "fa_IR" << 1280;
    QTest::newRow("English, wide") << "en_US" << 1280;
    QTest::newRow("Persian, tablet") << "fa_IR" << 900;
  }
  void everyStopShowsItsMark() {
    QFETCH(QString, locale);
    QFETCH(int, width);
    const testenv::InLocale inLocale(locale);
    Opened o;
    o.window.resize(width);
    QVERIFY(open(o, QStringLiteral("4002")));
    const QList<focusmarks::Stop> stops = focusmarks::walk(o.field.get(), o.page);
    const QStringList names = focusmarks::names(stops);
    const QStringList unmarked = focusmarks::unmarked(stops);
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QStringLiteral(", "))));
    QVERIFY2(!names.contains(QStringLiteral("sidewaysRow")), qPrintable(names.join(QStringLiteral(", "))));
    for (const char *control : {"tabStrip", "cartButton", "printedButton", "sampleButton", "shareButton"})
      QVERIFY2(names.contains(QLatin1String(control)), control);
    const qsizetype bookmark = names.indexOf(QStringLiteral("bookmarkButton"));
    QVERIFY(bookmark >= 0);
    QCOMPARE(names.mid(bookmark + 1), (QStringList{QStringLiteral("accordionHeader"), QStringLiteral("accordionHeader")}));
  }

  // The contents and summary rows: Tab reaches each with its ring, Enter or
  // Space opens it as a tap does (closing the other) and closes it again,
  // and the open row's text comes next.
  void contentsRowsByKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  void contentsRowsByKeyboard() {
    QFETCH(int, key);
    Opened o;
    QVERIFY(open(o, QStringLiteral("4002")));
    auto *rows = o.page->findChild<Accordion *>(QStringLiteral("contentsAccordion"));
    QVERIFY(rows);
    QWidget *contents = rows->header(0);
    QWidget *summary = rows->header(1);
    QVERIFY(typing::tabUntil([&] { return contents->hasFocus(); }, o.field.get()));
    QVERIFY(ringShown(contents));
    QTest::keyClick(contents, Qt::Key(key));
    QCOMPARE(rows->openIndex(), 0);
    QTest::keyClick(contents, Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("contentsHtml"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY2(summary->hasFocus(), qPrintable(focusName()));
    QVERIFY(ringShown(summary));
    QTest::keyClick(summary, Qt::Key(key));
    QCOMPARE(rows->openIndex(), 1);
    QTest::keyClick(summary, Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("summaryHtml"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(summary->hasFocus());
    QTest::keyClick(summary, Qt::Key(key));
    QCOMPARE(rows->openIndex(), -1);
  }

  // Enter presses the cart button as Space does, once however long the key
  // is held: one request. The button turns into the other one, and the
  // keyboard stays on it with its mark; Tab goes on to the printed edition.
  void cartButtonByKeyboard_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("key");
    QTest::newRow("Persian, Enter") << "fa_IR" << int(Qt::Key_Return);
    QTest::newRow("Persian, Space") << "fa_IR" << int(Qt::Key_Space);
    QTest::newRow("English, Enter") << "en_US" << int(Qt::Key_Return);
  }
  void cartButtonByKeyboard() {
    QFETCH(QString, locale);
    QFETCH(int, key);
    const testenv::InLocale inLocale(locale);
    Opened o;
    QVERIFY(open(o, QStringLiteral("4002")));
    QVERIFY(typing::tabUntil([] { return focusName() == QLatin1String("cartButton"); }, o.field.get()));
    QCOMPARE(qobject_cast<QAbstractButton *>(QApplication::focusWidget())->text(), loc::t("add_to_cart"));

    holdKey(Qt::Key(key));
    QTRY_COMPARE(commercetest::serverCart(store()), QStringList{QStringLiteral("4002")});
    QAbstractButton *button = nullptr;
    QTRY_VERIFY((button = qobject_cast<QAbstractButton *>(QApplication::focusWidget())) &&
                button->text() == loc::t("remove_from_cart"));
    commercetest::settle(store());
    QCOMPARE(store().count("POST", kCart), 1);
    QCOMPARE(focusName(), QStringLiteral("cartButton"));
    // The replies that came in meanwhile may have built the card anew: the
    // button is the one that has the keyboard now.
    QPointer<QAbstractButton> shown = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    QVERIFY(shown && shown->text() == loc::t("remove_from_cart"));
    QVERIFY(o.page->isAncestorOf(shown) && shown->isVisible());

    const QImage marked = focusmarks::seen(shown);
    QTest::keyClick(shown, Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("printedButton"));
    QVERIFY(shown);
    QVERIFY(focusmarks::changedPixels(marked, focusmarks::seen(shown)) >= 40);

    // And back: the same key takes the book out again, with one request more.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focusName(), QStringLiteral("cartButton"));
    holdKey(Qt::Key(key));
    QTRY_COMPARE(commercetest::serverCart(store()), QStringList());
    QTRY_VERIFY((button = qobject_cast<QAbstractButton *>(QApplication::focusWidget())) &&
                button->text() == loc::t("add_to_cart"));
    commercetest::settle(store());
    QCOMPARE(store().count("POST", kCart), 2);
    QCOMPARE(focusName(), QStringLiteral("cartButton"));
  }
};

LORVENDA_TEST(TestDocumentKeys)
#include "test_document_keys.moc"
