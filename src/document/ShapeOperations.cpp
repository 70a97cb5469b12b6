// The palette context's shape operations: add and remove with undo, selection, and putting
// shapes back after a canvas-size change.
#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "platform/UndoManager.h"
#include "shared/ChangeAnimation.h"

void ImagePaletteContext::addShape(const ShapePtr& shape) {
    // A shape already in the set adds nothing, so it records nothing either: an undo recorded
    // here would take away the shape an earlier step added, ahead of the steps in between.
    if (!shape || m_shapeManager->shapeSet().contains(shape->id())) return;
    m_undoManager->registerUndo(
        this, [this, shape] { withAnimation(Springs::shape, [&] { removeShapeAsUndo(shape); }); });
    ShapeSet set = m_shapeManager->shapeSet();
    set.insert(shape->id(), shape);
    m_shapeManager->setShapeSet(set);
}

void ImagePaletteContext::removeShapeAsUndo(const ShapePtr& shape) {
    if (!shape) return;
    ShapeSet set = m_shapeManager->shapeSet();
    const ShapePtr removed = set.take(shape->id());
    m_shapeManager->setShapeSet(set);
    // A shape that left the palette must not stay selected: the delete key and the colour
    // picker would otherwise keep editing a shape nobody can see.
    if (removed && m_shapeManager->selectedShape() &&
        m_shapeManager->selectedShape()->id() == removed->id())
        m_shapeManager->setSelectedShape(nullptr);
    // Put back later, the shape must land on what it marked, wherever the shot lies by then.
    const HeldPlacement held(m_undoManager);
    m_undoManager->registerUndo(this, [this, removed, held] {
        const QTransform toNow = held.toNow();
        if (removed && !toNow.isIdentity())
            removed->setRectScaled(held.rect(removed->rect()), toNow.m11(), toNow.m22());
        withAnimation(Springs::shape, [&] { addShape(removed); });
    });
}

void ImagePaletteContext::removeShape(const ShapePtr& shape) {
    if (!shape) return;
    removeShapeAsUndo(shape);
}

void ImagePaletteContext::selectShape(const ShapePtr& shape) {
    withAnimation(Springs::shape, [&] { m_shapeManager->setSelectedShape(shape); });
    if (shape) shape->setUpdatedTime(DrawableShape::now());
}

void ImagePaletteContext::deselectShape() {
    m_shapeManager->setSelectedShape(nullptr);
}

void ImagePaletteContext::withShapeAnimation(
    const ShapePtr& shape,
    const std::function<void(ImagePaletteContext*, const ShapePtr&)>& action) {
    if (!action) return;
    withAnimation(Springs::shape, [&] { action(this, shape); });
}

ShapePositions ImagePaletteContext::shapePositions() const {
    ShapePositions positions;
    for (const ShapePtr& shape : m_shapeManager->shapeSet())
        positions.insert(shape->id(), shape->rect());
    return positions;
}

void ImagePaletteContext::followShot(const ShapePositions& snapshot, const QRectF& shotBefore) {
    const QRectF shot = m_canvasManager->shotRect();
    const bool scales = shotBefore.width() > 0 && shotBefore.height() > 0;
    const double sx = scales ? shot.width() / shotBefore.width() : 1;
    const double sy = scales ? shot.height() / shotBefore.height() : 1;
    for (const ShapePtr& shape : m_shapeManager->shapeSet()) {
        const auto it = snapshot.constFind(shape->id());
        if (it == snapshot.constEnd()) continue;
        const QRectF r = *it;
        const QRectF placed(shot.x() + (r.x() - shotBefore.x()) * sx,
                            shot.y() + (r.y() - shotBefore.y()) * sy, r.width() * sx,
                            r.height() * sy);
        if (sx == 1 && sy == 1)
            shape->setRect(placed);
        else
            shape->setRectScaled(placed, sx, sy);
    }
}

void ImagePaletteContext::recenterShapes(const ShapePositions& snapshot, double newWidth,
                                         double newHeight, double oldWidth, double oldHeight) {
    followShot(snapshot, m_canvasManager->shotRect().translated(-(newWidth - oldWidth) * 0.5,
                                                                -(newHeight - oldHeight) * 0.5));
}

void ImagePaletteContext::selectBrush(const BrushPtr& brush) {
    withAnimation(Springs::shape, [&] { m_brushManager->setBrush(brush); });
    m_canvasManager->setCanMoveCanvas(!brush);
}
