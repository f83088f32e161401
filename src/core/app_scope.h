#pragma once
// The application-wide state holders: each made by its registered factory
// on first look-up, all destroyed in reverse order of creation at exit.

#include "core/injector.h"

class AppScope final : public di::Registry {
public:
  AppScope() = default;

  // The process-wide scope; it is emptied when the application object goes.
  static AppScope &instance();

  // Factories give an owned instance without a QObject parent.
  template <typename T, typename F>
  void registerFactory(F factory) {
    add(typeid(T), typeid(T).name(), wrap<T>(std::move(factory)));
  }
};
