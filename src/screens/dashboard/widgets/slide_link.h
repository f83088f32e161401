#pragma once
// Where a tap on a home slide or banner leads. Links come from the service's
// content, so they are followed only when they stay in the store: a web
// address on the public site's host (or one below it) opens in the system
// browser, a path of the catalogue routes is pushed, anything else (another
// host, "javascript:", "/exit", a reader route) is ignored with a console line.
#include <QString>
#include <QStringList>

class SlideLink {
public:
  enum class Kind { Ignore, Browser, Route };
  struct Decision {
    Kind kind = Kind::Ignore;
    QString target;  // the address or the path
  };

  // The public site's host from the settings.
  SlideLink();
  explicit SlideLink(const QStringList &siteHosts);

  [[nodiscard]] Decision decide(const QString &link) const;
  // Decides and acts; false when the link was ignored or the browser refused it.
  bool open(const QString &link) const;

private:
  QStringList hosts_;
};
