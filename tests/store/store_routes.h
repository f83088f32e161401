#pragma once
// The endpoints of the local test store and the images it generates at start.
class LocalStore;

namespace storeroutes {
// Generates the images and registers every fixture endpoint on the store.
void install(LocalStore &store);
}  // namespace storeroutes
