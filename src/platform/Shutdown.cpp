#include "platform/Shutdown.h"

#include <atomic>

namespace {
// Written from a signal handler: only a lock-free atomic may be.
std::atomic<bool> begun{false};
std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);
} // namespace

bool Shutdown::hasBegun() {
    return begun.load();
}

void Shutdown::begin() {
    begun.store(true);
}

bool Shutdown::byTerminationSignal() {
    return signalled.load();
}

void Shutdown::beginOnSignal() {
    signalled.store(true);
    begun.store(true);
}
