/*
 * Gives shape views their move, select and delete behaviour. MovableModifier owns a drag gesture:
 * at the start it saves the shape's rect in the shared Memo, on each change it moves the shape by
 * the drag's translation, and at the end it registers one rect undo and animates to the drop
 * place. It also tracks whether its shape is the selected one, and resets the gesture's mask on
 * each change of selection. SelectableModifier and DeletableModifier only install callbacks on the
 * view, and those callbacks reach the view through a QPointer.
 */
#include "annotation/core/ShapeModifiers.h"

#include "annotation/core/ShapeView.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "platform/UndoManager.h"
#include "shared/ChangeAnimation.h"

GestureMask MovableModifier::defaultMask(bool isSelected) {
    return isSelected ? GestureMask::gesture : GestureMask::all;
}

MovableModifier::MovableModifier(ShapeView* view, Memo* memo, MaskDeterminer maskDeterminer)
    : QObject(view), m_view(view), m_memo(memo),
      m_maskDeterminer(maskDeterminer ? std::move(maskDeterminer) : defaultMask) {
    m_gesture = OnlySupportGesture(
        GestureMask::all,
        [this](const DragValue& v, GestureProgress, GestureTransaction&) { onStarted(v); },
        [this](const DragValue& v, GestureProgress, GestureTransaction&) { onChanged(v); },
        [this](const DragValue& v) { onEnded(v); });
    ImagePaletteContext* ctx = view->ctx();
    if (!ctx) return;
    // Focus follows the selection from the moment the view appears; the mask only from the
    // first change of selection on.
    const ShapePtr selected = ctx->shapeManager()->selectedShape();
    m_isFocused = selected && view->shape() && selected->id() == view->shape()->id();
    connect(ctx->shapeManager(), &ShapeManager::selectedShapeChanged, this,
            &MovableModifier::selectionChanged);
}

void MovableModifier::selectionChanged() {
    ImagePaletteContext* ctx = m_view->ctx();
    if (!ctx || !m_view->shape()) return;
    const ShapePtr selected = ctx->shapeManager()->selectedShape();
    const bool isSelected = selected && selected->id() == m_view->shape()->id();
    // The mask is set on every selection change, even when this view's own selection state stays
    // the same; only the focus signal is filtered.
    m_gesture.mask = m_maskDeterminer(isSelected);
    if (m_isFocused == isSelected) return;
    m_isFocused = isSelected;
    Q_EMIT isFocusedChanged();
}

bool MovableModifier::canMoveShape() const {
    ImagePaletteContext* ctx = m_view->ctx();
    return ctx && ctx->shapeManager()->canMoveShape();
}

void MovableModifier::onStarted(const DragValue&) {
    const ShapePtr& shape = m_view->shape();
    // A drag that starts while moves are blocked saves no rect and selects nothing.
    if (!canMoveShape() || !shape || !m_memo) return;
    m_memo->setLastRect(shape->rect());
    // Selecting at drag start makes the moved shape the selected one before its first change.
    m_view->ctx()->selectShape(shape);
}

void MovableModifier::onChanged(const DragValue& drag) {
    const ShapePtr& shape = m_view->shape();
    if (!canMoveShape() || !shape || !m_memo) return;
    shape->setUpdatedTime(DrawableShape::now());
    m_memo->setOffset(drag.translation());
    const QSizeF offset = m_memo->offset();
    // Each event sets an absolute position from the saved rect: a drag of (30, -10) on a rect at
    // (100, 100) puts it at (130, 90), however many events came before.
    shape->setRect(m_memo->lastRect().translated(offset.width(), offset.height()));
}

void MovableModifier::onEnded(const DragValue&) {
    const ShapePtr shape = m_view->shape();
    if (canMoveShape() && shape && m_memo) {
        shape->setUpdatedTime(DrawableShape::now());
        // The drop place is where the last change put the shape, not the final pointer.
        const QSizeF offset = m_memo->offset();
        // A drag that ends with a zero offset registers no undo and does not reselect.
        if (offset.width() != 0 || offset.height() != 0) {
            const QRectF lastRect = m_memo->lastRect();
            // The undo takes the rect from before the drag and is registered before the final rect
            // is set.
            shape->registerRectUndo(lastRect);
            withAnimation(Springs::shape, [&] {
                shape->setRect(lastRect.translated(offset.width(), offset.height()));
            });
            if (ImagePaletteContext* ctx = m_view->ctx()) {
                // The reselection runs inside an UnanimatedChange scope, unlike the animated
                // setRect before it.
                UnanimatedChange plain;
                ctx->shapeManager()->setSelectedShape(shape);
            }
        }
    }
    // Reset after every end, blocked or not.
    if (m_memo) m_memo->reset();
}

bool MovableModifier::keyPress(int key) {
    const ShapePtr& shape = m_view->shape();
    if (!shape) return false;
    // Arrow keys move the shape through its own move methods and report the key as handled. Any
    // other key returns false, as does a view without a shape, so the caller can route the key
    // elsewhere.
    switch (key) {
    case Qt::Key_Up:
        shape->moveUp();
        return true;
    case Qt::Key_Down:
        shape->moveDown();
        return true;
    case Qt::Key_Left:
        shape->moveLeft();
        return true;
    case Qt::Key_Right:
        shape->moveRight();
        return true;
    default:
        return false;
    }
}

void SelectableModifier::apply(ShapeView* view) {
    QPointer<ShapeView> guard(view);
    // The callbacks hold a QPointer and return without acting once the view is destroyed.
    view->setTapAction([guard] {
        if (guard && guard->ctx() && guard->shape()) guard->ctx()->selectShape(guard->shape());
    });
    // Hit-testing is off while the palette is pinned, or once the view or its context is gone.
    view->setHitTestable([guard] { return guard && guard->ctx() && !guard->ctx()->isPinned(); });
}

void DeletableModifier::apply(ShapeView* view) {
    QPointer<ShapeView> guard(view);
    view->setDeleteAction([guard] {
        // Removal goes through the context, not through the view.
        if (guard && guard->ctx() && guard->shape()) guard->ctx()->removeShape(guard->shape());
    });
}
