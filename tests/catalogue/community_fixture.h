#pragma once
// What the community pages' tests share: console lines caught while a test
// runs, the system browser replaced by a recorder, and waiting for a page's
// body to reach a state.
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

namespace communitytest {

// Collects warnings (and passes nothing on) while it lives.
class ConsoleLines final {
public:
  ConsoleLines();
  ~ConsoleLines();
  [[nodiscard]] QStringList lines() const;
  [[nodiscard]] bool any(const QString &start) const;
  void clear();
};

// Addresses handed to the system browser while it lives.
class Browser final : public QObject {
  Q_OBJECT
public:
  Browser();
  ~Browser() override;
  QList<QUrl> opened;

public Q_SLOTS:
  void open(const QUrl &url) { opened << url; }
};

// Until the body a page shows reaches a state other than "initial" and
// "loading"; that state, or empty on time-out.
QString settledState(const std::function<QWidget *()> &body, int timeoutMs = 10000);

}  // namespace communitytest
