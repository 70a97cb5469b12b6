#pragma once

#include "document/OnlySupportGesture.h"
#include "document/PaletteHost.h"
#include "palette/CanvasRenderer.h"
#include "platform/Quit.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class AnnotationLayer;
class DrawableShape;
class ImagePaletteContext;
class QPainter;
class QWidget;

// The composed canvas of one palette as the palette shows it, plus what the canvas does on
// its own: the canvas-level tap and drag of a drawing tool, and the save and copy its palette
// posts. It paints at canvas size in canvas points; the image view places, scales and moves it.
//
// Save and copy act only while the palette's isSaving is true. The canvas is drawn in strips
// between events and encoded on a worker, so the palette answers input meanwhile. The palette
// closes once the file is really written or the clipboard really filled; until then, and after
// a failure (reported in an alert), the palette window refuses to close, so the user's work is
// never lost. A destination that cannot take the file fails the save before any drawing. Once
// the process has begun to end (Shutdown) no new save or copy starts; Quit waits for one under
// way to reach its file or the clipboard, and its failure goes to stderr.
class ImageCanvas : public QObject {
    Q_OBJECT
public:
    // host is the widget the canvas is drawn in; its window is the palette window.
    ImageCanvas(ImagePaletteContext* ctx, PaletteHost* paletteHost, QWidget* host);
    ~ImageCanvas() override;

    ImagePaletteContext* ctx() const { return m_ctx; }
    PaletteHost* paletteHost() const { return m_paletteHost; }

    // Draws with the model's layout, or with an easing one the view passes.
    void paint(QPainter& painter, const std::optional<CanvasRenderer::Geometry>& geometry = {},
               CanvasRenderer::Options::Layers layers = CanvasRenderer::Options::Layers::all) const;

    // The annotations' views and the current tool's canvas input; the image view feeds it
    // presses in canvas points.
    AnnotationLayer* annotations() const { return m_annotations; }

    // True while a save or copy of this palette is being written.
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    void busyChanged();
    // The outcome of the last save: the file written, or why nothing was.
    void saved(const QString& path);
    void saveFailed(const QString& reason);
    void copied();
    void copyFailed(const QString& reason);
    void needsRepaint();
    // One annotation looks different: only where it was and where it is now need painting.
    void shapeNeedsRepaint(const DrawableShape* shape);
    void drawingNeedsRepaint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mayStartExport() const;
    void onDownloadCanvas();
    void onCopyCanvas();
    // Draws the export (CanvasExport) for `format` while the palette stays responsive, then
    // hands it on.
    void exportThen(ImageCodecs::Format format,
                    const std::function<void(CanvasRenderer::Rendering)>& use);
    void setBusy(bool busy);
    void finish(bool ok, const QString& title, const QString& reason);
    void closePalette();
    void holdWindowOpen();

    QPointer<ImagePaletteContext> m_ctx;
    QPointer<PaletteHost> m_paletteHost;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_filteredWindow;
    AnnotationLayer* m_annotations = nullptr;
    bool m_busy = false;
    // Held while busy: Quit ends the process only once the file is written or the clipboard
    // filled.
    std::optional<Quit::Work> m_work;
    // Refuse the close that follows a post until the outcome is known.
    bool m_holdOpen = false;
};
