/*
 * Helpers for the document page and cart tests. Window shows a top-level widget, and an event
 * filter on it records each notice bar as it is shown. CartPage and the free functions read the
 * page state, invoice amounts, dialog buttons, and the store's cart and credit. Browser takes over
 * http and https addresses while it lives. PaymentStore is meant to be called as start, then fresh
 * before each case, then finish; fresh first waits for late replies, so they land before the store
 * is cleared.
 */
#include "commerce/commerce_fixture.h"

#include "common/test_env.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_details/document_details_screen.h"
#include "screens/cart/cart_screen.h"
#include "services/cart_service.h"
#include "services/message_service.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QVBoxLayout>

namespace commercetest {

namespace {
// Keeps the text of every notice bar the window shows.
class NoticeLog final : public QObject {
public:
  // Keeps the text after the notice bar hides, which is what lastNotice returns.
  QString last;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::ChildAdded) {
      // Installs the filter on each widget child as it is added, so the filter spreads down the
      // tree as the tree grows; widgets that existed before it was installed are not watched.
      if (QObject *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType()) child->installEventFilter(this);
    } else if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("overlayNotice")) {
      if (auto *text = watched->findChild<QLabel *>(QStringLiteral("overlayNoticeText"))) last = text->text();
    }
    // Returns false, so every event still reaches its widget.
    return false;
  }
};
}  // namespace

Window::Window(int width, int height) : window(std::make_unique<QWidget>()), noticeLog(std::make_unique<NoticeLog>()) {
  // The filter is installed before the layout and any page exist, so every child added later is
  // watched.
  window->installEventFilter(noticeLog.get());
  window->setObjectName(QStringLiteral("testWindow"));
  auto *box = new QVBoxLayout(window.get());
  box->setContentsMargins(0, 0, 0, 0);
  window->resize(width, height);
  window->show();
}

// The window is destroyed while noticeLog still exists. Members are destroyed in reverse order of
// declaration, so without this line the filter object would go first.
Window::~Window() { window.reset(); }

// The cast relies on the constructor always creating noticeLog as a NoticeLog.
QString Window::lastNotice() const { return static_cast<NoticeLog *>(noticeLog.get())->last; }

DocumentDetailsScreen *Window::open(const QString &id) {
  page = new DocumentDetailsScreen(id, window.get());
  window->layout()->addWidget(page);
  return page;
}

void Window::resize(int width) {
  window->resize(width, window->height());
  // Lets resize and layout events run before the caller reads any geometry.
  QCoreApplication::processEvents();
}

QString Window::noticeText() const {
  Overlay *overlay = Overlay::of(window.get());
  return overlay && overlay->hasNotice() ? overlay->currentNoticeText() : QString();
}

bool Window::noticeIsError() const {
  Overlay *overlay = Overlay::of(window.get());
  // A notice counts as an error only when its colour equals the message service's error colour.
  return overlay && overlay->hasNotice() && overlay->currentNoticeColor() == QColor::fromRgba(MessageService::errorColor);
}

CartPage::CartPage(int width) : window(width, 900) {
  page = new CartScreen(window.window.get());
  window.window->layout()->addWidget(page);
}

bool CartPage::loaded() {
  (void)QTest::qWaitFor([&] { return state() == QLatin1String("loading"); }, 3000);
  // The first wait is not checked, because a fast load can skip past "loading"; the second
  // requires success with an invoice within 30 seconds.
  return QTest::qWaitFor([&] { return state() == QLatin1String("success") && page->invoice(); }, 30000);
}

bool CartPage::reloaded(const LocalStore &store, int cartRequestsBefore) {
  // Waits until the store has seen more GET requests for the cart than cartRequestsBefore, then
  // for that load to end in success.
  return QTest::qWaitFor([&] { return store.count("GET", QStringLiteral("/v1/cart")) > cartRequestsBefore; }, 30000) &&
         loaded();
}

QString CartPage::state() const { return page->body() ? page->body()->property("state").toString() : QString(); }

QString CartPage::amount(const char *name) const {
  auto *label = page->invoice() ? page->invoice()->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
  return label ? label->text() : QString();
}

bool CartPage::dialogOpen() const { return page->dialog() && page->dialog()->isOpen(); }

QAbstractButton *CartPage::dialogButton(const char *name) const {
  if (!dialogOpen()) return nullptr;
  return page->dialog()->panel()->findChild<QAbstractButton *>(QString::fromLatin1(name));
}

Browser::Browser(bool visitPages) : visit(visitPages) {
  // While this object lives, opening any http or https URL calls its open slot instead of the
  // system browser.
  QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
  QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

Browser::~Browser() {
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void Browser::open(const QUrl &url) {
  opened << url;
  if (!visit) return;
  // One network manager is made the first time, as a child of this object, and reused for later
  // visits.
  auto *manager = findChild<QNetworkAccessManager *>();
  if (!manager) manager = new QNetworkAccessManager(this);
  QNetworkReply *reply = manager->get(QNetworkRequest(url));
  QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reply->deleteLater();
    // Qt emits finished for failed replies too, so visited counts every reply that ended, not only
    // successful ones.
    ++visited;
  });
}

bool PaymentStore::start() {
  env = std::make_unique<testenv::Environment>();
  if (!env->ok()) return false;
  // Sends the payment URL to the local store, so the store also serves the bank's page.
  qputenv("LORVENDA_PAYMENT_URL", store().baseUrl().toUtf8());
  Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")});
  return true;
}

void PaymentStore::fresh(const QStringList &cart) {
  // Waits for replies from the previous case before the state below is overwritten.
  settle(store());
  env->reset();
  env->signIn();
  store().clearScripts();
  store().clearRequests();
  store().setState(QStringLiteral("cart"), QJsonArray::fromStringList(cart));
  store().setState(QStringLiteral("bought"), QJsonArray{QStringLiteral("101"), QStringLiteral("103")});
  store().setState(QStringLiteral("discount"), 0);
  store().setState(QStringLiteral("payments"), QJsonObject());
  store().setState(QStringLiteral("gifts"), QJsonArray());
  store().setState(QStringLiteral("gift_cards_used"), QJsonArray());
  // The user record is restored from the fixture, so credit starts at the fixture's value in every
  // case.
  store().setState(QStringLiteral("user"), store().fixture(QStringLiteral("user")));
}

void PaymentStore::finish() {
  qunsetenv("LORVENDA_PAYMENT_URL");
  Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
  env.reset();
}

QStringList stateIds(LocalStore &store, const char *key) {
  QStringList out;
  // An entry that is not a string becomes an empty string.
  for (const QJsonValue &v : store.state(QString::fromLatin1(key)).toArray()) out << v.toString();
  return out;
}

qint64 credit(LocalStore &store) {
  // Gives 0 when the user record has no credit value.
  return store.state(QStringLiteral("user")).toObject().value(QStringLiteral("credit")).toInteger();
}

void secondClickOfDouble(QWidget *w) {
  QTest::mouseDClick(w, Qt::LeftButton, {}, w->rect().center());
  QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
}

bool waitForState(DocumentDetailsScreen *page, const char *state, int timeoutMs) {
  return QTest::qWaitFor(
      [&] { return page->body() && page->body()->property("state").toString() == QLatin1String(state); }, timeoutMs);
}

void settle(LocalStore &store) {
  // A reply that is late on a busy machine arrives here, not in the next test.
  testenv::settleNetwork(30000);
  // Starting at -1 forces at least one pass. The loop ends after a 120 ms pause in which the store
  // saw no new request.
  for (qsizetype seen = -1; seen != store.requests().size();) {
    seen = store.requests().size();
    QTest::qWait(120);
  }
}

QStringList serverCart(LocalStore &store) {
  QStringList ids;
  for (const QJsonValue &v : store.state(QStringLiteral("cart")).toArray()) ids << v.toString();
  return ids;
}

QStringList localCart() {
  const std::optional<QList<CartItem>> items = CartService::storedCart();
  // An unreadable stored cart is reported as the single id "unreadable", unlike an empty cart,
  // which gives an empty list.
  if (!items) return {QStringLiteral("unreadable")};
  QStringList ids;
  for (const CartItem &item : *items) ids << item.id;
  return ids;
}

GiftOutcome giftOutcome(GiftCardScreen *panel, const std::function<void()> &start, int timeoutMs) {
  GiftOutcome out;
  // Only the first "sent" or "error" state is recorded, along with the result text read at that
  // moment; the timer starts then.
  const QMetaObject::Connection watch = QObject::connect(panel->cubit(), &CubitBase::stateDelivered, panel, [&] {
    const QString state = panel->actionState();
    if (out.state.isEmpty() && (state == QLatin1String("sent") || state == QLatin1String("error"))) {
      out.state = state;
      out.text = panel->resultText();
      out.since.start();
    }
  });
  start();
  (void)QTest::qWaitFor([&] { return !out.state.isEmpty(); }, timeoutMs);  // an empty state tells the caller
  // Disconnects before returning, because the lambda holds a reference to the local out.
  QObject::disconnect(watch);
  return out;
}

}  // namespace commercetest
