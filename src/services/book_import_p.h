#pragma once
#include "core/background.h"

// Shared by the import's sources.
namespace bookimport::detail {
// The threads of an import (each its own, never a shared pool's) give way to
// the interface thread when the machine is busy: they share its process's
// slice of the processor, and the interface must keep its frames. Measured:
// at the normal level the import ends no sooner on a busy machine, while the
// interface's longest pause grows severalfold; nice 5 it is.
inline void yieldToInterface() { background::yieldToInterface(5); }
}  // namespace bookimport::detail
