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
// Names of the grabbers, where given (empty otherwise), in the same order.
std::vector<QString> &grabberNames();
struct Registrar {
  explicit Registrar(Grabber g, const char *name = "") {
    grabbers().push_back(std::move(g));
    grabberNames().push_back(QString::fromLatin1(name));
  }
};
}  // namespace screens

#define LORVENDA_SCREENS_CAT2(a, b) a##b
#define LORVENDA_SCREENS_CAT(a, b) LORVENDA_SCREENS_CAT2(a, b)
#define LORVENDA_SCREENS(fn) static screens::Registrar LORVENDA_SCREENS_CAT(lorvendaScreens_, __LINE__)(fn);
// A grabber that LORVENDA_SCREENS_ONLY=<name> runs alone.
#define LORVENDA_NAMED_SCREENS(fn, name) \
  static screens::Registrar LORVENDA_SCREENS_CAT(lorvendaScreens_, __LINE__)(fn, name);
