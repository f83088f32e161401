#pragma once
// Single instances keyed by type: made at once or on first request, owned
// by the registry, destroyed in reverse order of creation.

#include <QString>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace di {
// Type-keyed factories and the instances they made. UI thread only.
class Registry {
public:
  Registry() = default;
  Registry(const Registry &) = delete;
  Registry &operator=(const Registry &) = delete;
  ~Registry() { clear(); }

  // Destroys the instances, newest first, and forgets the factories.
  void clear();

  // The instance of T, made now when there is none yet; null (with a
  // warning) when T has no factory.
  template <typename T>
  [[nodiscard]] T *get() {
    return static_cast<T *>(obtain(typeid(T), typeid(T).name()));
  }
  template <typename T>
  [[nodiscard]] bool isCreated() const {
    return created(typeid(T));
  }

protected:
  using Factory = std::function<std::shared_ptr<void>()>;
  // False (with a warning) when the type already has a factory.
  bool add(std::type_index type, const char *name, Factory factory);
  // The instance, made now when there is none; null when the type has no
  // factory, the factory gave nothing or threw, or it asked for itself.
  void *obtain(std::type_index type, const char *name);
  [[nodiscard]] bool created(std::type_index type) const;

  template <typename T, typename F>
  static Factory wrap(F factory) {
    return [factory = std::move(factory)]() -> std::shared_ptr<void> {
      std::unique_ptr<T> made = factory();
      return std::shared_ptr<T>(std::move(made));
    };
  }

private:
  struct Slot {
    Factory factory;
    std::shared_ptr<void> instance;
    bool building = false;
  };
  std::unordered_map<std::type_index, Slot> slots_;
  std::vector<std::type_index> order_;  // creation order
};
}  // namespace di

// The route module's bindings. Factories give an owned instance without a
// QObject parent: the injector deletes it.
class Injector final : public di::Registry {
public:
  Injector();
  ~Injector();

  // The most recently created injector still alive; null when there is none.
  static Injector *instance();

  // Creates the instance at once.
  template <typename T, typename F>
  void bindSingleton(F factory) {
    if (add(typeid(T), typeid(T).name(), wrap<T>(std::move(factory)))) obtain(typeid(T), typeid(T).name());
  }
  // Creates the instance at its first get<T>().
  template <typename T, typename F>
  void bindLazySingleton(F factory) {
    add(typeid(T), typeid(T).name(), wrap<T>(std::move(factory)));
  }
};
