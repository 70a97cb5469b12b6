#include "document/DrawableLine.h"

#include "document/ImagePaletteContext.h"
#include "platform/UndoManager.h"

#include <cmath>

QPointF DrawableLine::controlPoint() const {
    const QPointF s = startPoint();
    const QPointF e = endPoint();
    if (!isBent()) return (s + e) / 2;
    const QPointF p = storedDragPoint();
    const double d1 = std::hypot(p.x() - s.x(), p.y() - s.y());
    const double d2 = std::hypot(p.x() - e.x(), p.y() - e.y());
    // A bend point on an end leaves no direction to bend in: draw the curve through that end
    // with the point itself as control, which keeps the line drawable.
    if (!(d1 > 0) || !(d2 > 0)) return p;
    const double k = std::sqrt(d1 * d2) * 0.5;
    return p + k * ((p - s) / d1 + (p - e) / d2);
}

void DrawableLine::setRectScaled(const QRectF& rect, double sx, double sy) {
    // The curve's point is rect-local: it scales with the rect so the curve keeps its shape.
    const QPointF point = storedDragPoint();
    storeDragPoint(QPointF(point.x() * sx, point.y() * sy));
    setRect(rect);
}

void DrawableLine::setDragPoint(bool hasDragged, QPointF point) {
    if (setBent(hasDragged)) Q_EMIT hasDraggedChanged();
    storeDragPoint(point);
}

void DrawableLine::setDragPointUndoable(bool hasDragged, QPointF point) {
    const QPointF oldPoint = storedDragPoint();
    const bool oldHasDragged = isBent();
    if (UndoManager* undo = undoManager()) {
        std::shared_ptr<DrawableShape> self = weak_from_this().lock();
        const HeldPlacement held(undo);
        undo->registerUndo(this, [this, self, oldHasDragged, oldPoint, held] {
            setDragPointUndoable(oldHasDragged, held.scaled(oldPoint));
        });
    }
    setDragPoint(hasDragged, point);
}

ShapePtr LineBrush::onDrag(ImagePaletteContext* ctx, PaletteHost*, const DragValue& drag) {
    auto line = std::make_shared<DrawableLine>(
        ToolRules::newShapeColor(ctx, drawableColor()->type()), ctx->undoManager(),
        ToolRules::startDirectionX(drag.startLocation, drag.location),
        ToolRules::startDirectionY(drag.startLocation, drag.location), ToolRules::dragRect(drag));
    line->updateDragPoint({0, 0});
    return line;
}

void LineMemo::memorize(const DrawableTwoPoint& line) {
    TwoPointMemo::memorize(line);
    store(m_lastHasDragged, line.isBent());
}

void LineMemo::reset() {
    TwoPointMemo::reset();
    store(m_lastHasDragged, false);
}
