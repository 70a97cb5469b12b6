#include "palette/ImageCanvas.h"

#include "annotation/core/AnnotationLayer.h"
#include "annotation/core/CanvasInput.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "palette/CanvasExport.h"
#include "palette/CanvasRenderer.h"
#include "palette/ImageSaver.h"
#include "platform/ImageCodecs.h"
#include "platform/Shutdown.h"
#include "shared/Alert.h"
#include "shared/ChangeAnimation.h"
#include "shared/Config.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

ImageCanvas::ImageCanvas(ImagePaletteContext* ctx, PaletteHost* paletteHost, QWidget* host)
    : QObject(host), m_ctx(ctx), m_paletteHost(paletteHost), m_host(host),
      m_annotations(new AnnotationLayer(ctx, paletteHost, this)) {
    connect(m_annotations, &AnnotationLayer::needsRepaint, this, &ImageCanvas::needsRepaint);
    connect(m_annotations, &AnnotationLayer::shapeNeedsRepaint, this,
            &ImageCanvas::shapeNeedsRepaint);
    connect(m_annotations, &AnnotationLayer::drawingNeedsRepaint, this,
            &ImageCanvas::drawingNeedsRepaint);
    // Direct, so the palette's isSaving is still set while the canvas renders.
    connect(ctx, &ImagePaletteContext::downloadCanvasRequested, this,
            &ImageCanvas::onDownloadCanvas, Qt::DirectConnection);
    connect(ctx, &ImagePaletteContext::copyCanvasRequested, this, &ImageCanvas::onCopyCanvas,
            Qt::DirectConnection);
}

ImageCanvas::~ImageCanvas() = default;

void ImageCanvas::paint(QPainter& painter, const std::optional<CanvasRenderer::Geometry>& geometry,
                        CanvasRenderer::Options::Layers layers) const {
    if (!m_ctx) return;
    CanvasRenderer::Options options;
    options.drawingShapeOpacity = m_annotations->canvasInput()->shapeOpacity();
    options.overlays = !m_ctx->isSaving();
    options.geometry = geometry;
    options.cropping = m_ctx->canvasManager()->isCropping();
    options.layers = layers;
    CanvasRenderer::render(painter, m_ctx, options);
}

void ImageCanvas::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    if (busy)
        m_work.emplace();
    else
        m_work.reset();
    Q_EMIT busyChanged();
}

void ImageCanvas::holdWindowOpen() {
    m_holdOpen = true;
    QWidget* window = m_host ? m_host->window() : nullptr;
    if (window && window != m_filteredWindow) {
        window->installEventFilter(this);
        m_filteredWindow = window;
    }
}

bool ImageCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_filteredWindow && event->type() == QEvent::Close && m_holdOpen) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ImageCanvas::closePalette() {
    m_holdOpen = false;
    if (m_ctx) m_ctx->requestClose();
}

void ImageCanvas::finish(bool ok, const QString& title, const QString& reason) {
    setBusy(false);
    if (ok) {
        closePalette();
        return;
    }
    // A failure found during the post is reported after it: the palette asks its window to
    // close right after posting, and that close must still be refused.
    QTimer::singleShot(0, this, [this] { m_holdOpen = false; });
    showAlertSoon(this, title, reason);
}

void ImageCanvas::exportThen(ImageCodecs::Format format,
                             const std::function<void(CanvasRenderer::Rendering)>& use) {
    setBusy(true);
    new CanvasExport(m_ctx, format, use, this);
}

bool ImageCanvas::mayStartExport() const {
    // Once the process is ending only what was started is finished: a save begun now (a
    // Return that reached the palette after the signal) would hold the process while it draws.
    return m_ctx && m_ctx->isSaving() && !m_busy && !Shutdown::hasBegun();
}

void ImageCanvas::onDownloadCanvas() {
    if (!mayStartExport()) return;
    holdWindowOpen();
    const QString title = QStringLiteral("Could not save the image");
    const auto fail = [this, title](const QString& reason) {
        Q_EMIT saveFailed(reason);
        finish(false, title, reason);
    };
    {
        UnanimatedChange plain;
        m_ctx->shapeManager()->setSelectedShape(nullptr);
    }
    Config* config = m_paletteHost ? m_paletteHost->config() : nullptr;
    ImageConfig* imageConfig = m_paletteHost ? m_paletteHost->imageConfig() : nullptr;
    if (!config || !imageConfig) {
        fail(QStringLiteral("The settings could not be loaded."));
        return;
    }
    // The file is named for the moment of the save, however long the drawing takes.
    const ImageStorageFormat format = imageConfig->formatOnStorage();
    const QString path = config->screenshotPath(format);
    // Told before the drawing, which takes long for a large canvas, rather than after it.
    if (const QString problem = ImageSaver::destinationProblem(path); !problem.isEmpty()) {
        fail(problem);
        return;
    }
    // Drawn at the largest scale the chosen format holds: a tall card fits PNG at a larger one
    // than WebP.
    exportThen(format, [this, title, format, path, fail](CanvasRenderer::Rendering rendering) {
        if (rendering.image.isNull()) {
            fail(rendering.error);
            return;
        }
        ImageSaver::saveAsync(path, format, std::move(rendering.image), rendering.scale, this,
                              [this, title](const SaveOutcome& outcome) {
                                  if (outcome.ok)
                                      Q_EMIT saved(outcome.path);
                                  else
                                      Q_EMIT saveFailed(outcome.error);
                                  finish(outcome.ok, title, outcome.error);
                              });
    });
}

void ImageCanvas::onCopyCanvas() {
    if (!mayStartExport()) return;
    holdWindowOpen();
    const QString title = QStringLiteral("Could not copy the image");
    {
        UnanimatedChange plain;
        m_ctx->shapeManager()->setSelectedShape(nullptr);
    }
    // The clipboard gets PNG.
    exportThen(ImageCodecs::Format::png, [this, title](CanvasRenderer::Rendering rendering) {
        if (rendering.image.isNull()) {
            Q_EMIT copyFailed(rendering.error);
            finish(false, title, rendering.error);
            return;
        }
        // Encode off the GUI thread, then offer the PNG bytes as they are: pasting a large
        // image elsewhere then costs no encoding while the other application waits.
        auto* watcher = new QFutureWatcher<ImageCodecs::Encoded>(this);
        connect(watcher, &QFutureWatcher<ImageCodecs::Encoded>::finished, this,
                [this, watcher, title] {
                    const ImageCodecs::Encoded png = watcher->result();
                    watcher->deleteLater();
                    if (!png.ok()) {
                        Q_EMIT copyFailed(png.error);
                        finish(false, title, png.error);
                        return;
                    }
                    // The PNG alone: what GTK and Qt programs and browsers paste from. A
                    // QImage beside it would have Qt convert it on the interface thread into
                    // every format a reader names (a clipboard manager names them all at once),
                    // and Qt carries only one transfer in pieces to a reader at a time, so a
                    // second large form asked with it would never arrive.
                    auto* mime = new QMimeData;
                    mime->setData(QStringLiteral("image/png"), png.data);
                    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
                    Q_EMIT copied();
                    finish(true, title, {});
                });
        watcher->setFuture(
            QtConcurrent::run([image = std::move(rendering.image), scale = rendering.scale] {
                return ImageCodecs::encodePNG(image, scale);
            }));
    });
}
