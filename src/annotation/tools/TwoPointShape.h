#pragma once

#include "document/DrawableTwoPoint.h"
#include "document/OnlySupportGesture.h"

#include <QColor>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <memory>

class ImagePaletteContext;
class QPainter;

// What an arrow and a line share on screen: the drawing box around their points and the
// selection halo, which is also their hit area.
namespace TwoPointShape {

// The drawing box: start, end and middle point grown by 25 on every side. origin is
// rect-local; offset is where the rect's own box sits, centred in it.
struct LayoutBox {
    double width = 0;
    double height = 0;
    double offsetX = 0;
    double offsetY = 0;
    double originX = 0;
    double originY = 0;
};
LayoutBox layoutBox(const DrawableTwoPoint& shape, QPointF middle);

bool isSelected(const DrawableShape& shape, const ImagePaletteContext* ctx);
// Shown while the shape is selected; otherwise so faint that it is unseen yet still takes the
// pointer.
double haloOpacity(const DrawableTwoPoint& shape, const ImagePaletteContext* ctx);
QColor haloColor();

} // namespace TwoPointShape

// The soft shadow under knobs and handles: black at 0.33 fading out over radius points.
void paintKnobShadow(QPainter& painter, QPointF centre, double knobSize, double radius);
// Knobs of knobSize on the centres, at the opacity, with every shadow under every knob;
// nothing when the opacity is below 0.01.
void paintKnobs(QPainter& painter, std::initializer_list<QPointF> centres, double knobSize,
                double opacity);

// The handles on the two ends of an arrow or a line. Dragging one moves that end while the
// other stays on the canvas; one drag is one undo step. Each change of a drag is computed from
// the memo filled when it began.
class TwoPointFrameController {
public:
    TwoPointFrameController(ImagePaletteContext* ctx, std::shared_ptr<DrawableTwoPoint> shape,
                            TwoPointMemo* memo);

    // Handle centres in canvas coordinates.
    QPointF startCentre() const;
    QPointF endCentre() const;

    // 0 while the palette saves; faint while the handle is dragged or the shape is not
    // selected; else 1.
    double handleOpacity(bool isDragging = false) const;

protected:
    // A drag of the handle's parts: the begin and change steps get the drag's value.
    static OnlySupportGesture handleGesture(std::function<void()> begin,
                                            std::function<void(const DragValue&)> change,
                                            std::function<void(const DragValue&)> end);
    bool canMoveShape() const;
    // Brings the shape to the top and fills the memo from it.
    void memorize();
    // The steps of an end-handle drag. `dragging` is the drag's own flag: only a drag whose
    // begin step ran records an undo step. moveEnd is false when it changed nothing.
    void beginHandleDrag(bool& dragging);
    bool moveEnd(bool start, const DragValue& drag);
    void commitHandleDrag(bool& dragging);

    QPointer<ImagePaletteContext> m_ctx;
    std::shared_ptr<DrawableTwoPoint> m_shape;
    QPointer<TwoPointMemo> m_memo;
};
