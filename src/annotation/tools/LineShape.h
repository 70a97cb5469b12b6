#pragma once

#include "annotation/tools/TwoPointShape.h"
#include "document/DrawableLine.h"

#include <QPainterPath>
#include <memory>

class ImagePaletteContext;
class QPainter;

// How a line is drawn: a quadratic curve stroked in the line's colour over a wide blue halo
// while the line is selected. The halo is also the line's hit area.
namespace LineShape {

using TwoPointShape::haloOpacity;
using TwoPointShape::LayoutBox;
// The drawing box: start, end and control point grown by 25 on every side.
LayoutBox layoutBox(const DrawableLine& line);

// The curve in canvas coordinates.
QPainterPath curvePath(const DrawableLine& line);
QPainterPath hitArea(const DrawableLine& line);

// marks: on screen, where a selected line shows its halo.
void paint(QPainter& painter, const DrawableLine& line, const ImagePaletteContext* ctx, bool marks);

} // namespace LineShape

// Whether a curve-handle drag has changed the line yet.
struct ControllerState {
    bool shouldDrag = false;
};

// The start, curve and end handles of a line. The end handles are the two-point ones, and a
// straight line's curve handle follows its midpoint; the curve handle bends the line through
// the pointer. One drag, one undo step.
class LineFrameController : public TwoPointFrameController {
public:
    static constexpr double knobSize = 16;

    LineFrameController(ImagePaletteContext* ctx, std::shared_ptr<DrawableLine> shape,
                        LineMemo* memo);

    const ControllerState& state() const { return m_state; }

    // Handle centres in canvas coordinates.
    QPointF startHandleCentre() const { return startCentre(); }
    QPointF curveHandleCentre() const;
    QPointF endHandleCentre() const { return endCentre(); }

    void beginEndpointDrag() { beginHandleDrag(m_endpointDragBegun); }
    void dragStartHandle(const DragValue& drag) { moveEndpoint(true, drag); }
    void dragEndHandle(const DragValue& drag) { moveEndpoint(false, drag); }
    void commitEndpointDrag() { commitHandleDrag(m_endpointDragBegun); }
    void beginCurveDrag() { memorize(); }
    void dragCurveHandle(const DragValue& drag);
    void commitCurveDrag(const DragValue& drag);

    OnlySupportGesture startGesture;
    OnlySupportGesture curveGesture;
    OnlySupportGesture endGesture;

    void paint(QPainter& painter) const;

private:
    DrawableLine& line() const { return static_cast<DrawableLine&>(*m_shape); }
    void moveEndpoint(bool start, const DragValue& drag);

    ControllerState m_state;
    // Whether the start step of the end-handle drag under way has run.
    bool m_endpointDragBegun = false;
};
