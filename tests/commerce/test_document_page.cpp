// The document page against the local store: what the purchase card shows
// and builds, the layouts by width and what a resize sends again, the marks
// that follow lists arriving late, the cart and favourite actions, the tabs,
// the video and the texts, the related books and the catalogue links.
#include "commerce/commerce_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/api_client.h"
#include "core/app_scope.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/share.h"
#include "core/router.h"
#include "screens/book_details/cubit/related_books_cubit.h"
#include "screens/book_details/detail_card.h"
#include "screens/book_details/detail_tabs.h"
#include "screens/book_details/document_details_screen.h"
#include "screens/book_details/document_style.h"
#include "screens/book_details/purchase_card.h"
#include "screens/cart/cubit/add_to_cart_cubit.h"
#include "screens/dashboard/widgets/carousel_widget.h"
#include "services/account_watch.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/dynamic_image_generator.h"
#include "widgets/file_downloader.h"
#include "widgets/fitted_label.h"
#include "widgets/iframe_widget.h"
#include "widgets/inert_html_view.h"
#include "widgets/responsive.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLayout>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using commercetest::Window;
using commercetest::waitForState;

namespace {
// Route pattern with an :id placeholder, so the document fetch is matched whatever id or web id is
// asked for.
const QString kDocument = QStringLiteral("/v1/web/documents/:id");
// The related-books search path; counting GETs to it shows how many layouts asked for related
// books.
const QString kSearch = QStringLiteral("/v1/documents");

// A base document with id, web id, currency unit and file type 2. Keys in extra replace or add to
// these, e.g. docWith({{"file_type", 3}}) yields file type 3.
QJsonObject docWith(const QJsonObject &extra) {
  QJsonObject doc{{"id", "4002"}, {"web_id", "4002-x"}, {"unit", "تومان"}, {"file_type", 2}};
  for (auto it = extra.begin(); it != extra.end(); ++it) doc.insert(it.key(), it.value());
  return doc;
}

// findChildren can return buttons of that name that are hidden; only the first visible one counts,
// and null means none is on screen.
QAbstractButton *button(QWidget *root, const char *name) {
  for (auto *b : root->findChildren<QAbstractButton *>(QString::fromLatin1(name)))
    if (b->isVisible()) return b;
  return nullptr;
}

// Same lookup for the bookmark icon: only a visible one counts.
docpage::IconButton *bookmark(QWidget *root) {
  for (auto *b : root->findChildren<docpage::IconButton *>(QStringLiteral("bookmarkButton")))
    if (b->isVisible()) return b;
  return nullptr;
}

// The cart button's text; empty while the loading sign stands in its place.
QString cartText(QWidget *root) {
  QAbstractButton *b = button(root, "cartButton");
  return b ? b->text() : QString();
}

// The bookmark's icon; -1 while there is none on screen.
int bookmarkIcon(QWidget *root) {
  // The icon enum is turned into an int so -1 can stand for no bookmark on screen.
  docpage::IconButton *b = bookmark(root);
  return b ? int(b->icon()) : -1;
}
// Int forms of the two bookmark icons, for comparing with bookmarkIcon.
const int kOutlined = int(docpage::Icon::Bookmark);
const int kFilled = int(docpage::Icon::BookmarkFilled);

void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
}  // namespace

// Like the other suites, each case starts signed in with an empty cart and no favourites. The
// interface is English for the whole class unless a row switches it with testenv::InLocale, and
// Persian is set again at cleanup.
class TestDocumentPage final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;
  LocalStore &store() { return env_->store(); }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
    Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")});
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
  void cleanupTestCase() {
    // Puts the interface back to Persian after the class.
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
    env_.reset();
  }

  // The price follows "digital_price" alone; "cover_price" only strikes.
  void priceTexts_data() {
    QTest::addColumn<QJsonValue>("digital");  // undefined: missing
    QTest::addColumn<QJsonValue>("cover");
    QTest::addColumn<QString>("price");       // "free": the text of key "free"
    QTest::addColumn<QString>("struck");
    // Undefined marks a key to leave out of the document, not to set to null.
    const QJsonValue missing(QJsonValue::Undefined);
    // Numeric 0 is free, but the string "0" is an amount. A cover price is struck only when it is
    // a positive amount. A missing, negative or non-numeric digital price leaves the price text
    // empty and is never free. Amounts get thousands separators and the unit, e.g. 15000 gives
    // "15,000" followed by the unit.
    QTest::newRow("0, missing") << QJsonValue(0) << missing << "free" << "";
    QTest::newRow("\"0\" is an amount, not free") << QJsonValue("0") << QJsonValue(-1) << "0 تومان" << "";
    QTest::newRow("0, 20000") << QJsonValue(0) << QJsonValue(20000) << "free" << "20,000 تومان";
    QTest::newRow("15000, missing") << QJsonValue(15000) << missing << "15,000 تومان" << "";
    QTest::newRow("15000, 0 is not free") << QJsonValue(15000) << QJsonValue(0) << "15,000 تومان" << "";
    QTest::newRow("15000, \"0\"") << QJsonValue(15000) << QJsonValue("0") << "15,000 تومان" << "";
    QTest::newRow("15000, -1") << QJsonValue(15000) << QJsonValue(-1) << "15,000 تومان" << "";
    QTest::newRow("15000, \"-0.1\"") << QJsonValue(15000) << QJsonValue("-0.1") << "15,000 تومان" << "";
    QTest::newRow("15000, 20000") << QJsonValue(15000) << QJsonValue(20000) << "15,000 تومان" << "20,000 تومان";
    QTest::newRow("\"25000\", \"30000\"") << QJsonValue("25000") << QJsonValue("30000") << "25,000 تومان" << "30,000 تومان";
    QTest::newRow("missing price is never free") << missing << QJsonValue(20000) << "" << "20,000 تومان";
    QTest::newRow("-1 is never free") << QJsonValue(-1) << missing << "" << "";
    QTest::newRow("\"-0.1\"") << QJsonValue("-0.1") << QJsonValue(-1) << "" << "";
    QTest::newRow("not a number") << QJsonValue("abc") << QJsonValue(-1) << "" << "";
  }
  void priceTexts() {
    QFETCH(QJsonValue, digital);
    QFETCH(QJsonValue, cover);
    QFETCH(QString, price);
    QFETCH(QString, struck);
    QJsonObject doc = docWith({});
    if (!digital.isUndefined()) doc.insert("digital_price", digital);
    if (!cover.isUndefined()) doc.insert("cover_price", cover);
    // Checked on PurchaseInfo::of directly, without building a card.
    const PurchaseInfo info = PurchaseInfo::of(doc);
    QCOMPARE(info.priceText, price == QLatin1String("free") ? loc::t("free") : price);
    QCOMPARE(info.free, price == QLatin1String("free"));
    QCOMPARE(info.struckText, struck);
  }

  // The amount and its Persian unit read in the interface's direction, as
  // the cart's rows do: left alone the unit's letters would turn the line and
  // a left-to-right interface would read the unit first.
  void cardAmountsReadInTheInterfaceDirection_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("left to right") << "en_US";
    QTest::newRow("right to left") << "fa_IR";
  }
  void cardAmountsReadInTheInterfaceDirection() {
    QFETCH(QString, locale);
    const testenv::InLocale inLocale(locale);
    Window w(1280, 800);
    // The page is only a source of the state object the card needs; its id is never loaded and the
    // page is never shown.
    DocumentDetailsScreen page(QStringLiteral("unused"));
    auto *card = new PurchaseCard(page.state(), docWith({{"digital_price", 19000}, {"cover_price", 25000}}), false,
                                  w.window.get());
    w.window->layout()->addWidget(card);
    const bool rtl = locale == QLatin1String("fa_IR");
    for (const char *name : {"priceText", "struckPrice"}) {
      auto *l = card->findChild<QLabel *>(QLatin1String(name));
      QVERIFY2(l, name);
      QVERIFY2(l->text().contains(QStringLiteral("تومان")), qPrintable(l->text()));
      // isRightToLeft judges the label's own text, so the text itself has to carry the interface's
      // direction; the widget's layout direction does not count.
      QCOMPARE(l->text().isRightToLeft(), rtl);
    }
  }

  void fileTypeLabels_data() {
    QTest::addColumn<QJsonValue>("type");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("label");
    // Types 1 to 3 have labels, type 1 translated per interface locale; type 4 and a missing key
    // give an empty label.
    QTest::newRow("1") << QJsonValue(1) << "en_US" << "Text";
    QTest::newRow("1, Persian interface") << QJsonValue(1) << "fa_IR" << "متنی";
    QTest::newRow("2") << QJsonValue(2) << "en_US" << "PDF";
    QTest::newRow("3") << QJsonValue(3) << "en_US" << "ePUB";
    QTest::newRow("4") << QJsonValue(4) << "en_US" << "";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "en_US" << "";
  }
  void fileTypeLabels() {
    QFETCH(QJsonValue, type);
    QFETCH(QString, locale);
    QFETCH(QString, label);
    const testenv::InLocale inLocale(locale);
    QJsonObject doc = docWith({});
    // Drops docWith's default type 2, so the "missing" row really lacks the key.
    doc.remove("file_type");
    if (!type.isUndefined()) doc.insert("file_type", type);
    QCOMPARE(PurchaseInfo::of(doc).fileTypeLabel, label);
  }

  // One leading "00" goes; the read and sample buttons download under the
  // page id, the sample into a file of its own.
  void idsAndDownloads_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("pageId");
    // Only one leading "00" pair goes: "0000123" becomes "00123", a single leading 0 stays, and
    // "00" alone becomes empty.
    QTest::newRow("00123") << "00123" << "123";
    QTest::newRow("0000123 loses one 00") << "0000123" << "00123";
    QTest::newRow("0123 stays") << "0123" << "0123";
    QTest::newRow("123 stays") << "123" << "123";
    QTest::newRow("00 alone") << "00" << "";
  }
  void idsAndDownloads() {
    QFETCH(QString, id);
    QFETCH(QString, pageId);
    QCOMPARE(DocumentDetailsScreen::removeLeadingZeros(id), pageId);
    // bought and has_sample make the card build both the read and sample downloaders.
    const QJsonObject doc{{"id", id}, {"web_id", " 88 -کتاب"}, {"file_type", 3}, {"is_bought", true}, {"has_sample", true},
                          {"digital_price", 1000}};
    QCOMPARE(PurchaseInfo::of(doc).pageId, pageId);
    // The book key is the web id's part before the first dash, trimmed: " 88 -…" gives "88".
    QCOMPARE(DocumentDetailsScreen::bookKey(doc), QStringLiteral("88"));
    Window w(1280, 800);
    DocumentDetailsScreen page(QStringLiteral("unused"));
    auto *card = new PurchaseCard(page.state(), doc, false, w.window.get());
    w.window->layout()->addWidget(card);
    auto *read = card->findChild<DynamicFileDownloader *>(QStringLiteral("viewBookDownloader"));
    auto *sample = card->findChild<DynamicFileDownloader *>(QStringLiteral("sampleDownloader"));
    QVERIFY(read && sample);
    // Both downloads use the store's base URL and the stripped page id, not the raw id.
    const QString base = store().baseUrl() + QStringLiteral("/v2/documents/") + pageId;
    QCOMPARE(read->url(), base + QStringLiteral("/download"));
    QCOMPARE(sample->url(), base + QStringLiteral("/download/sample/zip"));
    QCOMPARE(read->fileName(), pageId + QStringLiteral(".zip"));
    QCOMPARE(read->trueName(), pageId + QStringLiteral(".zip"));
    // The sample's stored name differs from the full book's by the added suffix, so the two never
    // share a file.
    QCOMPARE(sample->trueName(), pageId + QStringLiteral(".zip000000"));
    // The downloader's id is the book key from the web id, not the page id.
    QCOMPARE(read->id(), QStringLiteral("88"));
    QCOMPARE(read->fileType(), 3);
    QVERIFY(!read->isSample() && sample->isSample());
  }

  void layoutByWidthWithoutRefetch_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("form");
    // Below 650 is mobile, 650 to 1099 tablet, 1100 and above desktop; the rows sit on either side
    // of both edges.
    QTest::newRow("649") << 649 << int(Responsive::Form::Mobile);
    QTest::newRow("650") << 650 << int(Responsive::Form::Tablet);
    QTest::newRow("1099") << 1099 << int(Responsive::Form::Tablet);
    QTest::newRow("1100") << 1100 << int(Responsive::Form::Desktop);
  }
  void layoutByWidthWithoutRefetch() {
    QFETCH(int, width);
    QFETCH(int, form);
    Window w(width, 800);
    DocumentDetailsScreen *page = w.open(QStringLiteral("4002-راهنمای-باغبانی-شهری"));
    QVERIFY(waitForState(page, "success"));
    QTRY_COMPARE(int(page->responsive()->form()), form);
    // The first layout asks for related books once.
    QTRY_COMPARE(store().count("GET", kSearch), 1);
    // Across the boundaries and back: the same holder and data, one fetch.
    const QPointer<QWidget> body = page->body();
    int forms = 1;
    // A mobile width jumps to 1100, any other to 600, then both go back to the start. E.g. 649
    // goes 649 → 1100 → 649, and 1099 goes 1099 → 600 → 1099. Each step changes the form, so forms
    // ends at 3.
    for (int next : {width < 650 ? 1100 : 600, width}) {
      w.resize(next);
      QTRY_COMPARE(int(page->responsive()->form()), int(Responsive::formForWidth(next)));
      ++forms;
    }
    QCOMPARE(page->body(), body.data());
    // Switching layouts reuses the fetched document: still one document GET.
    QCOMPARE(store().count("GET", kDocument), 1);
    // Each layout built asks for its related books once; a resize inside a
    // form and a redraw of the marks ask nothing.
    QTRY_COMPARE(store().count("GET", kSearch), forms);
    // One pixel that stays inside the form: 650 and 1100 sit on a lower edge and move up, e.g.
    // 1100 → 1101. The other widths move down, e.g. 649 → 648.
    w.resize(width + (width == 650 || width == 1100 ? 1 : -1));
    page->state()->redraw();
    QTest::qWait(150);
    QCOMPARE(store().count("GET", kSearch), forms);
  }

  void loadingErrorAndRetry() {
    // The first document fetch answers 500, and the retry is held so the loading state can be seen
    // before it completes.
    store().failWith("GET", kDocument, 500, {}, 1);
    store().hold("GET", kDocument, 1);  // the retry waits
    Window w;
    DocumentDetailsScreen *page = w.open(QStringLiteral("4002"));
    QVERIFY(waitForState(page, "error"));
    // The retry is the first button found in the error body.
    page->body()->findChild<QAbstractButton *>()->click();
    QVERIFY(waitForState(page, "loading"));
    // The held count shows the retry reached the store before it is released.
    QTRY_COMPARE(store().heldCount(), 1);
    store().releaseHeld();
    QVERIFY(waitForState(page, "success"));
    QCOMPARE(store().count("GET", kDocument), 2);
  }

  // The favourite and cart lists arrive after the document: the marks follow.
  void marksFollowLateLists() {
    store().setState(QStringLiteral("favorites"), QJsonArray{QStringLiteral("4002")});
    store().setState(QStringLiteral("cart"), QJsonArray{QStringLiteral("4002")});
    // Both lists are held, so the document arrives before either list.
    store().hold("GET", QStringLiteral("/v1/user/doc/favorite"));
    store().hold("GET", QStringLiteral("/v1/cart"));
    Window w;
    DocumentDetailsScreen *page = w.open(QStringLiteral("4002"));
    QVERIFY(waitForState(page, "success"));
    // While the lists are held the marks stay off, even though the store holds 4002 in both: the
    // marks come from the lists, not the document.
    QTRY_COMPARE(bookmarkIcon(page), kOutlined);
    QCOMPARE(cartText(page), loc::t("add_to_cart"));
    store().releaseHeld();
    // Later list loads must not be held again.
    store().clearScripts();
    QTRY_COMPARE(bookmarkIcon(page), kFilled);
    QTRY_COMPARE(cartText(page), loc::t("remove_from_cart"));
    QVERIFY(page->state()->isFavorite && page->state()->isInCart);
  }

  void cartButtonAddsThenRemoves() {
    Window w;
    // The route id keeps its leading "00".
    DocumentDetailsScreen *page = w.open(QStringLiteral("004002"));  // found by its id without "00"
    QVERIFY(waitForState(page, "success"));
    commercetest::settle(store());  // the lists' loads are in
    QTRY_COMPARE(cartText(page), loc::t("add_to_cart"));
    click(button(page, "cartButton"));
    QTRY_COMPARE(commercetest::serverCart(store()), QStringList{"4002"});
    QTRY_COMPARE(cartText(page), loc::t("remove_from_cart"));
    // The local cart copy follows the server's cart.
    QCOMPARE(commercetest::localCart(), QStringList{"4002"});
    QTRY_COMPARE(w.lastNotice(), loc::t("book_added_to_cart"));
    // The card may be rebuilt after the change, so the button is looked up again before the second
    // click.
    QTRY_VERIFY(button(page, "cartButton"));
    click(button(page, "cartButton"));
    QTRY_COMPARE(commercetest::serverCart(store()), QStringList());
    QTRY_COMPARE(cartText(page), loc::t("add_to_cart"));
    QCOMPARE(commercetest::localCart(), QStringList());
  }

  // A double-click on the cart button is one tap: the book goes in and stays.
  void cartButtonDoubleClickIsOneTap() {
    Window w;
    DocumentDetailsScreen *page = w.open(QStringLiteral("4002"));
    QVERIFY(waitForState(page, "success"));
    commercetest::settle(store());
    QTRY_COMPARE(cartText(page), loc::t("add_to_cart"));
    click(button(page, "cartButton"));
    QTRY_COMPARE(cartText(page), loc::t("remove_from_cart"));
    // The second press of a double-click lands on the button that now reads remove. The single
    // POST and the unchanged cart show it did nothing.
    commercetest::secondClickOfDouble(button(page, "cartButton"));
    commercetest::settle(store());
    QCOMPARE(store().count("POST", QStringLiteral("/v1/cart")), 1);
    QCOMPARE(commercetest::serverCart(store()), QStringList{"4002"});
  }

  // The read button shows whatever the cart holds, and gives way to the
  // loading sign while any cart operation of the application runs.
  void boughtShowsReadButtonAndSharedLoading() {
    // 4001 is already owned, so its card shows the read button while the cart holds it.
    store().setState(QStringLiteral("cart"), QJsonArray{QStringLiteral("4001")});
    Window w;
    DocumentDetailsScreen *page = w.open(QStringLiteral("4001"));
    QVERIFY(waitForState(page, "success"));
    QTRY_VERIFY(button(page, "viewBookButton"));
    QVERIFY(!button(page, "cartButton"));
    store().hold("POST", QStringLiteral("/v1/cart"));
    // The application-wide cart cubit is shared. Adding a different book (4002) still turns this
    // page's cart area into the loading sign until the held request is released.
    AddToCartCubit *cubit = AppScope::instance().get<AddToCartCubit>();
    auto running = cubit->addToCart(QStringLiteral("4002"), w.window.get());
    QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("cartLoading")) &&
                page->findChild<QWidget *>(QStringLiteral("cartLoading"))->isVisible());
    store().releaseHeld();
    QCoro::waitFor(running);
    QTRY_VERIFY(button(page, "viewBookButton"));
  }

  // A purchase settled elsewhere (the cart's payment, the bank's page): the
  // page still open below offers to read the book, not to remove it from
  // the cart.
  void purchaseElsewhereShowsTheBookOwned() {
    store().setState(QStringLiteral("cart"), QJsonArray{QStringLiteral("4002")});
    Window w;
    DocumentDetailsScreen *page = w.open(QStringLiteral("4002"));
    QVERIFY(waitForState(page, "success"));
    commercetest::settle(store());
    QTRY_COMPARE(cartText(page), loc::t("remove_from_cart"));
    // Marks 4002 bought and empties the cart on the store side alone; the page learns of it only
    // through AccountWatch.
    QJsonArray bought = store().state(QStringLiteral("bought")).toArray();
    bought.append(QStringLiteral("4002"));
    store().setState(QStringLiteral("bought"), bought);
    store().setState(QStringLiteral("cart"), QJsonArray());
    // Tells open pages the account changed, so this page reloads its marks and card.
    AccountWatch::instance().changed();
    QTRY_VERIFY(button(page, "viewBookButton"));
    QVERIFY(!button(page, "cartButton"));
    QVERIFY(!page->state()->isInCart);
  }

  void sampleButtonOnlyWithSample_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<bool>("sample");
    // In the store's data 4002 has a sample and 4003 has none; each is checked in both the desktop
    // and the mobile layout.
    QTest::newRow("with sample, desktop") << "4002" << false << true;
    QTest::newRow("without, desktop") << "4003" << false << false;
    QTest::newRow("with sample, mobile") << "4002" << true << true;
    QTest::newRow("without, mobile") << "4003" << true << false;
  }
  void sampleButtonOnlyWithSample() {
    QFETCH(QString, id);
    QFETCH(bool, mobile);
    QFETCH(bool, sample);
    // 420 pixels is a mobile width.
    Window w(mobile ? 420 : 1280, 800);
    DocumentDetailsScreen *page = w.open(id);
    QVERIFY(waitForState(page, "success"));
    // The printed edition button is waited for as the sign that the card is built.
    QTRY_VERIFY(button(page, "printedButton"));
    QCOMPARE(button(page, "sampleButton") != nullptr, sample);
    // The bookmark is shown whether or not there is a sample.
    QVERIFY(bookmark(page));
  }

  void bookmarkToggles() {
    Window w;
    DocumentDetailsScreen *page = w.open(QStringLiteral("4002"));
    QVERIFY(waitForState(page, "success"));
    commercetest::settle(store());  // the lists' loads are in
    QTRY_COMPARE(bookmarkIcon(page), kOutlined);
    click(bookmark(page));
    QTRY_COMPARE(bookmarkIcon(page), kFilled);
    // Each click changes the store's favourites list, not only the icon.
    QCOMPARE(store().state(QStringLiteral("favorites")).toArray(), QJsonArray{QStringLiteral("4002")});
    QTRY_VERIFY(bookmark(page));
    click(bookmark(page));
    QTRY_COMPARE(bookmarkIcon(page), kOutlined);
    QCOMPARE(store().state(QStringLiteral("favorites")).toArray(), QJsonArray());
    // From the keyboard: Space on the focused icon.
    QTRY_VERIFY(bookmark(page));
    // TabFocus means only the keyboard gives the icon focus; a click does not.
    QCOMPARE(bookmark(page)->focusPolicy(), Qt::TabFocus);
    page->window()->activateWindow();
    // setFocus only takes effect in an active window.
    QVERIFY(QTest::qWaitForWindowActive(page->window()));
    bookmark(page)->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(bookmark(page)->hasFocus());
    QTest::keyClick(bookmark(page), Qt::Key_Space);
    QTRY_COMPARE(bookmarkIcon(page), kFilled);
    QCOMPARE(store().state(QStringLiteral("favorites")).toArray(), QJsonArray{QStringLiteral("4002")});
    // The card drawn anew keeps the keyboard on the bookmark: Space again
    // takes it back.
    QTRY_VERIFY(bookmark(page) && bookmark(page)->hasFocus());
    // The focus widget is used because the card may have been rebuilt since the last lookup.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE(bookmarkIcon(page), kOutlined);
    QCOMPARE(store().state(QStringLiteral("favorites")).toArray(), QJsonArray());
  }

  // The share icon shows the document's card in the share panel, with the
  // title and the public link; a document without a producer is shared too.
  void shareIconReachesTheSharePanel_data() {
    QTest::addColumn<QString>("webId");
    QTest::addColumn<QString>("title");
    QTest::newRow("producer and publisher") << "4001-باغ-های-روشن" << "باغ‌های روشن";
    QTest::newRow("no producer") << "4002-راهنمای-باغبانی-شهری" << "راهنمای باغبانی شهری";
  }
  void shareIconReachesTheSharePanel() {
    QFETCH(QString, webId);
    QFETCH(QString, title);
    QTemporaryDir temp;
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    // TMPDIR points at a temporary directory for the test. The guard restores the earlier value,
    // or unsets it when it was empty, on every exit, including a failed QVERIFY's early return.
    qputenv("TMPDIR", temp.path().toUtf8());
    const auto restore = qScopeGuard([&tmpBefore] {
      if (tmpBefore.isEmpty()) qunsetenv("TMPDIR");
      else qputenv("TMPDIR", tmpBefore);
    });
    Window w(1280, 800);
    DocumentDetailsScreen *page = w.open(webId);
    QVERIFY(waitForState(page, "success"));
    docpage::IconButton *share = nullptr;
    QTRY_VERIFY((share = page->findChild<docpage::IconButton *>(QStringLiteral("shareButton"))) && share->isVisible());
    click(share);
    SharePanel *panel = nullptr;
    // Polls the overlay's top dialog, for up to ten seconds, until it holds a share panel.
    QTRY_VERIFY_WITH_TIMEOUT((panel = [&]() -> SharePanel * {
                               OverlayHandle *h = Overlay::of(w.window.get())->topDialog();
                               return h ? qobject_cast<SharePanel *>(h->panel()) : nullptr;
                             }()),
                             10000);
    QCOMPARE(panel->item().text, DynamicImageGenerator::shareText(title, webId));
    // The share text starts with the title and a blank line.
    QVERIFY(panel->item().text.startsWith(title + QStringLiteral("\n\n")));
    // The share image is 1080 by 1080.
    QCOMPARE(panel->item().image.size(), QSize(1080, 1080));
    panel->closePanel();
    // Closing the panel leaves no dialog on the overlay.
    QTRY_VERIFY(!Overlay::of(w.window.get())->topDialog());
  }

  void printedEditionAddress_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("opens");
    // Only http and https addresses with a host are returned; an edition name, other schemes, a
    // bare scheme and an empty value give an empty result.
    QTest::newRow("https") << "https://print.example.com/books/1" << true;
    QTest::newRow("http") << "http://print.example.com/b" << true;
    QTest::newRow("an edition name") << "اول" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("no host") << "https://" << false;
    QTest::newRow("empty") << "" << false;
  }
  void printedEditionAddress() {
    QFETCH(QString, value);
    QFETCH(bool, opens);
    // An accepted address comes back unchanged.
    QCOMPARE(PurchaseInfo::printedEditionUrl(docWith({{"printed_edition", value}})), opens ? value : QString());
  }

  void printedEditionMissingShowsNotice() {
    Window w;
    // 4009's printed edition address is rejected, so the button shows a notice instead of opening
    // a link.
    DocumentDetailsScreen *page = w.open(QStringLiteral("4009"));  // a "javascript:" address
    QVERIFY(waitForState(page, "success"));
    commercetest::settle(store());  // the lists' loads are in
    QTRY_VERIFY(button(page, "printedButton"));
    click(button(page, "printedButton"));
    QTRY_COMPARE(w.lastNotice(), loc::t("physical_book_is_not_available"));
    // The notice is informational, not an error.
    QVERIFY(!w.noticeIsError());
  }

  // A chosen tab stays chosen through redraws and comes back with its layout.
  void tabsKeepTheirChoice() {
    Window w(1280, 800);
    DocumentDetailsScreen *page = w.open(QStringLiteral("4001"));
    QVERIFY(waitForState(page, "success"));
    // The tabs are looked up anew each time because redraws and resizes may rebuild them.
    auto tabs = [page] { return page->findChild<DetailTabs *>(QStringLiteral("detailTabs")); };
    QTRY_VERIFY(tabs());
    tabs()->select(2);
    page->state()->redraw();
    QTest::qWait(50);
    QCOMPARE(tabs()->currentIndex(), 2);
    // The mobile layout has its own five tabs and starts at the first. The desktop strip has three
    // and gets back its earlier choice, 2, after the mobile choice of 4.
    w.resize(420);
    auto mobileTabs = [page] { return page->findChild<DetailTabs *>(QStringLiteral("detailTabsMobile")); };
    QTRY_VERIFY(mobileTabs());
    QCOMPARE(mobileTabs()->count(), 5);
    QCOMPARE(mobileTabs()->currentIndex(), 0);
    mobileTabs()->select(4);
    w.resize(1280);
    QTRY_VERIFY(tabs() && tabs()->isVisible());
    QCOMPARE(tabs()->count(), 3);
    QCOMPARE(tabs()->currentIndex(), 2);
  }

  // From the keyboard: the strip takes the keyboard by Tab, and the arrows
  // move along the titles as drawn (the left one goes on in a right-to-left
  // page), stopping at either end.
  void tabsByKeyboard_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("onward");
    QTest::newRow("right to left") << "fa_IR" << int(Qt::Key_Left);
    QTest::newRow("left to right") << "en_US" << int(Qt::Key_Right);
  }
  void tabsByKeyboard() {
    QFETCH(QString, locale);
    QFETCH(int, onward);
    const testenv::InLocale inLocale(locale);
    // The key opposite to onward, chosen from the row's direction.
    const auto back = Qt::Key(onward == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left);
    Window w(1280, 800);
    DocumentDetailsScreen *page = w.open(QStringLiteral("4001"));
    QVERIFY(waitForState(page, "success"));
    DetailTabs *tabs = nullptr;
    QTRY_VERIFY((tabs = page->findChild<DetailTabs *>(QStringLiteral("detailTabs"))));
    QWidget *strip = tabs->tabBar();
    QCOMPARE(strip->focusPolicy(), Qt::TabFocus);
    strip->setFocus(Qt::TabFocusReason);
    // At the first tab the back key stays at index 0.
    QTest::keyClick(strip, back);
    QCOMPARE(tabs->currentIndex(), 0);
    QTest::keyClick(strip, Qt::Key(onward));
    QCOMPARE(tabs->currentIndex(), 1);
    QTest::keyClick(strip, Qt::Key(onward));
    QTest::keyClick(strip, Qt::Key(onward));
    // From 1, two steps onward stop at the last tab, 2.
    QCOMPARE(tabs->currentIndex(), 2);
    QTest::keyClick(strip, back);
    QCOMPARE(tabs->currentIndex(), 1);
  }

  void videoAndTexts_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("contents");  // false: the "not registered" text
    // 4001 has a video; 4009 has empty contents and 4008 has missing texts, and both show the "not
    // registered" text.
    QTest::newRow("video, contents") << "4001" << true << true;
    QTest::newRow("no video") << "4002" << false << true;
    QTest::newRow("empty contents") << "4009" << false << false;
    QTest::newRow("missing texts") << "4008" << false << false;
  }
  void videoAndTexts() {
    QFETCH(QString, id);
    QFETCH(bool, video);
    QFETCH(bool, contents);
    Window w(1280, 800);
    DocumentDetailsScreen *page = w.open(id);
    QVERIFY(waitForState(page, "success"));
    QTRY_VERIFY(page->findChild<InertHtmlView *>(QStringLiteral("contentsHtml")));
    QCOMPARE(page->findChild<IframeViewer *>() != nullptr, video);
    const QString text = page->findChild<InertHtmlView *>(QStringLiteral("contentsHtml"))->plainText();
    QCOMPARE(text == loc::t("information_not_registered"), !contents);
    // The summary is never empty, even for a document whose texts are missing.
    QCOMPARE(page->findChild<InertHtmlView *>(QStringLiteral("summaryHtml"))->plainText().isEmpty(), false);
    // For 4008 only the description stays empty.
    if (id == QLatin1String("4008"))
      QVERIFY(page->findChild<InertHtmlView *>(QStringLiteral("descriptionHtml"))->plainText().isEmpty());
  }

  void detailRows() {
    const QJsonObject doc{{"authors", QJsonObject{{"data", QJsonArray{QJsonObject{{"title", "a"}}, QJsonObject{{"title", "b"}},
                                                                      QJsonObject{{"title", "c"}}}}}},
                          {"producer", QJsonObject{{"title", "p"}}},
                          {"publisher", QJsonObject{{"title", "q"}}},
                          {"publish_date", "1402/06/01"},
                          {"isbn", ""},
                          {"lcc", "PIR"},
                          {"page", 312}};
    std::unique_ptr<QWidget> list(DetailTabs::detailTabWidget(doc, true));
    auto value = [&](const char *key) -> QString {
      QWidget *row = list->findChild<QWidget *>(QStringLiteral("spec_") + QString::fromLatin1(key));
      return row ? row->findChild<QLabel *>(QStringLiteral("value"))->text() : QStringLiteral("<none>");
    };
    // Authors are joined with a comma and a space. An empty isbn still builds its row with an
    // empty value, while nbn, absent from the document, builds none. The page count of 312 shows
    // as "312".
    QCOMPARE(value("author"), QStringLiteral("a, b, c"));
    QCOMPARE(value("release_date"), QStringLiteral("1402/06/01"));
    QCOMPARE(value("isbn"), QString());
    QCOMPARE(value("nbn"), QStringLiteral("<none>"));
    QCOMPARE(value("lcc"), QStringLiteral("PIR"));
    QCOMPARE(value("page_count"), QStringLiteral("312"));
  }

  // Sent once per layout without a token; the filter's separators stay
  // literal and the publisher id is encoded.
  void relatedBooksSlot_data() {
    QTest::addColumn<int>("status");  // 0: the store's own answer
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QByteArray>("body");  // of a 200 answer
    QTest::addColumn<int>("items");           // cards shown; -1: as many as the store lists
    // "documents" uses the store's own list. The own-document rows show that "004001" is matched
    // to the page's 4001 once its leading "00" is removed: leaving one other card, or none and the
    // empty phase.
    QTest::newRow("documents") << 0 << "shown" << QByteArray() << -1;
    QTest::newRow("empty list") << 200 << "empty" << QByteArray(R"({"data":[],"meta":{}})") << 0;
    QTest::newRow("404") << 404 << "empty" << QByteArray() << 0;
    QTest::newRow("the page's own document left out")
        << 200 << "shown" << QByteArray(R"({"data":[{"id":"004001","web_id":"4001-x"},{"id":"4002","web_id":"4002-y"}],"meta":{}})") << 1;
    QTest::newRow("the page's own document alone") << 200 << "empty" << QByteArray(R"({"data":[{"id":"4001"}],"meta":{}})") << 0;
  }
  void relatedBooksSlot() {
    QFETCH(int, status);
    QFETCH(QString, phase);
    QFETCH(QByteArray, body);
    QFETCH(int, items);
    // Status 200 with a body scripts a successful answer that replaces the store's list.
    if (status) store().failWith("GET", kSearch, status, body);
    Window w(1280, 800);
    DocumentDetailsScreen *page = w.open(QStringLiteral("4001"));
    QVERIFY(waitForState(page, "success"));
    QTRY_COMPARE(page->findChild<QWidget *>(QStringLiteral("relatedSlot"))->property("phase").toString(), phase);
    const StoreRequest r = store().requestsTo("GET", kSearch).first();
    QVERIFY(!r.hasHeader("authorization"));
    // The semicolon and colons of the filter go out literally, and the publisher id 821 comes from
    // the document.
    QCOMPARE(r.target, QByteArray("/v1/documents?search=language:dnea1pzaj1xm563q;publisher.id:821"
                                  "&orderBy=title&sortedBy=desc&searchJoin=and"));
    auto *carousel = page->findChild<CarouselWidget *>();
    QCOMPARE(carousel != nullptr, phase == QLatin1String("shown"));
    if (carousel) {
      QCOMPARE(carousel->titleText(), loc::t("related_books"));
      if (items < 0) QVERIFY(carousel->itemCount() > 1);
      else QCOMPARE(carousel->itemCount(), items);
    } else {
      // Without a carousel the slot collapses to zero height.
      QCOMPARE(page->findChild<QWidget *>(QStringLiteral("relatedSlot"))->height(), 0);
    }
  }

  void relatedRequestEncodesTheId() {
    // The id's separators are percent-encoded: ";" → %3B, ":" → %3A, "&" → %26, "=" → %3D. They
    // cannot add filter terms or query parameters.
    const ApiRequest r = RelatedBooksCubit::request(QStringLiteral("7;language:x&a=b"));
    QCOMPARE(r.encodedQuery, QStringLiteral("search=language:dnea1pzaj1xm563q;publisher.id:7%3Blanguage%3Ax%26a%3Db"
                                            "&orderBy=title&sortedBy=desc&searchJoin=and"));
    QVERIFY(!r.authorized);
  }

  // Names and chips lead to their catalogue pages.
  void catalogueLinks() {
    // Six catalogue routes, each building a placeholder label, so clicking a link can change the
    // router's current path.
    Router router;
    QList<Route> routes;
    for (const char *p : {"/authors/:id", "/producers/:id", "/publishers/:id", "/languages/:id", "/categories/:id", "/tags/:id"})
      routes.append(Route{QString::fromLatin1(p), [](const RouteContext &) { return new QLabel; }, {}, {}, {}});
    router.setRoutes(routes);
    Window w(1280, 800);
    DocumentDetailsScreen *page = w.open(QStringLiteral("4001"));
    QVERIFY(waitForState(page, "success"));
    QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("detailCard")));
    QStringList paths;
    // Links and chips are collected in child order, which gives the order on the card.
    for (QWidget *link : page->findChild<QWidget *>(QStringLiteral("detailCard"))->findChildren<QWidget *>())
      if (link->objectName() == QLatin1String("docLink") || link->objectName() == QLatin1String("docChip"))
        paths << link->property("path").toString();
    // The expected order is authors, producer, publisher, language, then categories.
    QCOMPARE(paths, (QStringList{"/authors/956-پریسا-افشار", "/authors/957-کاوه-نیک‌نام", "/authors/958-لیلا-صدری",
                                 "/authors/970-هومن-راد", "/producers/61-استودیو-صدای-سبز", "/publishers/821-نشر-دوات",
                                 "/languages/2-farsi", "/categories/12-رمان-ایرانی", "/categories/14-داستان-کوتاه"}));
    QWidget *publisher = nullptr;
    for (QWidget *link : page->findChildren<QWidget *>(QStringLiteral("docLink")))
      if (link->property("path").toString().startsWith(QLatin1String("/publishers/"))) publisher = link;
    click(publisher);
    // The publisher link takes the router to its path with the id and slug as given.
    QTRY_COMPARE(router.currentPath(), QStringLiteral("/publishers/821-نشر-دوات"));
  }

  // Translators show only when there are some, the producer only when it has
  // a name; the author row always.
  // A name far longer than the window (a category, an author) is cut in its
  // row: the breadcrumb and the card ask no more room than a narrow window
  // has, so the rest of the page stays in it.
  void longNamesStayInTheirRows_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("mobile");
    for (const char *field : {"categories", "authors"})
      for (const bool mobile : {false, true})
        QTest::addRow("%s, %s", field, mobile ? "mobile" : "wide") << QString::fromLatin1(field) << mobile;
  }
  void longNamesStayInTheirRows() {
    QFETCH(QString, field);
    QFETCH(bool, mobile);
    // A name of at least 200 characters, far wider than 400 pixels.
    QString name;
    while (name.size() < 200) name += QStringLiteral("کتاب ");
    const QJsonObject one{{"title", name}, {"web_id", "1-x"}};
    const QJsonObject doc{{"title", "t"}, {field, QJsonObject{{"data", QJsonArray{one}}}}};
    std::unique_ptr<QWidget> crumb(detailcard::breadcrumbWidget(doc));
    std::unique_ptr<QWidget> card(detailcard::card(doc, mobile, true));
    for (QWidget *w : {crumb.get(), card.get()})
      QVERIFY2(w->minimumSizeHint().width() < 400,
               qPrintable(QStringLiteral("%1 asks %2").arg(w->objectName()).arg(w->minimumSizeHint().width())));
    // Only the category appears in the breadcrumb, so the cutting checks apply to it alone.
    if (field != QStringLiteral("categories")) return;
    // Cut with an ellipsis, the whole name a tip away.
    crumb->resize(300, crumb->sizeHint().height());
    crumb->show();
    auto *category = crumb->findChild<FittedLabel *>(QStringLiteral("breadcrumbCategory"));
    QVERIFY(category);
    QTRY_VERIFY(category->isElided());
    QCOMPARE(category->fullText(), name);
    // The cut label stays inside the 300-pixel line.
    QVERIFY(category->geometry().right() <= 300);
    // The document's title keeps the rest of the line.
    auto *title = crumb->findChild<QLabel *>(QStringLiteral("breadcrumbTitle"));
    QVERIFY(title);
    QTRY_VERIFY2(title->width() >= 100, qPrintable(QStringLiteral("title %1 category %2 line %3").arg(title->width()).arg(category->width()).arg(crumb->width())));
  }

  void optionalRows_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("translator");
    QTest::addColumn<bool>("producer");
    // 4001 has a translator and a named producer, 4002 neither; the author row is there in both.
    QTest::newRow("both") << "4001" << true << true;
    QTest::newRow("neither") << "4002" << false << false;
  }
  void optionalRows() {
    QFETCH(QString, id);
    QFETCH(bool, translator);
    QFETCH(bool, producer);
    Window w(1280, 800);
    DocumentDetailsScreen *page = w.open(id);
    QVERIFY(waitForState(page, "success"));
    QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("authorRow")));
    QCOMPARE(page->findChild<QWidget *>(QStringLiteral("translatorRow")) != nullptr, translator);
    QCOMPARE(page->findChild<QWidget *>(QStringLiteral("producerRow")) != nullptr, producer);
  }
};

LORVENDA_TEST(TestDocumentPage)
#include "test_document_page.moc"
