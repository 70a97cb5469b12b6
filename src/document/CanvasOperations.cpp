// The palette context's canvas-size operations: inset, padding, aspect ratio and the refresh
// after a new source. Every one keeps the annotations in place relative to the canvas centre.
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "platform/UndoManager.h"
#include "shared/ChangeAnimation.h"

void ImagePaletteContext::moveAllShapes(double dx, double dy) {
    if (dx == 0 && dy == 0) return;
    followShot(shapePositions(), m_canvasManager->shotRect().translated(-dx, -dy));
}

void ImagePaletteContext::setInset(const ShapePositions& snapshot, double newInset, double oldInset,
                                   double oldWidth, double oldHeight) {
    m_undoManager->registerUndo(this,
                                [this, oldInset, newInset] { restoreInset(oldInset, newInset); });
    withAnimation(Springs::canvas, [&] { applyInset(snapshot, newInset, oldWidth, oldHeight); });
}

void ImagePaletteContext::restoreInset(double inset, double replaced) {
    // Only the plain frame shows an inset and the control that changes it. A step made there
    // and replayed over the laptop keeps its place in the history (its redo comes back) but
    // leaves the laptop alone: an inset it cannot show could not be taken back either.
    if (!qobject_cast<const NoDevice*>(device())) {
        m_undoManager->registerUndo(this,
                                    [this, inset, replaced] { restoreInset(replaced, inset); });
        return;
    }
    const QSizeF size = m_canvasManager->canvasSize();
    setInset(shapePositions(), inset, replaced, size.width(), size.height());
}

void ImagePaletteContext::applyInset(const ShapePositions& snapshot, double inset, double oldWidth,
                                     double oldHeight) {
    device()->setInset(inset);
    m_canvasManager->updateMinExpandWidth();
    const QSizeF size = m_canvasManager->canvasSize();
    reapplyPadding(m_canvasManager->padding(), size.width(), size.height());
    const QSizeF after = m_canvasManager->canvasSize();
    recenterShapes(snapshot, after.width(), after.height(), oldWidth, oldHeight);
}

void ImagePaletteContext::updateInset(double inset, bool moveShapes) {
    const QSizeF size0 = m_canvasManager->canvasSize();
    device()->setInset(inset);
    m_canvasManager->updateMinExpandWidth();
    const QSizeF size1 = m_canvasManager->canvasSize();
    reapplyPadding(m_canvasManager->padding(), size1.width(), size1.height());
    if (moveShapes)
        moveAllShapes((size1.width() - size0.width()) * 0.5,
                      (size1.height() - size0.height()) * 0.5);
}

void ImagePaletteContext::setPadding(const ShapePositions& snapshot, double newPadding,
                                     double oldPadding, double oldWidth, double oldHeight) {
    m_undoManager->registerUndo(this, [this, oldPadding] { restorePadding(oldPadding); });
    withAnimation(Springs::canvas,
                  [&] { applyPadding(snapshot, newPadding, oldWidth, oldHeight); });
}

void ImagePaletteContext::restorePadding(double padding) {
    const QSizeF size = m_canvasManager->canvasSize();
    setPadding(shapePositions(), padding, m_canvasManager->padding(), size.width(), size.height());
}

void ImagePaletteContext::applyPadding(const ShapePositions& snapshot, double padding,
                                       double oldWidth, double oldHeight) {
    m_canvasManager->setPadding(padding);
    const QSizeF size = m_canvasManager->canvasSize();
    recenterShapes(snapshot, size.width(), size.height(), oldWidth, oldHeight);
}

void ImagePaletteContext::reapplyPadding(double padding, double oldWidth, double oldHeight) {
    m_canvasManager->setPadding(padding);
    const QSizeF size = m_canvasManager->canvasSize();
    moveAllShapes((size.width() - oldWidth) * 0.5, (size.height() - oldHeight) * 0.5);
}

void ImagePaletteContext::setAspectRatio(const AspectRatio& ratio) {
    const AspectRatio old = m_canvasManager->aspectRatio();
    m_undoManager->registerUndo(this, [this, old] { setAspectRatio(old); });
    applyAspectRatio(ratio);
}

void ImagePaletteContext::applyAspectRatio(const AspectRatio& ratio) {
    m_canvasManager->setAspectRatio(ratio);
    m_canvasManager->updateMinExpandWidth();
    const QSizeF size = m_canvasManager->canvasSize();
    reapplyPadding(m_canvasManager->padding(), size.width(), size.height());
    fitCanvasInView();
}

void ImagePaletteContext::refreshCanvasLayout() {
    m_canvasManager->updateMinExpandWidth();
    const QSizeF size = m_canvasManager->canvasSize();
    reapplyPadding(m_canvasManager->padding(), size.width(), size.height());
}

void ImagePaletteContext::fitCanvasInView() {
    if (m_paletteSize.isEmpty()) return;
    // The image area is the palette size plus a 100-point plate all round; the canvas keeps a
    // little of it free so its edges never touch the window's rounded border.
    constexpr double plate = 100;
    constexpr double clearance = 20;
    const QSizeF room = m_paletteSize.grownBy(
        QMarginsF(plate - clearance, plate - clearance, plate - clearance, plate - clearance));
    const double fit = CanvasManager::fittingScale(m_canvasManager->canvasSize(), room);
    m_canvasManager->setCanvasScale(fit >= 1 ? CanvasManager::startScale() : fit);
    m_canvasManager->setXform(QTransform());
    m_canvasManager->setDraggableTransform(QTransform());
}

Devices ImagePaletteContext::deviceKind() const {
    return ::deviceKind(device());
}

void ImagePaletteContext::chooseDevice(Devices kind) {
    if (deviceKind() == kind || !device()) return;
    // The crop overlay lives only on the plain frame; a mode the user could no longer see or
    // leave would keep the annotations hidden.
    m_canvasManager->setIsCropping(false);
    const ShapePositions snapshot = shapePositions();
    const QRectF shotBefore = m_canvasManager->shotRect();
    withAnimation(Springs::shape, [&] {
        m_canvasManager->setDevice(makeDevice(kind, device()->source()));
        refreshCanvasLayout();
        followShot(snapshot, shotBefore);
        fitCanvasInView();
    });
}
