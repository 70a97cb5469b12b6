/*
 * Builds the interactive view for each annotation kind. A view is assembled from hit targets,
 * overlays and behaviours. Each target has a contains test, an optional opacity, a gesture and an
 * optional tap handler. The behaviours are movable, selectable and deletable. Boxes and blurs get
 * a FrameController that shares the view's Memo with the move gesture. Arrows and lines get a body
 * target and knob targets from their frame controller. Text labels wrap a TextShape and open an
 * editor popover when its isPopoved flag turns true.
 */
#include "annotation/tools/ToolViews.h"

#include "annotation/core/CanvasViewport.h"
#include "annotation/core/FrameController.h"
#include "annotation/core/ShapeModifiers.h"
#include "annotation/tools/BoxShape.h"
#include "annotation/tools/TextEditorPopover.h"
#include "document/Brush.h"
#include "document/DrawableCircle.h"
#include "document/DrawableRect.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"

#include <QPainterPathStroker>

namespace {
// Line width handed to each FrameController built below.
constexpr double frameLineWidth = 10;

// Compares by id, not by pointer; a null context, a null shape or no selection all count as not
// selected.
bool isSelected(const ImagePaletteContext* ctx, const ShapePtr& shape) {
    if (!ctx || !shape) return false;
    const ShapePtr selected = ctx->shapeManager()->selectedShape();
    return selected && selected->id() == shape->id();
}

// Adapts continuousRoundedRect to the content-shape type FrameController takes.
FrameController::ContentShape continuousOutline() {
    return [](const QRectF& rect, qreal radius) { return continuousRoundedRect(rect, radius); };
}

// The body of an arrow or a line: its halo, which moves it.
void addTwoPointBody(ShapeView* view, Memo* memo, const std::shared_ptr<DrawableTwoPoint>& shape,
                     std::function<QPainterPath(const DrawableTwoPoint&)> hitArea) {
    MovableModifier* movable = view->movable(memo);
    // The target's lambdas hold only a weak pointer, so they never keep the shape alive; once it
    // is gone the body takes no hits and has opacity 0.
    const std::weak_ptr<DrawableTwoPoint> weak = shape;
    ShapeTarget body;
    body.contains = [weak, hitArea](QPointF p) {
        const auto s = weak.lock();
        return s && hitArea(*s).contains(p);
    };
    body.opacity = [view, weak] {
        const auto s = weak.lock();
        return s ? TwoPointShape::haloOpacity(*s, view->ctx()) : 0.0;
    };
    // Dragging the body runs the same move gesture as the view's movable behaviour.
    body.gesture = movable->gesture();
    view->addTarget(body);
}

// A knob on one of the handles of an arrow or a line.
void addHandle(ShapeView* view, double knobSize, std::function<QPointF()> centre,
               std::function<double()> opacity, OnlySupportGesture* gesture) {
    // A square of knobSize on each side; centre() is called on every hit test, so the knob follows
    // its handle as it moves.
    const FrameOperator knob{knobSize, knobSize};
    ShapeTarget target;
    target.contains = [knob, centre](QPointF p) { return knob.contains(centre(), p); };
    target.opacity = std::move(opacity);
    target.gesture = gesture;
    // A knob press that does not drag does nothing, rather than select through the view.
    target.onTap = [] {};
    view->addTarget(target);
}

// The handles' overlay and the behaviours every arrow and line view shares.
void finishTwoPointView(ShapeView* view, const std::shared_ptr<DrawableTwoPoint>& shape,
                        std::function<void(QPainter&)> overlay) {
    // The overlay draws the handles; the two connections repaint the view whenever the shape's
    // start direction changes.
    view->addOverlay(std::move(overlay));
    QObject::connect(shape.get(), &DrawableTwoPoint::startDirectionXChanged, view,
                     &ShapeView::needsRepaint);
    QObject::connect(shape.get(), &DrawableTwoPoint::startDirectionYChanged, view,
                     &ShapeView::needsRepaint);
    view->selectable();
    view->deletable();
}
} // namespace

BoxShapeView::BoxShapeView(ImagePaletteContext* ctx, const ShapePtr& shape, Outline outline)
    : ShapeView(ctx, shape), m_outline(outline), m_memo(new Memo(this)) {
    // The move gesture and the frame share m_memo.
    MovableModifier* movable = this->movable(m_memo);
    ShapeTarget content;
    // The content target is added before the frame is built.
    content.contains = [this](QPointF p) { return contentContains(p); };
    content.gesture = movable->gesture();
    addTarget(content);
    m_frame = new FrameController(this, m_memo, frameLineWidth,
                                  outline == Outline::ellipse
                                      ? FrameController::ContentShape(FrameController::ellipse)
                                      : continuousOutline());
    selectable();
    deletable();
}

bool BoxShapeView::contentContains(QPointF point) const {
    const DrawableShape* s = shape().get();
    if (!s) return false;
    // Normalized so a box drawn right to left or bottom to top, with a negative width or height,
    // still hit-tests over its real area.
    const QRectF bounds = s->rect().normalized();
    const auto outline = [this](const QRectF& r, double inset) {
        return m_outline == Outline::ellipse ? circleOutline(r, inset) : rectOutline(r, inset);
    };
    // A filled shape takes hits anywhere inside its outline.
    if (s->drawableColor()->type() == DrawableColorType::fill)
        return outline(bounds, 0).contains(point);
    // An outline takes the pointer on its border only, as it is drawn.
    QPainterPathStroker stroker;
    stroker.setWidth(BoxShape::borderWidth);
    // The outline is inset by half the border width before being stroked at the full width, so the
    // hit band spans from the box's edge inward by borderWidth. That is the band the border is
    // drawn in.
    return stroker.createStroke(outline(bounds, BoxShape::borderWidth / 2)).contains(point);
}

BlurShapeView::BlurShapeView(ImagePaletteContext* ctx, const ShapePtr& shape)
    : ShapeView(ctx, shape), m_memo(new Memo(this)) {
    MovableModifier* movable = this->movable(m_memo);
    ShapeTarget area;
    // The blur takes hits only while it is interactive, and only inside its rectangular outline.
    area.contains = [this](QPointF p) {
        return isInteractive() && this->shape() && rectOutline(this->shape()->rect()).contains(p);
    };
    area.gesture = movable->gesture();
    addTarget(area);
    m_frame = new FrameController(this, m_memo, frameLineWidth, continuousOutline());
    selectable();
    deletable();
}

bool BlurShapeView::isInteractive() const {
    // A selected blur is always interactive. Otherwise it is interactive only while the current
    // brush is the common one or the blur brush, and with no context the brush counts as common.
    if (isSelected(ctx(), shape())) return true;
    const BrushType type = ctx() ? ctx()->brushManager()->currentType() : BrushType::common;
    return type == BrushType::common || type == BrushType::blur;
}

bool BlurShapeView::isRaised(int target) const {
    // Target 0 is the hit area; the frame's outline and knobs follow it.
    return target > 0 && isInteractive();
}

// ArrowMemo is created with this view as its parent.
ArrowShapeView::ArrowShapeView(ImagePaletteContext* ctx,
                               const std::shared_ptr<DrawableArrow>& arrow)
    : ShapeView(ctx, arrow), TwoPointViewParts(ctx, arrow, new ArrowMemo(this)) {
    addTwoPointBody(this, memo(), arrow, [](const DrawableTwoPoint& shape) {
        return ArrowShape::hitArea(static_cast<const DrawableArrow&>(shape));
    });
    ArrowFrameController* controller = &this->controller();
    constexpr double size = ArrowFrameController::knobSize;
    // Each handle's opacity depends on whether that particular handle is being dragged, so the two
    // knobs can differ.
    addHandle(
        this, size, [controller] { return controller->startKnobCentre(); },
        [controller] { return controller->handleOpacity(controller->isDraggingStart()); },
        &controller->startGesture);
    addHandle(
        this, size, [controller] { return controller->endKnobCentre(); },
        [controller] { return controller->handleOpacity(controller->isDraggingEnd()); },
        &controller->endGesture);
    finishTwoPointView(this, arrow,
                       [controller](QPainter& painter) { controller->paint(painter); });
}

LineShapeView::LineShapeView(ImagePaletteContext* ctx, const std::shared_ptr<DrawableLine>& line)
    : ShapeView(ctx, line), TwoPointViewParts(ctx, line, new LineMemo(this)) {
    addTwoPointBody(this, memo(), line, [](const DrawableTwoPoint& shape) {
        return LineShape::hitArea(static_cast<const DrawableLine&>(shape));
    });
    LineFrameController* controller = &this->controller();
    // One opacity function serves all three line handles: start, curve and end.
    const auto opacity = [controller] { return controller->handleOpacity(); };
    constexpr double size = LineFrameController::knobSize;
    addHandle(
        this, size, [controller] { return controller->startHandleCentre(); }, opacity,
        &controller->startGesture);
    addHandle(
        this, size, [controller] { return controller->curveHandleCentre(); }, opacity,
        &controller->curveGesture);
    addHandle(
        this, size, [controller] { return controller->endHandleCentre(); }, opacity,
        &controller->endGesture);
    // These two connections add repaints for the line's drag state, beyond the direction repaints
    // every two-point view gets.
    connect(line.get(), &DrawableLine::dragPointChanged, this, &ShapeView::needsRepaint);
    connect(line.get(), &DrawableLine::hasDraggedChanged, this, &ShapeView::needsRepaint);
    finishTwoPointView(this, line, [controller](QPainter& painter) { controller->paint(painter); });
}

TextShapeView::TextShapeView(ImagePaletteContext* ctx, const std::shared_ptr<DrawableText>& label)
    : ShapeView(ctx, label), m_text(new TextShape(
                                 ctx, label, [] { return 36.0; }, 10, this)) {
    // The label's own click must work while it is selected: its drag never masks it.
    MovableModifier* movable = this->movable(m_text->memo(), [](bool) { return GestureMask::all; });
    const std::weak_ptr<DrawableText> weak = label;
    ShapeTarget body;
    body.contains = [weak](QPointF p) {
        const auto l = weak.lock();
        if (!l) return false;
        const QRectF r = l->rect();
        // The hit box uses the absolute width and the height the label is drawn at, from
        // labelHeight, rather than the stored rect height.
        return QRectF(r.x(), r.y(), std::abs(r.width()),
                      TextShape::labelHeight(l->text(), r.width(), l->textScale()))
            .contains(p);
    };
    body.gesture = movable->gesture();
    TextShape* text = m_text;
    body.onTap = [text] { text->handleTap(); };
    addTarget(body);

    // Both width knobs use the same square hit area, centred at the TextShape's knob centres.
    const FrameOperator knob{TextShape::knobSize, TextShape::knobSize};
    ShapeTarget left;
    left.contains = [text, knob](QPointF p) { return knob.contains(text->leftKnobCentre(), p); };
    left.opacity = [text] { return text->editOverlayOpacity(); };
    left.gesture = &text->leftGesture;
    left.onTap = [] {};
    // The right knob copies the left one's opacity and its empty tap handler, then replaces the
    // hit test and the gesture.
    ShapeTarget right = left;
    right.contains = [text, knob](QPointF p) { return knob.contains(text->rightKnobCentre(), p); };
    right.gesture = &text->rightGesture;
    addTarget(left);
    addTarget(right);
    addOverlay([text](QPainter& painter) { text->paintEditFrame(painter); });
    connect(label.get(), &DrawableText::textChanged, this, &ShapeView::needsRepaint);
    // Only the change to true opens the editor. Clearing the flag from showEditor therefore never
    // reopens it.
    connect(m_text, &TextShape::isPopovedChanged, this, [this] {
        if (m_text->isPopoved()) showEditor();
    });
    deletable();
    // The label is shown now: from here on its box follows the drawn height.
    m_text->measureHeight();
}

TextShapeView::~TextShapeView() {
    // The editor is parented to the window, not to this view, so it is deleted here. The deletion
    // is deferred, so it never happens during the editor's own event handling.
    if (m_editor) m_editor->deleteLater();
}

void TextShapeView::showEditor() {
    // An editor already open is kept and not opened a second time.
    if (m_editor) return;
    CanvasViewport* view = CanvasViewport::of(ctx());
    QWidget* window = view ? view->window() : nullptr;
    QRect onScreen;
    if (view) {
        // The label's rect is mapped from canvas to view coordinates, then its top left to global
        // screen coordinates. With no viewport the popover gets a null window and an empty rect.
        const QRectF label = view->canvasToView().mapRect(m_text->shape()->rect());
        onScreen = QRect(view->mapToGlobal(label.topLeft().toPoint()), label.size().toSize());
    }
    m_editor = TextEditorPopover::open(m_text, window, onScreen);
    // If the popover fails to open, the flag is cleared so that a later tap can set it again and
    // retry.
    if (!m_editor) m_text->setIsPopoved(false);
}
