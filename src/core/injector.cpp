/*
 * Implements the type-keyed registry. add stores one factory per std::type_index, obtain runs it
 * on first request and records the creation order, and clear destroys instances newest first. Each
 * Injector makes itself the process-wide current one on construction and stops being it on
 * destruction. Warnings name types through demangling.
 */
#include "core/injector.h"

#include <QDebug>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>

namespace {
// When demangling fails, the mangled name is shown as it is.
QString readable(const char *mangled) {
  int status = 0;
  char *plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  const QString name = QString::fromLatin1(status == 0 && plain ? plain : mangled);
  std::free(plain);
  return name;
}
}  // namespace

namespace di {
void Registry::clear() {
  // Newest first: a later instance may hold on to an earlier one.
  while (!order_.empty()) {
    const std::type_index type = order_.back();
    order_.pop_back();
    auto it = slots_.find(type);
    if (it == slots_.end()) continue;
    // The slot is emptied before the destructor runs, so created() is false for this type while it
    // is destroyed.
    std::shared_ptr<void> doomed = std::move(it->second.instance);
    it->second.instance.reset();
    doomed.reset();
  }
  slots_.clear();
}

bool Registry::add(std::type_index type, const char *name, Factory factory) {
  // The first factory stays; later ones for the same type are dropped.
  if (slots_.count(type)) {
    qWarning() << "Injector: a second binding of" << readable(name) << "is ignored";
    return false;
  }
  slots_.emplace(type, Slot{std::move(factory), nullptr, false});
  return true;
}

void *Registry::obtain(std::type_index type, const char *name) {
  auto it = slots_.find(type);
  if (it == slots_.end()) {
    qWarning() << "Injector: nothing bound for" << readable(name);
    return nullptr;
  }
  if (it->second.instance) return it->second.instance.get();
  // Set while the factory runs, so a direct or indirect request for the same type returns null
  // instead of recursing.
  if (it->second.building) {
    qWarning() << "Injector: the factory of" << readable(name) << "asks for itself";
    return nullptr;
  }
  it->second.building = true;
  std::shared_ptr<void> made;
  try {
    // Copied: the factory may bind or ask for other types, which can move the slots.
    const Factory factory = it->second.factory;
    if (factory) made = factory();
  } catch (const std::exception &e) {
    qWarning() << "Injector: the factory of" << readable(name) << "failed:" << e.what();
  } catch (...) {
    qWarning() << "Injector: the factory of" << readable(name) << "failed";
  }
  // Looked up again because the factory may have rehashed or cleared the map.
  it = slots_.find(type);
  if (it == slots_.end()) return nullptr;  // cleared meanwhile
  it->second.building = false;
  // Nothing is stored, so the next obtain runs the factory again.
  if (!made) return nullptr;
  it->second.instance = std::move(made);
  order_.push_back(type);
  return it->second.instance.get();
}

bool Registry::created(std::type_index type) const {
  const auto it = slots_.find(type);
  return it != slots_.end() && it->second.instance != nullptr;
}
}  // namespace di

namespace {
Injector *currentInjector = nullptr;
}

Injector::Injector() { currentInjector = this; }

// Cleared here, while the derived object is still whole, before Registry's own destructor.
Injector::~Injector() {
  if (currentInjector == this) currentInjector = nullptr;
  clear();
}

Injector *Injector::instance() { return currentInjector; }
