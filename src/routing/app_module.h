#pragma once
// The route module: the injector's bindings and the whole route table.
#include "core/router.h"
#include "routing/screen_factories.h"

#include <QList>

class Injector;

class AppModule {
public:
  explicit AppModule(ScreenFactories factories = ScreenFactories::defaults());

  // AuthService at once; DashboardCubit and LibraryCubit on first use.
  void binds(Injector &injector) const;
  // The 12 top-level routes, "/" with its 31 children, in declaration order.
  [[nodiscard]] QList<Route> routes() const;

private:
  void defineWindowsRoutes_(QList<Route> &routes) const;
  [[nodiscard]] std::vector<Route> shellChildren_() const;

  ScreenFactories factories_;
};
