#pragma once
// Sign-out generation: work that may outlive a sign-out (a sync, a favourites fetch) takes
// AuthSession::current() when it starts and writes nothing once AuthSession::isCurrent(taken) is false.
#include <QtGlobal>

class AuthSession final {
public:
  // The generation of the account on this machine now; any thread may ask.
  [[nodiscard]] static quint64 current();
  [[nodiscard]] static bool isCurrent(quint64 generation) { return generation == current(); }
  // Called by sign-out and the login screen's clear-data action before they
  // remove anything, so work started earlier cannot write it back.
  static void end();
};
