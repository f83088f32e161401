#include "commerce/commerce_fixture.h"

#include "common/test_env.h"
#include "core/overlay.h"
#include "screens/book_details/document_details_screen.h"
#include "services/cart_service.h"
#include "services/message_service.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QVBoxLayout>

namespace commercetest {

Window::Window(int width, int height) : window(std::make_unique<QWidget>()) {
  window->setObjectName(QStringLiteral("testWindow"));
  auto *box = new QVBoxLayout(window.get());
  box->setContentsMargins(0, 0, 0, 0);
  window->resize(width, height);
  window->show();
}

Window::~Window() { window.reset(); }

DocumentDetailsScreen *Window::open(const QString &id) {
  page = new DocumentDetailsScreen(id, window.get());
  window->layout()->addWidget(page);
  return page;
}

void Window::resize(int width) {
  window->resize(width, window->height());
  QCoreApplication::processEvents();
}

QString Window::noticeText() const {
  Overlay *overlay = Overlay::of(window.get());
  return overlay && overlay->hasNotice() ? overlay->currentNoticeText() : QString();
}

bool Window::noticeIsError() const {
  Overlay *overlay = Overlay::of(window.get());
  return overlay && overlay->hasNotice() && overlay->currentNoticeColor() == QColor::fromRgba(MessageService::errorColor);
}

Browser::Browser(bool visitPages) : visit(visitPages) {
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
  auto *manager = findChild<QNetworkAccessManager *>();
  if (!manager) manager = new QNetworkAccessManager(this);
  QNetworkReply *reply = manager->get(QNetworkRequest(url));
  QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reply->deleteLater();
    ++visited;
  });
}

bool waitForState(DocumentDetailsScreen *page, const char *state, int timeoutMs) {
  return QTest::qWaitFor(
      [&] { return page->body() && page->body()->property("state").toString() == QLatin1String(state); }, timeoutMs);
}

void settle(LocalStore &store) {
  // A reply that is late on a busy machine arrives here, not in the next test.
  testenv::settleNetwork(30000);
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
  if (!items) return {QStringLiteral("unreadable")};
  QStringList ids;
  for (const CartItem &item : *items) ids << item.id;
  return ids;
}

}  // namespace commercetest
