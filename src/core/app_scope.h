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
  // Made now on the first look-up; null (with a warning) when T has no factory.
  template <typename T>
  [[nodiscard]] T *get() {
    return static_cast<T *>(obtain(typeid(T), typeid(T).name()));
  }
  template <typename T>
  [[nodiscard]] bool isCreated() const {
    return created(typeid(T));
  }
};
