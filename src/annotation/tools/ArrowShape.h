#pragma once

#include "annotation/tools/TwoPointShape.h"
#include "document/DrawableArrow.h"

#include <QPainterPath>
#include <memory>

class ImagePaletteContext;
class QPainter;

// How an arrow is drawn: a thin shaft and a triangular head, filled and stroked in the
// arrow's colour, over a wide blue halo while the arrow is selected. The halo is also the
// arrow's hit area.
namespace ArrowShape {

using TwoPointShape::haloOpacity;
using TwoPointShape::LayoutBox;
// The arrow's drawing area: its points grown by 25 on every side.
LayoutBox layoutBox(const DrawableArrow& arrow);

// Appends the closed arrow polygon along the positive x axis: shaft width a, head base at v,
// head width b, tip at l.
void arrowPolygon(QPainterPath& path, double a, double v, double b, double l);
// The polygon laid from start to end; empty when they coincide (an arrow has no direction).
QPainterPath arrowPath(QPointF start, QPointF end);

// The halo's outline in canvas coordinates: what a tap or drag on the arrow must hit.
QPainterPath hitArea(const DrawableArrow& arrow);

// marks: on screen, where a selected arrow shows its halo.
void paint(QPainter& painter, const DrawableArrow& arrow, const ImagePaletteContext* ctx,
           bool marks);

} // namespace ArrowShape

// The two knobs on an arrow's start and end. A knob hides while it is dragged.
class ArrowFrameController : public TwoPointFrameController {
public:
    static constexpr double knobSize = 12;

    ArrowFrameController(ImagePaletteContext* ctx, std::shared_ptr<DrawableArrow> shape,
                         ArrowMemo* memo);

    bool isDraggingStart() const { return m_isDraggingStart; }
    bool isDraggingEnd() const { return m_isDraggingEnd; }

    // Knob centres in canvas coordinates.
    QPointF startKnobCentre() const { return startCentre(); }
    QPointF endKnobCentre() const { return endCentre(); }

    void beginStartDrag() { beginHandleDrag(m_isDraggingStart); }
    void dragStartHandle(const DragValue& drag) { moveEnd(true, drag); }
    void commitStartDrag() { commitHandleDrag(m_isDraggingStart); }
    void beginEndDrag() { beginHandleDrag(m_isDraggingEnd); }
    void dragEndHandle(const DragValue& drag) { moveEnd(false, drag); }
    void commitEndDrag() { commitHandleDrag(m_isDraggingEnd); }

    // The knobs' drags, wired to the steps above.
    OnlySupportGesture startGesture;
    OnlySupportGesture endGesture;

    void paint(QPainter& painter) const;

private:
    bool m_isDraggingStart = false;
    bool m_isDraggingEnd = false;
};
