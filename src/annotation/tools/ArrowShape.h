#pragma once

#include "annotation/core/FrameOperator.h"
#include "document/DrawableArrow.h"
#include "document/OnlySupportGesture.h"

#include <QPainterPath>
#include <QPointer>
#include <memory>

class ImagePaletteContext;
class QPainter;

// How an arrow is drawn: a thin shaft and a triangular head, filled and stroked in the
// arrow's colour, over a wide blue halo while the arrow is selected. The halo is also the
// arrow's hit area.
namespace ArrowShape {

// The arrow's drawing area: its points grown by 25 on every side. origin is rect-local.
struct LayoutBox {
    double width = 0;
    double height = 0;
    double offsetX = 0;
    double offsetY = 0;
    double originX = 0;
    double originY = 0;
};
LayoutBox layoutBox(const DrawableArrow& arrow);

// Appends the closed arrow polygon along the positive x axis: shaft width a, head base at v,
// head width b, tip at l.
void arrowPolygon(QPainterPath& path, double a, double v, double b, double l);
// The polygon laid from start to end; empty when they coincide (an arrow has no direction).
QPainterPath arrowPath(QPointF start, QPointF end);

// The halo's outline in canvas coordinates: what a tap or drag on the arrow must hit.
QPainterPath hitArea(const DrawableArrow& arrow);
double haloOpacity(const DrawableArrow& arrow, const ImagePaletteContext* ctx);

// marks: on screen, where a selected arrow shows its halo.
void paint(QPainter& painter, const DrawableArrow& arrow, const ImagePaletteContext* ctx,
           bool marks);

} // namespace ArrowShape

// The two knobs on an arrow's start and end. Dragging one moves that end while the other
// stays on the canvas; one drag is one undo step.
class ArrowFrameController {
public:
    static constexpr double knobSize = 12;

    ArrowFrameController(ImagePaletteContext* ctx, std::shared_ptr<DrawableArrow> shape,
                         ArrowMemo* memo);

    bool isDraggingStart() const { return m_isDraggingStart; }
    bool isDraggingEnd() const { return m_isDraggingEnd; }
    double handleOpacity(bool isDragging) const;

    // Knob centres in canvas coordinates.
    QPointF startKnobCentre() const;
    QPointF endKnobCentre() const;

    void beginStartDrag();
    void dragStartHandle(const DragValue& drag);
    void commitStartDrag();
    void beginEndDrag();
    void dragEndHandle(const DragValue& drag);
    void commitEndDrag();

    // The knobs' drags, wired to the steps above.
    OnlySupportGesture startGesture;
    OnlySupportGesture endGesture;

    void paint(QPainter& painter) const;

private:
    void begin(bool& dragging);
    void commit(bool& dragging);
    bool canMoveShape() const;

    QPointer<ImagePaletteContext> m_ctx;
    std::shared_ptr<DrawableArrow> m_shape;
    QPointer<ArrowMemo> m_memo;
    bool m_isDraggingStart = false;
    bool m_isDraggingEnd = false;
};

// The soft shadow under knobs and handles: black at 0.33 fading out over radius points.
void paintKnobShadow(QPainter& painter, QPointF centre, double knobSize, double radius);
