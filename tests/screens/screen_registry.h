#pragma once
// Screens that scripts/screens renders. Each area adds a file here with a
// function that writes its pictures (one per screen, width form and locale)
// into the folder it is given, and registers it with LORVENDA_SCREENS.
#include <QString>
#include <functional>
#include <vector>

namespace screens {
using Grabber = std::function<void(const QString &outDir)>;
std::vector<Grabber> &grabbers();
struct Registrar {
  explicit Registrar(Grabber g) { grabbers().push_back(std::move(g)); }
};
}  // namespace screens

#define LORVENDA_SCREENS_CAT2(a, b) a##b
#define LORVENDA_SCREENS_CAT(a, b) LORVENDA_SCREENS_CAT2(a, b)
#define LORVENDA_SCREENS(fn) static screens::Registrar LORVENDA_SCREENS_CAT(lorvendaScreens_, __LINE__)(fn);
