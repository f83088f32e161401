#pragma once
// Lets several QtTest classes share one executable per area.
#include <QObject>
#include <functional>
#include <vector>

namespace testreg {
struct Entry {
  const char *name;
  std::function<QObject *()> make;
};
std::vector<Entry> &entries();
template <typename T>
struct Registrar {
  explicit Registrar(const char *name) {
    entries().push_back({name, [] { return static_cast<QObject *>(new T); }});
  }
};
}  // namespace testreg

#define LORVENDA_TEST(Class) static testreg::Registrar<Class> lorvendaTestRegistrar_##Class(#Class);
