/*
 * Builds the bank's payment page address from a reference id and a base address, refusing either
 * when it fails a check, and opens the result in the system browser. open() uses the configured
 * base and reports the refusal reason through *error. It tells the account watch only after a
 * successful launch.
 */
#include "services/payment_gateway.h"

#include "core/api_client.h"
#include "core/settings.h"
#include "services/account_watch.h"
#include "utils/utils.h"

#include <QUrlQuery>

namespace PaymentGateway {

bool isPlainToken(const QString &refId) {
  // An id over 256 characters is refused as well, so an empty or very long id never reaches the
  // address.
  if (refId.isEmpty() || refId.size() > 256) return false;
  for (const QChar c : refId) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
    if (!ok) return false;
  }
  return true;
}

QUrl address(const QString &refId, const QString &base, QString *why) {
  auto refuse = [why](const QString &reason) {
    if (why) *why = reason;
    return QUrl();
  };
  if (!isPlainToken(refId)) return refuse(QStringLiteral("the reference id is not a plain token"));
  QUrl url(base.trimmed(), QUrl::StrictMode);
  QString baseWhy;
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
      !ApiClient::isAllowedBase(url, &baseWhy))
    return refuse(QStringLiteral("the payment page address is refused") +
                  (baseWhy.isEmpty() ? QString() : QStringLiteral(": ") + baseWhy));
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  url.setPath(path + QLatin1String(pagePath));
  QUrlQuery query;
  // A plain token holds only unreserved characters, so percent-encoding leaves it unchanged and
  // the query stays well formed.
  query.addQueryItem(QStringLiteral("RefId"), QString::fromLatin1(QUrl::toPercentEncoding(refId)));
  url.setQuery(query);
  return url;
}

QUrl address(const QString &refId, QString *why) { return address(refId, settings::paymentUrl(), why); }

bool open(const QString &refId, QString *error) {
  QString why;
  const QUrl url = address(refId, &why);
  if (!url.isValid()) {
    if (error) *error = QStringLiteral("Could not launch the payment page: ") + why;
    return false;
  }
  const bool opened = Utils::launchURL(url.toString(QUrl::FullyEncoded), error);
  if (opened) AccountWatch::instance().paymentPageOpened();
  return opened;
}
}  // namespace PaymentGateway
