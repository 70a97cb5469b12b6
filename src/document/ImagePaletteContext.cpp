#include "document/ImagePaletteContext.h"

#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/PresetManager.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/UndoManager.h"

#include <QPointer>

ImagePaletteContext::ImagePaletteContext(const QString& windowID, Source* source,
                                         const QDateTime& captureTime, QObject* parent)
    : QObject(parent), m_windowID(windowID), m_captureTime(captureTime) {
    if (source && !source->parent()) source->setParent(this);
    m_undoManager = new UndoManager(this);
    m_shapeManager = new ShapeManager(this);
    m_presetManager = new PresetManager(this);
    m_brushManager = new BrushManager(this);
    m_canvasManager = new CanvasManager(source, this);
    // The undo history keeps annotations against the shot: a frame change is no step of its
    // own, yet moves and scales the shot on the canvas.
    m_undoManager->setContentPlacement([this] {
        const QRectF shot = m_canvasManager->shotRect();
        const Source* shown = this->source();
        const double sx = shown && shown->width() > 0 ? shot.width() / shown->width() : 1;
        const double sy = shown && shown->height() > 0 ? shot.height() / shown->height() : 1;
        return QTransform(sx, 0, 0, sy, shot.x(), shot.y());
    });
    connect(m_canvasManager, &CanvasManager::canMoveCanvasChanged, this,
            &ImagePaletteContext::canMoveCanvasChanged);
}

ImagePaletteContext::~ImagePaletteContext() {
    // Undo steps hold shapes whose colour objects and undo manager die with us; drop the
    // steps first so no handler can outlive what it points at.
    m_undoManager->removeAllActions();
    m_undoManager->setContentPlacement({});
}

void ImagePaletteContext::setWindowID(const QString& value) {
    if (m_windowID == value) return;
    m_windowID = value;
    Q_EMIT windowIDChanged();
}

void ImagePaletteContext::setPaletteSize(const QSizeF& value) {
    if (m_paletteSize == value) return;
    m_paletteSize = value;
    Q_EMIT paletteSizeChanged();
}

void ImagePaletteContext::setCaptureTime(const QDateTime& value) {
    if (m_captureTime == value) return;
    m_captureTime = value;
    Q_EMIT captureTimeChanged();
}

void ImagePaletteContext::setIsPinned(bool value) {
    if (m_isPinned == value) return;
    m_isPinned = value;
    Q_EMIT isPinnedChanged();
    Q_EMIT canMoveCanvasChanged();
}

void ImagePaletteContext::setIsSaving(bool value) {
    if (m_isSaving == value) return;
    m_isSaving = value;
    Q_EMIT isSavingChanged();
}

Device* ImagePaletteContext::device() const {
    return m_canvasManager->device();
}

Source* ImagePaletteContext::source() const {
    return device() ? device()->source() : nullptr;
}

void ImagePaletteContext::post(void (ImagePaletteContext::*request)()) {
    // A receiver may close the window itself, and the window may own this context.
    QPointer<ImagePaletteContext> self(this);
    setIsSaving(true);
    Q_EMIT(this->*request)();
    if (!self) return;
    Q_EMIT closeRequested();
    if (self) setIsSaving(false);
}

void ImagePaletteContext::downloadCanvas() {
    post(&ImagePaletteContext::downloadCanvasRequested);
}

void ImagePaletteContext::copyCanvas() {
    post(&ImagePaletteContext::copyCanvasRequested);
}

QTransform ImagePaletteContext::canvasTransform() const {
    const QTransform x = m_canvasManager->xform();
    const QTransform d = m_canvasManager->draggableTransform();
    const double tx = d.dx();
    const double ty = d.dy();
    // Translate in xform's own coordinate space.
    return QTransform(x.m11(), x.m12(), x.m21(), x.m22(), x.dx() + x.m11() * tx + x.m21() * ty,
                      x.dy() + x.m12() * tx + x.m22() * ty);
}

bool ImagePaletteContext::canMoveCanvas() const {
    return !m_isPinned && m_canvasManager->canMoveCanvas();
}
