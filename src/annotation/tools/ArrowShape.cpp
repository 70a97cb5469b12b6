#include "annotation/tools/ArrowShape.h"

#include "document/ImagePaletteContext.h"
#include "document/NamedColors.h"
#include "document/ShapeManager.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace {
constexpr double margin = 25;
constexpr double shaftWidth = 1;
constexpr double headLength = 40;
constexpr double headWidth = 20;
constexpr double arrowStroke = 4;
constexpr double haloStroke = 16;
constexpr double hiddenHalo = 1e-10;
constexpr double hiddenKnob = 1e-6;

bool isSelected(const DrawableShape& shape, const ImagePaletteContext* ctx) {
    if (!ctx) return false;
    const ShapePtr selected = ctx->shapeManager()->selectedShape();
    return selected && selected->id() == shape.id();
}

QColor haloColor() {
    QColor c = NamedColors::blue();
    c.setAlphaF(0.6f);
    return c;
}
} // namespace

namespace ArrowShape {

LayoutBox layoutBox(const DrawableArrow& arrow) {
    const QPointF s = arrow.startPoint();
    const QPointF e = arrow.endPoint();
    const QPointF m = arrow.dragPoint();
    const double minX = std::min({s.x(), e.x(), m.x()});
    const double maxX = std::max({s.x(), e.x(), m.x()});
    const double minY = std::min({s.y(), e.y(), m.y()});
    const double maxY = std::max({s.y(), e.y(), m.y()});
    LayoutBox box;
    box.width = maxX - minX + 2 * margin;
    box.height = maxY - minY + 2 * margin;
    box.originX = m.x() < std::min(s.x(), e.x()) ? m.x() - margin : -margin;
    box.originY = m.y() < std::min(s.y(), e.y()) ? m.y() - margin : -margin;
    box.offsetX = (box.width - 2 * margin - arrow.rect().width()) / 2 + margin;
    box.offsetY = (box.height - 2 * margin - arrow.rect().height()) / 2 + margin;
    return box;
}

void arrowPolygon(QPainterPath& path, double a, double v, double b, double l) {
    path.moveTo(0, a / 2);
    path.lineTo(v, a / 2);
    path.lineTo(v, b / 2);
    path.lineTo(l, 0);
    path.lineTo(v, -b / 2);
    path.lineTo(v, -a / 2);
    path.lineTo(0, -a / 2);
    path.closeSubpath();
}

QPainterPath arrowPath(QPointF start, QPointF end) {
    const double l = std::hypot(end.x() - start.x(), end.y() - start.y());
    if (!(l > 0)) return {};
    QPainterPath polygon;
    arrowPolygon(polygon, shaftWidth, l - headLength, headWidth, l);
    const double cos = (end.x() - start.x()) / l;
    const double sin = (end.y() - start.y()) / l;
    return QTransform(cos, sin, -sin, cos, start.x(), start.y()).map(polygon);
}

QPainterPath hitArea(const DrawableArrow& arrow) {
    const QPointF origin = arrow.rect().topLeft();
    const QPainterPath path = arrowPath(origin + arrow.startPoint(), origin + arrow.endPoint());
    if (path.isEmpty()) return path;
    QPainterPathStroker stroker;
    stroker.setWidth(haloStroke);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(10);
    return stroker.createStroke(path).united(path);
}

double haloOpacity(const DrawableArrow& arrow, const ImagePaletteContext* ctx) {
    return isSelected(arrow, ctx) ? 1.0 : hiddenHalo;
}

void paint(QPainter& painter, const DrawableArrow& arrow, const ImagePaletteContext* ctx,
           bool marks) {
    const QPointF origin = arrow.rect().topLeft();
    const QPainterPath path = arrowPath(origin + arrow.startPoint(), origin + arrow.endPoint());
    if (path.isEmpty()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    // The halo marks the selection on screen; a saved or copied image never shows it.
    if (marks && haloOpacity(arrow, ctx) == 1.0) {
        QPen halo(haloColor(), haloStroke, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        halo.setMiterLimit(10);
        painter.setPen(halo);
        painter.setBrush(haloColor());
        painter.drawPath(path);
    }
    const QColor color = arrow.drawableColor()->color();
    QPen pen(color, arrowStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(color);
    painter.drawPath(path);
}

} // namespace ArrowShape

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

ArrowFrameController::ArrowFrameController(ImagePaletteContext* ctx,
                                           std::shared_ptr<DrawableArrow> shape, ArrowMemo* memo)
    : m_ctx(ctx), m_shape(std::move(shape)), m_memo(memo) {
    startGesture = OnlySupportGesture(
        GestureMask::all,
        [this](const DragValue&, GestureProgress, GestureTransaction&) { beginStartDrag(); },
        [this](const DragValue& d, GestureProgress, GestureTransaction&) { dragStartHandle(d); },
        [this](const DragValue&) { commitStartDrag(); });
    endGesture = OnlySupportGesture(
        GestureMask::all,
        [this](const DragValue&, GestureProgress, GestureTransaction&) { beginEndDrag(); },
        [this](const DragValue& d, GestureProgress, GestureTransaction&) { dragEndHandle(d); },
        [this](const DragValue&) { commitEndDrag(); });
}

bool ArrowFrameController::canMoveShape() const {
    return m_ctx && m_ctx->shapeManager()->canMoveShape();
}

double ArrowFrameController::handleOpacity(bool isDragging) const {
    if (m_ctx && m_ctx->isSaving()) return 0;
    if (isDragging) return hiddenKnob;
    return isSelected(*m_shape, m_ctx) ? 1.0 : hiddenKnob;
}

QPointF ArrowFrameController::startKnobCentre() const {
    return m_shape->rect().topLeft() + m_shape->startPoint();
}

QPointF ArrowFrameController::endKnobCentre() const {
    return m_shape->rect().topLeft() + m_shape->endPoint();
}

void ArrowFrameController::begin(bool& dragging) {
    m_shape->setUpdatedTime(DrawableShape::now());
    dragging = true;
    if (!m_memo) return;
    m_memo->setLastRect(m_shape->rect());
    m_memo->setLastStart(m_shape->startPoint());
    m_memo->setLastEnd(m_shape->endPoint());
    m_memo->setLastDirectionX(m_shape->startDirectionX());
    m_memo->setLastDirectionY(m_shape->startDirectionY());
}

void ArrowFrameController::commit(bool& dragging) {
    if (dragging && m_memo)
        m_shape->setGeometryUndoable(m_shape->startDirectionX(), m_shape->startDirectionY(),
                                     m_memo->lastDirectionX(), m_memo->lastDirectionY(),
                                     m_shape->rect(), m_memo->lastRect());
    dragging = false;
    if (m_memo) m_memo->reset();
}

void ArrowFrameController::beginStartDrag() {
    begin(m_isDraggingStart);
}

void ArrowFrameController::beginEndDrag() {
    begin(m_isDraggingEnd);
}

void ArrowFrameController::commitStartDrag() {
    commit(m_isDraggingStart);
}

void ArrowFrameController::commitEndDrag() {
    commit(m_isDraggingEnd);
}

void ArrowFrameController::dragStartHandle(const DragValue& drag) {
    if (!canMoveShape() || !m_memo) return;
    const QSizeF t = drag.translation();
    const QPointF start = m_memo->lastStart() + QPointF(t.width(), t.height());
    const QPointF end = m_memo->lastEnd();
    m_shape->setRect(ToolRules::spannedRect(m_memo->lastRect(), start, end));
    m_shape->setStartDirections(ToolRules::startDirectionX(start, end),
                                ToolRules::startDirectionY(start, end));
}

void ArrowFrameController::dragEndHandle(const DragValue& drag) {
    if (!canMoveShape() || !m_memo) return;
    const QSizeF t = drag.translation();
    const QPointF start = m_memo->lastStart();
    const QPointF end = m_memo->lastEnd() + QPointF(t.width(), t.height());
    m_shape->setRect(ToolRules::spannedRect(m_memo->lastRect(), start, end));
    m_shape->setStartDirections(ToolRules::startDirectionX(start, end),
                                ToolRules::startDirectionY(start, end));
}

void ArrowFrameController::paint(QPainter& painter) const {
    const FrameOperator knob{knobSize, knobSize};
    const auto draw = [&](QPointF centre, double opacity) {
        if (opacity < 0.01) return;
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        paintKnobShadow(painter, centre, knobSize, 10);
        knob.paint(painter, centre);
        painter.restore();
    };
    draw(startKnobCentre(), handleOpacity(m_isDraggingStart));
    draw(endKnobCentre(), handleOpacity(m_isDraggingEnd));
}
