/*
 * Process-wide counter, starting at 1; each end() raises it, invalidating every earlier value.
 */
#include "services/auth_session.h"

#include <atomic>

namespace {
std::atomic<quint64> generation{1};
}  // namespace

quint64 AuthSession::current() { return generation.load(std::memory_order_acquire); }

void AuthSession::end() { generation.fetch_add(1, std::memory_order_acq_rel); }
