#pragma once
// What the document page's and the cart's tests share: a shown window for
// notices and pages, the notice on screen, the page at a width, and the
// requests the local store saw of one kind.
#include "common/test_env.h"
#include "local_store.h"
#include "screens/cart/cart_screen.h"
#include "screens/gift_card/gift_card_screen.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class DocumentDetailsScreen;
class QAbstractButton;

namespace commercetest {

// The frame of the payment tests: the local store as the service and as the
// bank's page, English texts. Each case starts signed in as the demo account,
// with the store's money state as its fixtures have it and `cart` in the cart.
struct PaymentStore {
  // From initTestCase; false when the store cannot run.
  bool start();
  // From init: the last case's scripts, records and state gone.
  void fresh(const QStringList &cart = {});
  // From cleanupTestCase.
  void finish();
  LocalStore &store() { return env->store(); }
  std::unique_ptr<testenv::Environment> env;
};

// The store's state of `key`, a list of ids, as texts.
QStringList stateIds(LocalStore &store, const char *key);
// The demo account's credit as the store holds it.
qint64 credit(LocalStore &store);

// A shown top-level window of a size; the page (when made) fills it.
struct Window {
  explicit Window(int width = 1280, int height = 800);
  ~Window();
  // Opens the document page for `id` in the window.
  DocumentDetailsScreen *open(const QString &id);
  void resize(int width);
  [[nodiscard]] QString noticeText() const;
  [[nodiscard]] bool noticeIsError() const;
  // The text of the notice shown last, even when it has gone again (a busy
  // machine may take longer than a notice lasts to look).
  [[nodiscard]] QString lastNotice() const;

  std::unique_ptr<QWidget> window;
  DocumentDetailsScreen *page = nullptr;
  std::unique_ptr<QObject> noticeLog;
};

// The cart page in a shown window.
struct CartPage {
  explicit CartPage(int width = 1280);
  // Waits for the load the page started to end in success.
  bool loaded();
  // The reload that follows an action, asked after the cart's n-th request, has ended.
  bool reloaded(const LocalStore &store, int cartRequestsBefore);
  // The page's state view: "initial", "loading", "success" or "error".
  [[nodiscard]] QString state() const;
  [[nodiscard]] QString amount(const char *name) const;
  template <typename T>
  T *find(const char *name) const {
    return page->findChild<T *>(QString::fromLatin1(name));
  }
  // A button of the open payment-method dialog; null when none is open.
  [[nodiscard]] QAbstractButton *dialogButton(const char *name) const;
  [[nodiscard]] bool dialogOpen() const;
  Window window;
  CartScreen *page = nullptr;
};

// Stands in for the system browser while it lives: every address the
// program opens is kept, and with `visit` it is fetched as a browser would
// (the local store's bank page completes a payment when it is opened).
class Browser final : public QObject {
  Q_OBJECT
public:
  explicit Browser(bool visit = true);
  ~Browser() override;
  QList<QUrl> opened;
  int visited = 0;  // pages fetched to the end
  bool visit;

public Q_SLOTS:
  void open(const QUrl &url);
};

// The second click of a double-click as the window system delivers it: the
// press comes as a double-click event, then the release.
void secondClickOfDouble(QWidget *w);
// Waits until the page draws the state named ("success", "error", ...).
bool waitForState(DocumentDetailsScreen *page, const char *state, int timeoutMs = 30000);
// Waits until every reply on its way has arrived and the store has seen no
// request for a while.
void settle(LocalStore &store);
// The cart the store keeps, as ids.
QStringList serverCart(LocalStore &store);
// The local copy's ids, or "unreadable".
QStringList localCart();

// What the gift card panel showed when its outcome arrived: "sent" or
// "error" (empty when none came in time), the result's text, and the time
// since. The outcome shows for two seconds only, so it is read as it is
// delivered: a slow machine cannot miss it.
struct GiftOutcome {
  QString state;
  QString text;
  QElapsedTimer since;
};
// Runs `start` (a tap that sends the panel's code) and waits for the outcome.
GiftOutcome giftOutcome(GiftCardScreen *panel, const std::function<void()> &start, int timeoutMs = 30000);

}  // namespace commercetest
