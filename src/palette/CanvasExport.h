#pragma once

#include "palette/CanvasRenderer.h"
#include "palette/ExportWorkers.h"
#include "platform/DrawingInputs.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

class ImagePaletteContext;

// Draws a palette's canvas for a save or a copy (CanvasRenderer::blankExport, renderRows) a
// strip of rows at a time on the GUI thread, with the event loop running between strips, so the
// palette answers input while a long canvas is drawn. The models are only ever read on their own
// thread, and the bitmap is the one the renderer draws in one go, pixel for pixel.
//
// The work is the same whatever else runs: a strip is sized by the processor time the last one
// took on this thread (never by the time that passed, which a busy machine stretches), is made
// of whole bands of the renderer (a fixed number of pixels each), and costs in proportion to
// its rows. What the painters need of the whole canvas (a card's bitmap for its blur areas, its
// redaction, a frame's shadow) is made once for all the strips, whichever strip asks for it
// first, and dropped when the picture is delivered or started again. It can take the whole
// card's work, so it is never made on this thread: the painters gather what they lack
// (DrawingInputs), a strip that lacked something is set aside, a worker (ExportWorkers) makes it
// from the values the painters snapshot while the event loop runs, and the strip is drawn again,
// whole, once it is kept (a card's redaction, made from its bitmap, may take a second round).
// A strip that cannot be drawn (a bitmap it needs is too large to allocate) ends the export with
// the reason: no picture with a blank band or a missing blur is delivered.
//
// The picture is of one moment: a change to anything the canvas shows (an edit, a highlighting
// that arrives) starts the drawing again, so no file holds half of one state and half of
// another. Zooming, panning and selecting change nothing drawn and go on freely.
//
// The worker belongs to the export: when the export is started again or destroyed (its palette
// closed, the process ending) its worker stops at its next step, and what it made is thrown away.
// Quit waits for an export with the event loop running (its owner holds a Quit::Work). Should
// the event loop end otherwise, finishAll draws the strips left at once, waiting for what the
// worker makes (the only time anything waits for what a worker makes: ExportWorkers::finish,
// when the event loop ends and when ExportWorkers goes, waits too, but only for the workers it
// has just stopped to return, each maker at its next step or its end), and `done` runs before
// the application goes, so a save the user asked for still reaches the saver. Once a
// termination signal has come, what is still being drawn is dropped instead (`done` gets the
// reason) and its worker stopped. Either way ExportWorkers joins every worker before the
// application object goes.
class CanvasExport : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(CanvasRenderer::Rendering)>;

    // Starts at once; `done` gets the bitmap, drawn at the scale that fits `format`, or the
    // reason there is none, exactly once, unless the export is destroyed first (with its
    // parent). The bitmap has no other owner. The export deletes itself once it has delivered.
    CanvasExport(ImagePaletteContext* ctx, ImageCodecs::Format format, Done done,
                 QObject* parent);
    ~CanvasExport() override;

    // Brings every export to its end now, the event loop being over: drawn to its last strip,
    // or dropped after a termination signal. ExportWorkers calls it when the event loop ends.
    static void finishAll();

private Q_SLOTS:
    void documentChanged();

private:
    void begin();
    void step() { advance(false); }
    // `atOnce`: the event loop has ended; what the worker makes is waited for.
    void advance(bool atOnce);
    // Empty when drawn; else why the rows could not be (renderRows).
    QString drawRows(int count);
    void startMaking(const QList<DrawingInputs::Missing>& missing);
    void watch();
    void deliver(CanvasRenderer::Rendering rendering);

    QPointer<ImagePaletteContext> m_ctx;
    ImageCodecs::Format m_format;
    Done m_done;
    CanvasRenderer::Rendering m_rendering;
    // What the painters made of the whole canvas, for every strip of this drawing.
    DrawingInputs m_inputs;
    // The inputs the worker is making, under these keys.
    ExportWorkers::Job m_making;
    QStringList m_makingKeys;
    QFutureWatcher<QList<QImage>> m_madeWatcher;
    int m_row = 0;
    int m_bandsPerStrip = 1;
    bool m_changed = false;
    bool m_drawing = false;
    QList<QMetaObject::Connection> m_watched;
};
