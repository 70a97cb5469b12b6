/*
 * Worker threads for export makers, with one owner kept in a guarded static. `make` runs the
 * makers on the owner's pool and gives the job a shared stop flag, and the owner keeps only a weak
 * reference to that flag. `finish` raises every flag still alive and then joins the pool. When the
 * application quits, the owner first finishes the exports, then waits for the writes, then
 * finishes itself.
 */
#include "palette/ExportWorkers.h"

#include "palette/CanvasExport.h"
#include "palette/ImageSaver.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {
QPointer<ExportWorkers>& theOwner() {
    static QPointer<ExportWorkers> owner;
    return owner;
}
} // namespace

ExportWorkers::ExportWorkers(QObject* parent) : QObject(parent) {
    // The first instance becomes the owner. The guard clears when it is destroyed, and `instance`
    // then makes a new one.
    if (!theOwner()) theOwner() = this;
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ExportWorkers::finishAtQuit);
}

ExportWorkers::~ExportWorkers() {
    finish();
}

ExportWorkers* ExportWorkers::instance() {
    if (!theOwner()) new ExportWorkers(QCoreApplication::instance());
    return theOwner();
}

void ExportWorkers::finishAtQuit() {
    if (theOwner() != this) return;
    // In this order: an export drawn to its end may still ask a worker, and its save is then
    // started and waited for; only then is nothing left for a worker to make.
    CanvasExport::finishAll();
    ImageSaver::waitForPendingWrites();
    finish();
}

ExportWorkers::Job ExportWorkers::make(const QList<DrawingInputs::Maker>& makers) {
    // Dropping the expired entries keeps the list from growing with each export.
    m_stops.removeIf([](const std::weak_ptr<std::atomic<bool>>& stop) { return stop.expired(); });
    Job job;
    job.m_stop = std::make_shared<std::atomic<bool>>(false);
    m_stops << job.m_stop;
    job.m_future = QtConcurrent::run(
        &m_pool, [makers, stop = job.m_stop] { return DrawingInputs::makeAll(makers, *stop); });
    return job;
}

void ExportWorkers::finish() {
    for (const std::weak_ptr<std::atomic<bool>>& weak : std::as_const(m_stops))
        if (const auto stop = weak.lock()) stop->store(true);
    m_stops.clear();
    m_pool.waitForDone();
}

bool ExportWorkers::waitForIdle(int msecs) {
    return m_pool.waitForDone(msecs);
}

ExportWorkers::Job& ExportWorkers::Job::operator=(Job&& other) noexcept {
    if (this != &other) {
        // Stops the job being replaced before taking over the other one.
        stop();
        m_future = std::exchange(other.m_future, {});
        m_stop = std::exchange(other.m_stop, {});
    }
    return *this;
}

QList<QImage> ExportWorkers::Job::take() {
    if (!m_future.isValid()) return {};
    // `result()` waits for the worker. Clearing the future makes a second `take` return empty.
    QList<QImage> made = std::exchange(m_future, {}).result();
    // Checked after the wait, so a stop raised during it also discards the result.
    const bool stopped = m_stop && m_stop->load();
    m_stop.reset();
    return stopped ? QList<QImage>() : made;
}

void ExportWorkers::Job::stop() {
    if (m_stop) m_stop->store(true);
}
