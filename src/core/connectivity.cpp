/*
 * Tracks network reachability for the process: the platform's reachability signal and setOverride
 * both run recheck, which emits onlineChanged only when isOnline's answer differs from the last
 * one reported.
 */
#include "core/connectivity.h"

#include <QNetworkInformation>

Connectivity &Connectivity::instance() {
  static Connectivity *inst = new Connectivity;
  return *inst;
}

Connectivity::Connectivity() {
  if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this] { recheck(); });
  }
  // Seeded here so that recheck reports only real changes, not the state at start-up.
  lastOnline_ = isOnline();
}

bool Connectivity::isOnline() const {
  if (override_) return *override_;
  auto *info = QNetworkInformation::instance();
  if (!info) return true;
  const auto r = info->reachability();
  // Unknown, local or site-only reachability still counts as online; only Disconnected is offline.
  return r != QNetworkInformation::Reachability::Disconnected;
}

void Connectivity::setOverride(std::optional<bool> online) {
  override_ = online;
  recheck();
}

void Connectivity::recheck() {
  const bool now = isOnline();
  if (now == lastOnline_) return;
  lastOnline_ = now;
  Q_EMIT onlineChanged(now);
}
