#pragma once

#include "platform/DrawingInputs.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

// The threads that make what exports need of the whole canvas (DrawingInputs makers: a card's
// bitmap and its redaction, a frame's shadow), and their one owner. Those makers draw with the
// application's fonts, so no worker may outlive the application object: the owner's lifetime is
// the application's (the Tessarin object holds it), and every worker is stopped and joined when
// the event loop ends, whatever ended it (after the exports still drawn are finished or dropped
// and the writes waited for: see CanvasExport::finishAll), and again when the owner goes.
//
// A job belongs to the export that asked for it: dropping the export stops it at its maker's
// next step, and it is never waited for on the interface thread while the event loop runs.
//
// Main thread only. Where no owner was made (a test that draws exports without the app), the
// first export makes one owned by the application object.
class ExportWorkers : public QObject {
    Q_OBJECT
public:
    explicit ExportWorkers(QObject* parent = nullptr);
    ~ExportWorkers() override;

    static ExportWorkers* instance();

    // What one export has asked its worker to make; dropping it (or `stop`) stops the worker.
    class Job {
    public:
        Job() = default;
        ~Job() { stop(); }
        Job(Job&&) noexcept = default;
        Job& operator=(Job&& other) noexcept;
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

        bool isValid() const { return m_future.isValid(); }
        bool isFinished() const { return m_future.isFinished(); }
        const QFuture<QList<QImage>>& future() const { return m_future; }
        // What the makers made, in their order, waiting for them if need be. Null once stopped:
        // what a stopped worker made is no one's.
        QList<QImage> take();
        void stop();

    private:
        friend class ExportWorkers;
        QFuture<QList<QImage>> m_future;
        std::shared_ptr<std::atomic<bool>> m_stop;
    };

    // Runs `makers` one after another on a worker.
    Job make(const QList<DrawingInputs::Maker>& makers);

    // Stops every job and waits for the workers. The exports that asked for them get nothing.
    void finish();
    // Whether no worker is busy, or none is any more after `msecs`.
    bool waitForIdle(int msecs);

private:
    void finishAtQuit();

    QThreadPool m_pool;
    // The stop of every job started; the jobs' own go with them.
    QList<std::weak_ptr<std::atomic<bool>>> m_stops;
};
