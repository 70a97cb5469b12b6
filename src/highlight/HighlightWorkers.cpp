#include "highlight/HighlightWorkers.h"

#include <QCoreApplication>
#include <QThread>

namespace {

Q_GLOBAL_STATIC(HighlightWorkers, processWorkers)

} // namespace

HighlightWorkers::HighlightWorkers() {
    // Each card gets a thread of its own up to this many, so one long text never holds up the
    // next card; idle threads go soon, taking their match memory with them.
    m_pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    m_pool.setExpiryTimeout(2000);
}

HighlightWorkers::~HighlightWorkers() {
    stopAll();
}

HighlightWorkers* HighlightWorkers::instance() {
    if (processWorkers.isDestroyed()) return nullptr;
    static const bool hooked = [] {
        // Joined while the application still stands, its resources and caches with it: at
        // quit, or as it is destroyed where it never ran an event loop.
        qAddPostRoutine([] {
            if (HighlightWorkers* workers = instance()) workers->stopAll();
        });
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
                if (HighlightWorkers* workers = instance()) workers->stopAll();
            });
        return true;
    }();
    Q_UNUSED(hooked);
    return processWorkers();
}

void HighlightWorkers::start(std::function<void()> job, CancelFlag cancel) {
    if (cancel) {
        QMutexLocker lock(&m_mutex);
        m_active.append(cancel);
    }
    m_pool.start([this, job = std::move(job), cancel] {
        job();
        if (!cancel) return;
        QMutexLocker lock(&m_mutex);
        m_active.removeOne(cancel);
    });
}

void HighlightWorkers::stopAll() {
    {
        QMutexLocker lock(&m_mutex);
        for (const CancelFlag& flag : std::as_const(m_active))
            flag->store(true);
    }
    m_pool.waitForDone();
}
