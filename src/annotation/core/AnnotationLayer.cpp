/*
 * Keeps one ShapeView per shape in the context's ShapeManager, rebuilt on each shape-set change,
 * and routes pointer and key input either to those views or to CanvasInput. A press picks the
 * topmost hit target, raised parts first, or else the canvas. Move, release and cancel then drive
 * that target's gesture, or the canvas drag and tap, until the press ends. A static table maps
 * each context to its live layer so the overlay painter, installed once, can find the layer to
 * paint. Another table maps shape classes to view factories.
 */
#include "annotation/core/AnnotationLayer.h"

#include "annotation/core/CanvasInput.h"
#include "annotation/core/ShapePainters.h"
#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"

#include <QLineF>
#include <QMetaObject>
#include <QPainter>
#include <mutex>

namespace {

// This is a function-local static, so the table exists on first use, whichever registration runs
// first.
QHash<const QMetaObject*, AnnotationLayer::ViewFactory>& factories() {
    static QHash<const QMetaObject*, AnnotationLayer::ViewFactory> table;
    return table;
}

// Holds one layer per context; a second layer built for the same context replaces the entry.
QHash<const ImagePaletteContext*, AnnotationLayer*>& liveLayers() {
    static QHash<const ImagePaletteContext*, AnnotationLayer*> table;
    return table;
}

} // namespace

void AnnotationLayer::registerViewFactory(const QMetaObject* shapeClass, ViewFactory factory) {
    factories().insert(shapeClass, std::move(factory));
}

AnnotationLayer::AnnotationLayer(ImagePaletteContext* ctx, PaletteHost* host, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_input(new CanvasInput(ctx, host, this)) {
    // The overlay hook is installed by the first layer ever built and shared by all. It looks the
    // layer up on every paint rather than capturing one.
    static std::once_flag overlayOnce;
    std::call_once(overlayOnce, [] {
        ShapePainters::registerOverlayPainter([](QPainter& painter, const ImagePaletteContext* c) {
            if (AnnotationLayer* layer = forContext(c)) layer->paintOverlays(painter);
        });
    });
    // With a null context the layer keeps its CanvasInput but registers nothing, connects nothing
    // and makes no views.
    if (!ctx) return;
    liveLayers().insert(ctx, this);
    ShapeManager* shapes = ctx->shapeManager();
    connect(shapes, &ShapeManager::shapeSetChanged, this, &AnnotationLayer::syncViews);
    connect(shapes, &ShapeManager::selectedShapeChanged, this, &AnnotationLayer::needsRepaint);
    connect(ctx, &ImagePaletteContext::isSavingChanged, this, &AnnotationLayer::needsRepaint);
    // The shape being dragged out is replaced as the pointer moves: only it changed.
    connect(shapes, &ShapeManager::drawingShapeChanged, this,
            &AnnotationLayer::drawingNeedsRepaint);
    connect(m_input, &CanvasInput::shapeOpacityChanged, this,
            &AnnotationLayer::drawingNeedsRepaint);
    syncViews();
}

// This matches by value, not by key, so it removes only entries that point at this layer. An entry
// a newer layer took over for the same context stays.
AnnotationLayer::~AnnotationLayer() {
    auto& live = liveLayers();
    for (auto it = live.begin(); it != live.end();) {
        if (it.value() == this)
            it = live.erase(it);
        else
            ++it;
    }
}

AnnotationLayer* AnnotationLayer::forContext(const ImagePaletteContext* ctx) {
    return liveLayers().value(ctx);
}

// The search walks up from the shape's own class, and the nearest registered class wins. If that
// factory returns null, the search stops there and falls back to a plain ShapeView instead of
// trying the base classes' factories.
ShapeView* AnnotationLayer::makeView(const ShapePtr& shape) {
    for (const QMetaObject* meta = shape->metaObject(); meta; meta = meta->superClass()) {
        const auto it = factories().constFind(meta);
        if (it == factories().constEnd()) continue;
        if (ShapeView* view = (*it)(m_ctx, shape)) return view;
        break;
    }
    return new ShapeView(m_ctx, shape);
}

void AnnotationLayer::syncViews() {
    if (!m_ctx) return;
    const ShapeSet& set = m_ctx->shapeManager()->shapeSet();
    for (auto it = m_views.begin(); it != m_views.end();) {
        // A view is kept only while the set holds the very same shape object under its id. A shape
        // replaced under the same id gets a fresh view.
        if (set.value(it.key()) == it.value()->shape()) {
            ++it;
            continue;
        }
        if (it.value() == m_activeView) {
            // The index is bounds-checked because the view's target list may differ from the one
            // the press saw.
            if (m_activeTarget >= 0 && m_activeTarget < it.value()->targets().size()) {
                if (OnlySupportGesture* gesture = it.value()->targets().at(m_activeTarget).gesture)
                    gesture->cancel();
            }
            m_activeView = nullptr;
        }
        // Later: the view may be running one of its own callbacks right now.
        it.value()->deleteLater();
        it = m_views.erase(it);
    }
    // The second pass makes views for ids that have none, which includes ids just dropped as
    // stale.
    for (const ShapePtr& shape : set) {
        if (m_views.contains(shape->id())) continue;
        ShapeView* view = makeView(shape);
        view->setParent(this);
        DrawableShape* raw = shape.get();
        for (auto signal : {&DrawableShape::rectChanged, &DrawableShape::updatedTimeChanged})
            connect(raw, signal, view, &ShapeView::needsRepaint);
        connect(raw->drawableColor(), &DrawableColor::colorChanged, view, &ShapeView::needsRepaint);
        connect(view, &ShapeView::needsRepaint, this,
                [this, raw] { Q_EMIT shapeNeedsRepaint(raw); });
        m_views.insert(shape->id(), view);
    }
    Q_EMIT needsRepaint();
}

// Shapes with no view yet are skipped, so the list can be shorter than the shape set.
QList<ShapeView*> AnnotationLayer::viewsInDrawingOrder() const {
    QList<ShapeView*> views;
    if (!m_ctx) return views;
    for (const ShapePtr& shape : m_ctx->shapeManager()->shapesInDrawingOrder())
        if (ShapeView* view = m_views.value(shape->id())) views.append(view);
    return views;
}

bool AnnotationLayer::annotationsHidden() const {
    return m_ctx && m_ctx->canvasManager()->isCropping();
}

AnnotationLayer::PressTarget AnnotationLayer::press(QPointF location) {
    // A press arriving while another is active cancels the old one first, so the old gesture still
    // gets its release.
    if (m_pressed != PressTarget::none) cancel();
    m_start = location;
    m_moved = false;
    // While cropping the annotations are hidden: what the user cannot see, they cannot move.
    // The press still belongs to the canvas (which draws nothing in crop mode).
    if (annotationsHidden()) {
        m_pressed = PressTarget::canvas;
        return m_pressed;
    }
    const QList<ShapeView*> views = viewsInDrawingOrder();
    // Raised parts first: they lie above every annotation.
    for (const bool raised : {true, false}) {
        // The walk runs in reverse drawing order, so the topmost view that reports a target index
        // of 0 or more takes the press.
        for (auto it = views.crbegin(); it != views.crend(); ++it) {
            const int target = raised ? (*it)->hitTestRaised(location) : (*it)->hitTest(location);
            if (target < 0) continue;
            m_pressed = PressTarget::shape;
            m_activeView = *it;
            m_activeTarget = target;
            if (OnlySupportGesture* gesture = (*it)->targets().at(target).gesture)
                gesture->press(location);
            return m_pressed;
        }
    }
    m_pressed = PressTarget::canvas;
    return m_pressed;
}

void AnnotationLayer::move(QPointF location) {
    if (m_pressed == PressTarget::none) return;
    if (!m_moved) {
        // Until the pointer leaves the tap-slop radius around the start, the press counts as a
        // tap. With a slop of 4, a move to 3 points away is ignored. Once the slop is exceeded,
        // every later move goes through, even back inside the radius.
        if (QLineF(m_start, location).length() <= m_tapSlop) return;
        m_moved = true;
    }
    if (m_pressed == PressTarget::canvas) {
        m_input->handleDragChanged({m_start, location});
        return;
    }
    // `m_activeView` may have been cleared by syncViews while the shape was dragged.
    if (m_activeView && m_activeTarget < m_activeView->targets().size()) {
        if (OnlySupportGesture* gesture = m_activeView->targets().at(m_activeTarget).gesture)
            gesture->move(location);
    }
}

void AnnotationLayer::release(QPointF location) {
    // `m_pressed` is cleared before dispatch, so anything the handlers trigger sees no press in
    // progress.
    const PressTarget pressed = m_pressed;
    m_pressed = PressTarget::none;
    if (pressed == PressTarget::canvas) {
        if (m_moved)
            m_input->handleDragEnded({m_start, location});
        else
            m_input->handleTap(m_start);
        return;
    }
    if (pressed != PressTarget::shape) return;
    // The QPointer goes null if the view is destroyed, and it is checked before each use below.
    QPointer<ShapeView> view = m_activeView;
    const int target = m_activeTarget;
    m_activeView = nullptr;
    m_activeTarget = -1;
    if (!view || target >= view->targets().size()) return;
    if (OnlySupportGesture* gesture = view->targets().at(target).gesture)
        gesture->release(m_moved ? location : m_start);
    if (!m_moved && view) view->tap(target);
}

void AnnotationLayer::cancel() {
    const PressTarget pressed = m_pressed;
    m_pressed = PressTarget::none;
    // A drawing drag that lost its grab draws nothing.
    if (pressed == PressTarget::canvas && m_moved) m_input->cancelDrag();
    // A shape press runs its gesture's release at the start point, and the bounds check guards
    // against a changed target list.
    if (pressed == PressTarget::shape && m_activeView &&
        m_activeTarget < m_activeView->targets().size()) {
        if (OnlySupportGesture* gesture = m_activeView->targets().at(m_activeTarget).gesture) {
            // The drag's end still runs, so a move is committed with undo and memos reset.
            gesture->release(m_start);
        }
    }
    m_activeView = nullptr;
    m_activeTarget = -1;
}

// Only the topmost focused view gets the key, and Delete or Backspace go to its delete command.
// The method returns false when no view is focused or annotations are hidden.
bool AnnotationLayer::keyPress(int key) {
    if (annotationsHidden()) return false;
    const QList<ShapeView*> views = viewsInDrawingOrder();
    for (auto it = views.crbegin(); it != views.crend(); ++it) {
        ShapeView* view = *it;
        if (!view->isFocused()) continue;
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) return view->deleteCommand();
        return view->keyPress(key);
    }
    return false;
}

void AnnotationLayer::paintOverlays(QPainter& painter) const {
    // Overlays are skipped while the context saves or crops, so a render made while saving carries
    // none.
    if (!m_ctx || m_ctx->isSaving() || annotationsHidden()) return;
    for (ShapeView* view : viewsInDrawingOrder()) {
        // Each view's painting is wrapped in save and restore, so painter state set by one view
        // never reaches the next.
        painter.save();
        view->paintOverlay(painter);
        painter.restore();
    }
}
