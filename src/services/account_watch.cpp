#include "services/account_watch.h"

#include "core/api_client.h"

#include <QCoreApplication>
#include <QEvent>
#include <QApplicationStateChangeEvent>
#include <QTimer>

AccountWatch &AccountWatch::instance() {
  static AccountWatch *watch = new AccountWatch;  // lives as long as the process
  return *watch;
}

void AccountWatch::changed() { Q_EMIT refreshWanted(); }

void AccountWatch::paymentPageOpened() {
  if (pending_ || !QCoreApplication::instance()) return;
  pending_ = true;
  // Only while a page is open: the filter sees every event of the application.
  QCoreApplication::instance()->installEventFilter(this);
}

void AccountWatch::userStored(const QJsonObject &user) { Q_EMIT userChanged(user); }

QCoro::Task<std::optional<QJsonObject>> AccountWatch::fetchUser(QString token) {
  const ApiClient client;
  QCoro::Task<ApiResponse> asking = client.send(ApiRequest::get(QStringLiteral("/v1/auth/check")).withToken(token));
  const ApiResponse reply = co_await asking;
  if (!reply.isSuccess() || !reply.data().isObject()) co_return std::nullopt;
  co_return reply.data().toObject();
}

bool AccountWatch::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::ApplicationStateChange && watched == QCoreApplication::instance() && pending_ &&
      static_cast<QApplicationStateChangeEvent *>(event)->applicationState() == Qt::ApplicationActive) {
    pending_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
    // After the event has been delivered: the window is active again.
    QTimer::singleShot(0, this, [this] { Q_EMIT refreshWanted(); });
  }
  return QObject::eventFilter(watched, event);
}
