#pragma once

#include "document/DrawableLine.h"
#include "document/OnlySupportGesture.h"

#include <QPainterPath>
#include <QPointer>
#include <memory>

class ImagePaletteContext;
class QPainter;

// How a line is drawn: a quadratic curve stroked in the line's colour over a wide blue halo
// while the line is selected. The halo is also the line's hit area.
namespace LineShape {

// The drawing box: start, end and control point grown by 25 on every side; origin rect-local.
struct LayoutBox {
    double width = 0;
    double height = 0;
    double originX = 0;
    double originY = 0;
};
LayoutBox layoutBox(const DrawableLine& line);

// The curve in canvas coordinates.
QPainterPath curvePath(const DrawableLine& line);
QPainterPath hitArea(const DrawableLine& line);
double haloOpacity(const DrawableLine& line, const ImagePaletteContext* ctx);

// marks: on screen, where a selected line shows its halo.
void paint(QPainter& painter, const DrawableLine& line, const ImagePaletteContext* ctx,
           bool marks);

} // namespace LineShape

// Whether a curve-handle drag has changed the line yet.
struct ControllerState {
    bool shouldDrag = false;
};

// The start, curve and end handles of a line. End handles move one end while the other
// stays; the curve handle bends the line through the pointer. One drag, one undo step.
class LineFrameController {
public:
    static constexpr double knobSize = 16;

    LineFrameController(ImagePaletteContext* ctx, std::shared_ptr<DrawableLine> shape,
                        LineMemo* memo);

    const ControllerState& state() const { return m_state; }
    double handleOpacity() const;

    // Handle centres in canvas coordinates.
    QPointF startHandleCentre() const;
    QPointF curveHandleCentre() const;
    QPointF endHandleCentre() const;

    void beginEndpointDrag();
    void dragStartHandle(const DragValue& drag);
    void dragEndHandle(const DragValue& drag);
    void commitEndpointDrag();
    void beginCurveDrag();
    void dragCurveHandle(const DragValue& drag);
    void commitCurveDrag(const DragValue& drag);

    OnlySupportGesture startGesture;
    OnlySupportGesture curveGesture;
    OnlySupportGesture endGesture;

    void paint(QPainter& painter) const;

private:
    bool canMoveShape() const;
    void moveEnd(bool start, const DragValue& drag);

    QPointer<ImagePaletteContext> m_ctx;
    std::shared_ptr<DrawableLine> m_shape;
    QPointer<LineMemo> m_memo;
    ControllerState m_state;
    // Whether the start step of the end-handle drag under way has run.
    bool m_endpointDragBegun = false;
};
