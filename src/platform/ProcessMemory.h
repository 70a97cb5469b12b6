#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>

#include <functional>

// How the tray process gives memory back. It lives all day and works in bursts (a capture,
// a palette), each of which allocates and frees pictures of several megabytes, many of them
// on worker threads. Between bursts it should hold no more than it did when it started.
namespace ProcessMemory {

// Call once at start, before any thread runs. glibc would otherwise raise its mmap threshold
// to the size of the first large block freed (up to 32 MB) and its trim threshold to twice
// that: from then on every display-sized picture lands in a per-thread heap that keeps the
// freed space, one such heap per pool thread. A fixed threshold keeps large blocks in their
// own mappings, which go back to the system the moment they are freed, and a fixed arena
// count bounds what the small allocations of worker threads can hold.
void adoptLongRunningPolicy();

// Registers what empties one cache that only serves open windows. Any thread; `release`
// must be safe to run on the GUI thread while workers use the cache. Returns a handle for
// removeIdleRelease.
int addIdleRelease(std::function<void()> release);
void removeIdleRelease(int handle);

// Runs every registered release, then returns the heaps' free pages to the system. For the
// moment the last mask or palette has gone.
void releaseIdleMemory();

} // namespace ProcessMemory

// A thread-safe cache of pictures, bounded by their size in kilobytes, that empties itself
// whenever the process goes idle (ProcessMemory::releaseIdleMemory). For pictures that are
// costly to draw again while a palette is open but worth nothing once it has closed.
template <class Key> class IdleImageCache {
public:
    explicit IdleImageCache(qsizetype maxKilobytes) : m_cache(maxKilobytes) {
        m_handle = ProcessMemory::addIdleRelease([this] { clear(); });
    }
    ~IdleImageCache() { ProcessMemory::removeIdleRelease(m_handle); }
    IdleImageCache(const IdleImageCache&) = delete;
    IdleImageCache& operator=(const IdleImageCache&) = delete;

    // A null image when the key is not held.
    QImage object(const Key& key) {
        QMutexLocker lock(&m_mutex);
        const QImage* hit = m_cache.object(key);
        return hit ? *hit : QImage();
    }
    void insert(const Key& key, const QImage& image) {
        QMutexLocker lock(&m_mutex);
        m_cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    }
    void clear() {
        QMutexLocker lock(&m_mutex);
        m_cache.clear();
    }
    qsizetype count() {
        QMutexLocker lock(&m_mutex);
        return m_cache.count();
    }

private:
    QMutex m_mutex;
    QCache<Key, QImage> m_cache;
    int m_handle = 0;
};
