/*
 * Lays out, paints and drags what arrows and lines share: the drawing box around their points, the
 * selection halo, the knobs with their shadows and the end handles. A handle drag runs as
 * beginHandleDrag, then moveEnd for each change, then commitHandleDrag. The begin step fills the
 * memo with the shape's geometry, and each change rebuilds the shape from that memo plus the
 * drag's total translation. The commit records one undo step from the memo's old values to the
 * shape's new ones, then clears the memo.
 */
#include "annotation/tools/TwoPointShape.h"

#include "annotation/core/FrameOperator.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "shared/NamedColors.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace {
constexpr double margin = 25;
constexpr double hiddenHalo = 1e-10;
constexpr double hiddenHandle = 1e-6;
} // namespace

namespace TwoPointShape {

// Points are rect-local. Example: start (0,0), end (100,40), middle (50,-20) and a 100 by 40 rect
// give width 150 and height 110. originX is -25 because the middle is not left of both ends, and
// originY is -45 because it is above both. offsetX is 25 and offsetY is (110-50-40)/2+25 = 35.
LayoutBox layoutBox(const DrawableTwoPoint& shape, QPointF middle) {
    const QPointF s = shape.startPoint();
    const QPointF e = shape.endPoint();
    const QPointF m = middle;
    const double minX = std::min({s.x(), e.x(), m.x()});
    const double maxX = std::max({s.x(), e.x(), m.x()});
    const double minY = std::min({s.y(), e.y(), m.y()});
    const double maxY = std::max({s.y(), e.y(), m.y()});
    LayoutBox box;
    box.width = maxX - minX + 2 * margin;
    box.height = maxY - minY + 2 * margin;
    box.originX = m.x() < std::min(s.x(), e.x()) ? m.x() - margin : -margin;
    box.originY = m.y() < std::min(s.y(), e.y()) ? m.y() - margin : -margin;
    box.offsetX = (box.width - 2 * margin - shape.rect().width()) / 2 + margin;
    box.offsetY = (box.height - 2 * margin - shape.rect().height()) / 2 + margin;
    return box;
}

// Shapes are matched by id, not by pointer; with no context nothing counts as selected.
bool isSelected(const DrawableShape& shape, const ImagePaletteContext* ctx) {
    if (!ctx) return false;
    const ShapePtr selected = ctx->shapeManager()->selectedShape();
    return selected && selected->id() == shape.id();
}

double haloOpacity(const DrawableTwoPoint& shape, const ImagePaletteContext* ctx) {
    return isSelected(shape, ctx) ? 1.0 : hiddenHalo;
}

QColor haloColor() {
    QColor c = NamedColors::blue();
    c.setAlphaF(0.6f);
    return c;
}

} // namespace TwoPointShape

// The gradient keeps its darkest stops up to the knob's own edge, then fades to clear over the
// extra radius. With knobSize 20 and radius 10, the outer radius is 20 and the inner stop falls at
// 0.5.
void paintKnobShadow(QPainter& painter, QPointF centre, double knobSize, double radius) {
    const double outer = knobSize / 2 + radius;
    QRadialGradient gradient(centre, outer);
    const double inner = knobSize / 2 / outer;
    gradient.setColorAt(0, QColor(0, 0, 0, 84));
    gradient.setColorAt(inner, QColor(0, 0, 0, 60));
    gradient.setColorAt(1, QColor(0, 0, 0, 0));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, outer, outer);
    painter.restore();
}

// Every shadow is painted in a first loop, so no shadow lands on a neighbouring knob. The opacity
// multiplies the painter's current one, and save/restore keeps it from reaching later painting.
void paintKnobs(QPainter& painter, std::initializer_list<QPointF> centres, double knobSize,
                double opacity) {
    if (opacity < 0.01) return;
    const FrameOperator knob{knobSize, knobSize};
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    for (const QPointF& c : centres)
        paintKnobShadow(painter, c, knobSize, 10);
    for (const QPointF& c : centres)
        knob.paint(painter, c);
    painter.restore();
}

TwoPointFrameController::TwoPointFrameController(ImagePaletteContext* ctx,
                                                 std::shared_ptr<DrawableTwoPoint> shape,
                                                 TwoPointMemo* memo)
    : m_ctx(ctx), m_shape(std::move(shape)), m_memo(memo) {}

OnlySupportGesture
TwoPointFrameController::handleGesture(std::function<void()> begin,
                                       std::function<void(const DragValue&)> change,
                                       std::function<void(const DragValue&)> end) {
    // The progress and transaction arguments are dropped, and begin ignores the drag value as
    // well.
    return OnlySupportGesture(
        GestureMask::all,
        [begin](const DragValue&, GestureProgress, GestureTransaction&) { begin(); },
        [change](const DragValue& d, GestureProgress, GestureTransaction&) { change(d); },
        std::move(end));
}

QPointF TwoPointFrameController::startCentre() const {
    return m_shape->rect().topLeft() + m_shape->startPoint();
}

QPointF TwoPointFrameController::endCentre() const {
    return m_shape->rect().topLeft() + m_shape->endPoint();
}

double TwoPointFrameController::handleOpacity(bool isDragging) const {
    if (m_ctx && m_ctx->isSaving()) return 0;
    if (isDragging) return hiddenHandle;
    return TwoPointShape::isSelected(*m_shape, m_ctx) ? 1.0 : hiddenHandle;
}

bool TwoPointFrameController::canMoveShape() const {
    return m_ctx && m_ctx->shapeManager()->canMoveShape();
}

void TwoPointFrameController::memorize() {
    m_shape->setUpdatedTime(DrawableShape::now());
    if (m_memo) m_memo->memorize(*m_shape);
}

void TwoPointFrameController::beginHandleDrag(bool& dragging) {
    memorize();
    dragging = true;
}

// Only the dragged end takes the translation; the other comes unchanged from the memo, so the rect
// and start directions are recomputed from both points on every change. Nothing is touched when
// moving is not allowed or the memo is gone.
bool TwoPointFrameController::moveEnd(bool start, const DragValue& drag) {
    if (!canMoveShape() || !m_memo) return false;
    const QSizeF t = drag.translation();
    const QPointF shift(t.width(), t.height());
    const QPointF s = start ? m_memo->lastStart() + shift : m_memo->lastStart();
    const QPointF e = start ? m_memo->lastEnd() : m_memo->lastEnd() + shift;
    m_shape->setRect(ToolRules::spannedRect(m_memo->lastRect(), s, e));
    m_shape->setStartDirections(ToolRules::startDirectionX(s, e), ToolRules::startDirectionY(s, e));
    return true;
}

// If the flag is unset because no begin step ran, no undo step is recorded. The memo is reset
// either way, so the next drag starts from fresh values.
void TwoPointFrameController::commitHandleDrag(bool& dragging) {
    if (dragging && m_memo)
        m_shape->setGeometryUndoable(m_shape->startDirectionX(), m_shape->startDirectionY(),
                                     m_memo->lastDirectionX(), m_memo->lastDirectionY(),
                                     m_shape->rect(), m_memo->lastRect());
    dragging = false;
    if (m_memo) m_memo->reset();
}
