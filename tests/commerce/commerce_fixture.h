#pragma once
// What the document page's and the cart's tests share: a shown window for
// notices and pages, the notice on screen, the page at a width, and the
// requests the local store saw of one kind.
#include "local_store.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>

class DocumentDetailsScreen;

namespace commercetest {

// A shown top-level window of a size; the page (when made) fills it.
struct Window {
  explicit Window(int width = 1280, int height = 800);
  ~Window();
  // Opens the document page for `id` in the window.
  DocumentDetailsScreen *open(const QString &id);
  void resize(int width);
  [[nodiscard]] QString noticeText() const;
  [[nodiscard]] bool noticeIsError() const;

  std::unique_ptr<QWidget> window;
  DocumentDetailsScreen *page = nullptr;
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

// Waits until the page draws the state named ("success", "error", ...).
bool waitForState(DocumentDetailsScreen *page, const char *state, int timeoutMs = 30000);
// Waits until every reply on its way has arrived and the store has seen no
// request for a while.
void settle(LocalStore &store);
// The cart the store keeps, as ids.
QStringList serverCart(LocalStore &store);
// The local copy's ids, or "unreadable".
QStringList localCart();

}  // namespace commercetest
