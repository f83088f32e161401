/*
 * Holds one process-wide pointer to the installed preference store, which install sets and
 * installed returns.
 */
#include "core/preference_store.h"

namespace {
PreferenceStore *current = nullptr;
}  // namespace

PreferenceStore *PreferenceStore::installed() { return current; }

void PreferenceStore::install(PreferenceStore *store) { current = store; }
