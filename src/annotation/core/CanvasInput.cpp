#include "annotation/core/CanvasInput.h"

#include "document/Brush.h"
#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "platform/Spring.h"
#include "shared/ChangeAnimation.h"

#include <cmath>

namespace {
const char* const opacityKey = "shapeOpacity";
}

CanvasInput::CanvasInput(ImagePaletteContext* ctx, PaletteHost* host, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_host(host) {}

bool CanvasInput::blocked() const {
    return !m_ctx || m_ctx->canvasManager()->isCropping() || m_ctx->isPinned() ||
           !m_ctx->shapeManager()->canMoveShape();
}

void CanvasInput::setShapeOpacity(double value) {
    // The raster engine paints an opacity in whole 256ths, rounded down: a step of the fade
    // within one paints the same pixels, so it is no change, and nothing is painted again.
    value = std::floor(value * 256) / 256;
    if (m_shapeOpacity == value) return;
    m_shapeOpacity = value;
    Q_EMIT shapeOpacityChanged();
}

void CanvasInput::handleTap(QPointF location) {
    if (blocked()) return;
    withAnimation(Springs::shape, [&] { m_ctx->deselectShape(); });
    // The tool is read afresh at each step: a tool's own hooks may switch tools.
    if (const BrushPtr brush = m_ctx->brushManager()->brush()) {
        if (const ShapePtr shape = brush->onTap(m_ctx, m_host, location)) {
            m_ctx->addShape(shape);
            m_ctx->selectShape(shape);
        }
    }
    if (!m_ctx) return;
    if (const BrushPtr brush = m_ctx->brushManager()->brush())
        brush->afterTap(m_ctx, m_host, location);
}

void CanvasInput::handleDragChanged(const DragValue& drag) {
    if (!m_ctx) return;
    ShapeManager* shapes = m_ctx->shapeManager();
    if (blocked()) {
        shapes->setDrawingShape(nullptr);
        return;
    }
    const BrushPtr brush = m_ctx->brushManager()->brush();
    if (!brush) return;
    const ShapePtr shape = brush->onDrag(m_ctx, m_host, drag);
    if (!shape) return;
    // The shape fades in once, as the drag starts drawing it: started again at every move, the
    // fade would never end, and the shape would be painted again at every frame between moves.
    const bool starts = !shapes->drawingShape();
    shapes->setDrawingShape(shape);
    if (starts)
        animateSpring(this, opacityKey, m_shapeOpacity, 1.0, Spring{0.3, 1.0},
                      [this](double v) { setShapeOpacity(v); });
    UnanimatedChange plain;
    shapes->setSelectedShape(nullptr);
}

void CanvasInput::handleDragEnded(const DragValue& drag) {
    if (blocked() || !m_ctx->shapeManager()->drawingShape()) return;
    ShapeManager* shapes = m_ctx->shapeManager();
    if (const BrushPtr brush = m_ctx->brushManager()->brush()) {
        if (const ShapePtr shape = brush->onDrag(m_ctx, m_host, drag)) {
            m_ctx->addShape(shape);
            withAnimation(Springs::shape, [&] { shapes->setSelectedShape(shape); });
            shape->setUpdatedTime(DrawableShape::now());
        }
    }
    shapes->setDrawingShape(nullptr);
    // Same key with equal ends: stops a fade-in still running and sets the value at once.
    animateSpring(this, opacityKey, 0.5, 0.5, Spring{0.3, 1.0},
                  [this](double v) { setShapeOpacity(v); });
    if (const BrushPtr brush = m_ctx->brushManager()->brush())
        brush->afterDrag(m_ctx, m_host, drag);
}

void CanvasInput::cancelDrag() {
    if (m_ctx) m_ctx->shapeManager()->setDrawingShape(nullptr);
    animateSpring(this, opacityKey, 0.5, 0.5, Spring{0.3, 1.0},
                  [this](double v) { setShapeOpacity(v); });
}
