#include "palette/CanvasExport.h"

#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/DrawableShape.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/Shutdown.h"
#include "platform/WorkClock.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

// How long the interface thread draws before it lets waiting events through, and the processor
// time one strip is sized to take (about half of that on an idle machine).
constexpr qint64 stepBudgetNs = 16'000'000;
constexpr qint64 stripWorkNs = 8'000'000;

QList<CanvasExport*>& liveExports() {
    static QList<CanvasExport*> exports;
    return exports;
}

// Signals of the document that concern only the palette's view of it: nothing an export
// draws changes with them.
bool concernsOnlyTheView(const QByteArray& signal) {
    static const QSet<QByteArray> names = {
        "canvasScaleChanged",    "canvasScaleAnchorChanged", "xformChanged",
        "draggableTransformChanged", "canMoveCanvasChanged", "isCroppingChanged",
        "selectedShapeChanged",  "canMoveShapeChanged",      "isPinnedChanged",
        "isSavingChanged",       "windowIDChanged",          "paletteSizeChanged",
        "captureTimeChanged",    "downloadCanvasRequested",  "copyCanvasRequested",
        "closeRequested"};
    return names.contains(signal);
}

} // namespace

CanvasExport::CanvasExport(ImagePaletteContext* ctx, ImageCodecs::Format format, Done done,
                           QObject* parent)
    : QObject(parent), m_ctx(ctx), m_format(format), m_done(std::move(done)) {
    // Made now, so that it hears of the event loop's end and brings this export to its end.
    ExportWorkers::instance();
    liveExports().append(this);
    // A closed palette's export ends at its next step; its worker need not finish first.
    if (ctx) connect(ctx, &QObject::destroyed, this, [this] { m_making.stop(); });
    connect(&m_madeWatcher, &QFutureWatcherBase::finished, this, [this] { step(); });
    begin();
}

CanvasExport::~CanvasExport() {
    liveExports().removeOne(this);
}

void CanvasExport::begin() {
    m_changed = false;
    m_row = 0;
    m_rendering = {}; // the old bitmap goes before the new one is made, and what it was made of
    m_inputs.clear();
    m_inputs.gather();
    if (!m_ctx) {
        deliver({{}, QStringLiteral("The palette has closed."), 0});
        return;
    }
    m_rendering = CanvasRenderer::blankExport(m_ctx, m_format);
    if (m_rendering.image.isNull()) {
        deliver(std::exchange(m_rendering, {}));
        return;
    }
    watch();
    QTimer::singleShot(0, this, &CanvasExport::step);
}

QString CanvasExport::drawRows(int count) {
    m_drawing = true;
    QString failure =
        CanvasRenderer::renderRows(m_rendering.image, m_ctx, m_row, m_row + count, &m_inputs);
    m_drawing = false;
    m_row += count;
    return failure;
}

void CanvasExport::startMaking(const QList<DrawingInputs::Missing>& missing) {
    m_makingKeys.clear();
    QList<DrawingInputs::Maker> makers;
    for (const DrawingInputs::Missing& m : missing) {
        m_makingKeys << m.key;
        makers << m.make;
    }
    m_making = ExportWorkers::instance()->make(makers);
    m_madeWatcher.setFuture(m_making.future());
}

void CanvasExport::advance(bool atOnce) {
    if (!m_done) return;
    // Ended by a termination signal, the process has a second or so: a picture not yet drawn is
    // dropped, and its owner tells why (on stderr, as everything at shutdown). Checked at every
    // turn, so nothing more is drawn once the signal has come, whichever the event loop hears of
    // first.
    if (Shutdown::byTerminationSignal()) {
        deliver({{}, QStringLiteral("Tessarin was asked to end before the image was drawn."), 0});
        return;
    }
    if (m_making.isValid()) {
        // The watcher calls again when the worker is done: at its maker's next step, when it
        // was stopped.
        if (!m_making.isFinished() && !atOnce) return;
        // Nothing when it was stopped: made from what the document was, of no use now.
        const QList<QImage> made = m_making.take();
        for (qsizetype i = 0; i < std::min(made.size(), m_makingKeys.size()); ++i)
            m_inputs.keep(m_makingKeys[i], made[i]);
    }
    if (m_changed || !m_ctx) {
        begin();
        return;
    }
    const int height = m_rendering.image.height();
    // Strips are whole bands of the renderer: a part of a band costs the whole band. A band is
    // a fixed amount of pixels, so what a strip costs besides its pixels (reading the document,
    // preparing each painter) stays small beside them.
    const int band = CanvasRenderer::bandRows(m_rendering.image.size());
    QElapsedTimer clock;
    clock.start();
    while (m_row < height && clock.nsecsElapsed() < stepBudgetNs) {
        const qint64 before = WorkClock::threadNanoseconds();
        const int rows = std::min(m_bandsPerStrip * band, height - m_row);
        // A band that could not be drawn fails the export, as a save that cannot write does:
        // a picture with a blank band or a missing blur is never delivered.
        if (QString failure = drawRows(rows); !failure.isEmpty()) {
            m_rendering = {};
            deliver({{}, std::move(failure), 0});
            return;
        }
        // Drawn with a hole where an input was lacking: set aside, and drawn again, whole, once
        // the worker has made it. Its cost says nothing of a strip's.
        if (const QList<DrawingInputs::Missing> missing = m_inputs.takeMissing();
            !missing.isEmpty()) {
            m_row -= rows;
            startMaking(missing);
            return;
        }
        // Strips are sized by the processor time they took, not the time that passed: on a
        // busy machine a strip takes longer to come round but not more work, so the strips,
        // and the whole export, are the same as on an idle one. Grown by at most twice after
        // a quick one, cut after a slow one (a shadow or a blur made for the first time).
        const double took =
            double(std::max<qint64>(WorkClock::threadNanoseconds() - before, 1000));
        const double factor = std::min(2.0, double(stripWorkNs) / took);
        const int bands = (rows + band - 1) / band;
        m_bandsPerStrip =
            std::clamp(int(bands * factor), 1, std::max(1, (height + band - 1) / band));
    }
    if (m_row < height) {
        QTimer::singleShot(0, this, &CanvasExport::step);
        return;
    }
    deliver(std::exchange(m_rendering, {}));
}

void CanvasExport::watch() {
    for (const auto& c : std::as_const(m_watched))
        disconnect(c);
    m_watched.clear();
    const CanvasManager* canvas = m_ctx->canvasManager();
    const Device* device = canvas->device();
    QList<const QObject*> drawn = {m_ctx.data(), canvas, canvas->backgroundManager(), device,
                                   device ? device->source() : nullptr, m_ctx->shapeManager()};
    for (const ShapePtr& shape : m_ctx->shapeManager()->shapesInDrawingOrder())
        drawn << shape.get();
    if (const ShapePtr drawing = m_ctx->shapeManager()->drawingShape()) drawn << drawing.get();

    const QMetaMethod changed =
        metaObject()->method(metaObject()->indexOfSlot("documentChanged()"));
    for (const QObject* object : std::as_const(drawn)) {
        if (!object) continue;
        const QMetaObject* meta = object->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            if (m.methodType() == QMetaMethod::Signal && !concernsOnlyTheView(m.name()))
                m_watched << connect(object, m, this, changed);
        }
    }
}

void CanvasExport::documentChanged() {
    // Drawing may touch the models' lazy state; only a change from outside counts.
    if (m_drawing) return;
    m_changed = true;
    // What the worker makes is of no use now: it stops, and its watcher calls the next step.
    m_making.stop();
}

void CanvasExport::deliver(CanvasRenderer::Rendering rendering) {
    for (const auto& c : std::as_const(m_watched))
        disconnect(c);
    m_watched.clear();
    liveExports().removeOne(this);
    m_making.stop();
    m_inputs.clear();
    deleteLater();
    if (Done done = std::exchange(m_done, nullptr)) done(std::move(rendering));
}

void CanvasExport::finishAll() {
    const QList<CanvasExport*> exports = liveExports();
    for (CanvasExport* e : exports) {
        QPointer<CanvasExport> alive(e);
        while (alive && alive->m_done)
            alive->advance(true);
    }
}
