#pragma once

#include <QList>
#include <QMutex>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

// The threads highlighting runs on, owned by one object that lives as long as the process.
// At quit (QCoreApplication::aboutToQuit, as the image saver waits for its writes), and again
// as the application object is destroyed, every job still queued or running is told to stop
// and the threads are joined, so no highlight runs on while the process tears down its
// resources and caches.
class HighlightWorkers {
public:
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    HighlightWorkers();
    ~HighlightWorkers();
    HighlightWorkers(const HighlightWorkers&) = delete;
    HighlightWorkers& operator=(const HighlightWorkers&) = delete;

    // The process's workers; nullptr once they are gone at exit.
    static HighlightWorkers* instance();

    // Runs `job` on a worker thread. stopAll() raises `cancel`, if given, before joining.
    void start(std::function<void()> job, CancelFlag cancel = {});
    // Raises the cancel flag of every job queued or running and waits until all have ended.
    void stopAll();

private:
    QMutex m_mutex;
    QList<CancelFlag> m_active;
    QThreadPool m_pool;
};
