#include "store_routes.h"

#include "local_store.h"

namespace storeroutes {
void installHome(LocalStore &) {}
}  // namespace storeroutes
