/*
 * Decides whether a link may be followed. External addresses are checked by scheme, credentials
 * and host against a list of allowed hosts. In-app paths are checked character by character and
 * then matched against route patterns. The host list is normalised once when set, and each host
 * taken from a URL goes through the same normalisation, so both sides compare in one form.
 */
#include "core/url_policy.h"

#include "core/router.h"
#include "core/settings.h"

namespace {
// Example: " Shop.Example.COM. " becomes "shop.example.com": trimmed, put in ASCII-compatible
// form, lower-cased and stripped of every trailing dot.
QString normalHost(const QString &host) {
  QString h = QString::fromLatin1(QUrl::toAce(host.trimmed())).toLower();
  while (h.endsWith(QLatin1Char('.'))) h.chop(1);
  return h;
}
}  // namespace

UrlPolicy::UrlPolicy() : UrlPolicy(defaultHosts()) {}

UrlPolicy::UrlPolicy(const QStringList &allowedHosts) { setAllowedHosts(allowedHosts); }

QStringList UrlPolicy::defaultHosts() {
  QStringList hosts;
  for (const QString &address : {settings::siteUrl(), settings::paymentUrl()}) {
    const QString host = QUrl(address).host();
    if (!host.isEmpty()) hosts << host;
  }
  return hosts;
}

const QStringList &UrlPolicy::catalogueRoutes() {
  static const QStringList routes = {
      QStringLiteral("/document/:id"),         QStringLiteral("/tags/:id"),
      QStringLiteral("/languages/:id"),        QStringLiteral("/categories/:id"),
      QStringLiteral("/category/:id"),         QStringLiteral("/groups/:id"),
      QStringLiteral("/document/all/:params"), QStringLiteral("/publishers/all/:params"),
      QStringLiteral("/authors/all/:params"),  QStringLiteral("/producers/all/:params"),
      QStringLiteral("/publishers/:id"),       QStringLiteral("/publisher/:id"),
      QStringLiteral("/producers/:id"),        QStringLiteral("/producer/:id"),
      QStringLiteral("/authors/:id"),          QStringLiteral("/author/:id"),
      QStringLiteral("/show-more/:staff/:id"), QStringLiteral("/categories"),
      QStringLiteral("/lorvendane"),           QStringLiteral("/competitions"),
      QStringLiteral("/competitions/:id"),     QStringLiteral("/news"),
      QStringLiteral("/aboutus"),              QStringLiteral("/faq"),
      QStringLiteral("/dashboard"),
  };
  return routes;
}

void UrlPolicy::setAllowedHosts(const QStringList &hosts) {
  hosts_.clear();
  for (const QString &h : hosts) {
    const QString n = normalHost(h);
    // Empty results and duplicates are skipped, keeping each host's first position.
    if (!n.isEmpty() && !hosts_.contains(n)) hosts_ << n;
  }
}

bool UrlPolicy::allowsExternal(const QUrl &url, bool httpsOnly) const {
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  // https always passes; http passes only when httpsOnly is false; any other scheme fails.
  if (scheme != QLatin1String("https") && (httpsOnly || scheme != QLatin1String("http"))) return false;
  // Credentials in a link only serve to disguise where it leads.
  if (!url.userInfo().isEmpty()) return false;
  const QString host = normalHost(url.host());
  if (host.isEmpty()) return false;
  for (const QString &allowed : hosts_) {
    // The dot before the allowed host keeps lookalikes out: with "example.com" allowed,
    // "shop.example.com" passes but "badexample.com" does not.
    if (host == allowed || host.endsWith(QLatin1Char('.') + allowed)) return true;
  }
  return false;
}

bool UrlPolicy::isHttps(const QUrl &url) {
  return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
         !url.host().isEmpty();
}

bool UrlPolicy::allowsInternalPath(const QString &path, const QStringList &patterns) {
  // Only an absolute path: "//host/..." names another site, and control
  // characters have no place in a link.
  if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QStringLiteral("//"))) return false;
  for (const QChar c : path) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\')) return false;
  }
  // Only a match the router marks complete is accepted, so a pattern that matches with a parameter
  // missing does not allow the path.
  const auto m = routing::matchPath(patterns, path);
  return m && m->complete;
}
