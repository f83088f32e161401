#pragma once
// Network reachability behind a small interface. Without a backend the
// machine counts as online. Tests can force a state.
#include <QObject>
#include <optional>

class Connectivity final : public QObject {
  Q_OBJECT
public:
  static Connectivity &instance();
  [[nodiscard]] bool isOnline() const;
  // Overrides the platform's answer (nullopt: follow the platform again).
  void setOverride(std::optional<bool> online);

Q_SIGNALS:
  void onlineChanged(bool online);

private:
  Connectivity();
  std::optional<bool> override_;
  bool lastOnline_ = true;
  void recheck();
};
