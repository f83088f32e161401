/*
 * Classifies a slide link as an in-app route, a browser address or nothing, and then carries out
 * that decision.
 */
#include "screens/dashboard/widgets/slide_link.h"

#include "core/settings.h"
#include "core/url_policy.h"
#include "screens/dashboard/widgets/home_style.h"
#include "utils/utils.h"

#include <QDebug>
#include <QUrl>

SlideLink::SlideLink() {
  const QString host = QUrl(settings::siteUrl()).host();
  if (!host.isEmpty()) hosts_ << host;
}

SlideLink::SlideLink(const QStringList &siteHosts) : hosts_(siteHosts) {}

SlideLink::Decision SlideLink::decide(const QString &link) const {
  const QString text = link.trimmed();
  if (text.isEmpty()) return {};
  // A leading slash marks an in-app path. It is pushed only if the URL policy accepts it as
  // internal.
  if (text.startsWith(QLatin1Char('/'))) {
    if (UrlPolicy::allowsInternalPath(text)) return {Kind::Route, text};
    return {};
  }
  // Strict parsing makes a malformed address invalid, and its empty scheme then fails the
  // http/https test.
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
  if (!UrlPolicy(hosts_).allowsExternal(url)) return {};
  return {Kind::Browser, url.toString()};
}

bool SlideLink::open(const QString &link) const {
  const Decision d = decide(link);
  switch (d.kind) {
  case Kind::Route:
    return home::push(d.target);
  case Kind::Browser: {
    QString why;
    // When the launch fails, the reason it gives is logged.
    if (Utils::launchURL(d.target, &why)) return true;
    qWarning().noquote() << why;
    return false;
  }
  case Kind::Ignore:
    break;
  }
  // Only the first 200 characters of the link are logged.
  qWarning() << "Slide link ignored:" << link.left(200);
  return false;
}
