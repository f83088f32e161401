#pragma once
// Which links from the service's content the client follows: web addresses
// only over http(s) to the store's own hosts, in-app paths only to the
// catalogue routes.

#include <QString>
#include <QStringList>
#include <QUrl>

class UrlPolicy {
public:
  // The hosts of settings::siteUrl() and settings::paymentUrl().
  UrlPolicy();
  explicit UrlPolicy(const QStringList &allowedHosts);

  [[nodiscard]] static QStringList defaultHosts();
  // The routes a slide or banner link may lead to.
  [[nodiscard]] static const QStringList &catalogueRoutes();

  void setAllowedHosts(const QStringList &hosts);
  [[nodiscard]] const QStringList &allowedHosts() const { return hosts_; }

  // An http or https address (https only when asked) without credentials,
  // on an allowed host or one of its subdomains.
  [[nodiscard]] bool allowsExternal(const QUrl &url, bool httpsOnly = false) const;
  // A valid https address with a host, whatever the host.
  [[nodiscard]] static bool isHttps(const QUrl &url);

  // An absolute in-app path that matches one of the patterns with every
  // parameter present; the query is not looked at.
  [[nodiscard]] static bool allowsInternalPath(const QString &path,
                                               const QStringList &patterns = catalogueRoutes());

private:
  QStringList hosts_;  // lower case, ACE form
};
