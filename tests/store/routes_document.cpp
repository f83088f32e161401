#include "store_routes.h"

#include "local_store.h"

namespace storeroutes {
void installDocument(LocalStore &) {}
}  // namespace storeroutes
