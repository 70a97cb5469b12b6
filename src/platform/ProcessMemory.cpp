#include "platform/ProcessMemory.h"

#include <QList>
#include <QMutex>

#include <malloc.h>
#include <utility>

namespace ProcessMemory {

namespace {

// Pictures and backing stores are far above this; Qt's small allocations far below it.
constexpr int kMmapThreshold = 256 * 1024;
constexpr int kTrimThreshold = 1024 * 1024;
constexpr int kArenaMax = 2;

struct Registry {
    QMutex mutex;
    QList<std::pair<int, std::function<void()>>> releases;
    int nextHandle = 1;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

void adoptLongRunningPolicy() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_ARENA_MAX, kArenaMax);
#endif
}

int addIdleRelease(std::function<void()> release) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const int handle = r.nextHandle++;
    r.releases.append({handle, std::move(release)});
    return handle;
}

void removeIdleRelease(int handle) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.releases.removeIf([handle](const auto& entry) { return entry.first == handle; });
}

void releaseIdleMemory() {
    Registry& r = registry();
    // Run outside the lock: a release takes its cache's own lock, and a worker holding that
    // one may be registering a new cache.
    QList<std::pair<int, std::function<void()>>> releases;
    {
        QMutexLocker lock(&r.mutex);
        releases = r.releases;
    }
    for (const auto& entry : std::as_const(releases))
        entry.second();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace ProcessMemory
