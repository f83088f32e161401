#pragma once
// Screens that scripts/screens renders. Each area adds a file here that
// registers its screens with LORVENDA_SCREEN.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class LocalStore;

namespace screens {
struct Context {
  LocalStore *store = nullptr;
  QString dataDir;
};
struct Entry {
  QString name;
  // Builds the screen for one grab; the harness owns and deletes it.
  std::function<QWidget *(Context &)> make;
  // Milliseconds to let the screen load (network, animations) before the grab.
  int settleMs = 600;
};
std::vector<Entry> &entries();
struct Registrar {
  explicit Registrar(Entry e) { entries().push_back(std::move(e)); }
};
}  // namespace screens

#define LORVENDA_SCREEN_CAT2(a, b) a##b
#define LORVENDA_SCREEN_CAT(a, b) LORVENDA_SCREEN_CAT2(a, b)
#define LORVENDA_SCREEN(...) \
  static screens::Registrar LORVENDA_SCREEN_CAT(lorvendaScreen_, __LINE__)(screens::Entry{__VA_ARGS__});
