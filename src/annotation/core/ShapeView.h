#pragma once

#include "document/DrawableShape.h"
#include "document/ImagePaletteContext.h"
#include "document/OnlySupportGesture.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>

class MovableModifier;
class QPainter;

// One grabbable part of a shape view (an outline, a knob, a handle, the shape's body), in
// canvas coordinates. A part drawn at opacity 0 takes no hits; any opacity above 0, however
// small, does, which is how unselected frames stay grabbable while unseen.
struct ShapeTarget {
    std::function<bool(QPointF)> contains;
    // The opacity the part is drawn at; none means 1.
    std::function<double()> opacity;
    // The part's drag, fed press, motion and release; owned by the view or a modifier.
    OnlySupportGesture* gesture = nullptr;
    // A single tap on the part; without one the view's tap action (if any) runs.
    std::function<void()> onTap;
};

// The interactive side of one annotation on screen: the parts that take the pointer, the
// overlay drawn above the annotations (selection frame, handles; never saved), and the
// keyboard commands it answers while focused. The shape's own drawing is the renderer's.
// Each annotation kind registers a factory for its view with AnnotationLayer.
class ShapeView : public QObject {
    Q_OBJECT
public:
    ShapeView(ImagePaletteContext* ctx, ShapePtr shape, QObject* parent = nullptr);
    ~ShapeView() override;

    ImagePaletteContext* ctx() const { return m_ctx; }
    const ShapePtr& shape() const { return m_shape; }

    // Parts are kept bottom to top; a later part wins where parts overlap.
    void addTarget(ShapeTarget target);
    const QList<ShapeTarget>& targets() const { return m_targets; }
    // The topmost part under the point, or -1. Nothing is hit while the view takes no hits.
    int hitTest(QPointF point) const;
    // Parts stacked above every annotation (a blur area's frame): the layer hits these before
    // any other part, whatever the drawing order.
    virtual bool isRaised(int target) const;
    int hitTestRaised(QPointF point) const;

    // The view-wide tap (SelectableModifier) and whether the view takes hits at all.
    void setTapAction(std::function<void()> action) { m_tapAction = std::move(action); }
    const std::function<void()>& tapAction() const { return m_tapAction; }
    void setHitTestable(std::function<bool()> rule) { m_hitTestable = std::move(rule); }
    bool isHitTestable() const;

    // Runs a tap on the part: its own tap, else the view's.
    void tap(int target);

    // The platform's delete command (DeletableModifier); false when the view has none.
    void setDeleteAction(std::function<void()> action) { m_deleteAction = std::move(action); }
    bool deleteCommand();

    // Keyboard focus follows the selection through the view's movable modifiers.
    void addMovable(MovableModifier* movable);
    bool isFocused() const;
    // A key press or auto-repeat sent to the focused view; true when handled.
    virtual bool keyPress(int key);

    // Drawn on screen above every annotation, never into a saved or copied image. The base
    // draws the overlays added with addOverlay, in order.
    virtual void paintOverlay(QPainter& painter) const;
    void addOverlay(std::function<void(QPainter&)> paint) { m_overlays.append(std::move(paint)); }

    // Shared modifiers, applied to the view (Qt-side equivalents of view modifiers).
    MovableModifier* movable(Memo* memo);
    MovableModifier* movable(Memo* memo, std::function<GestureMask(bool)> maskDeterminer);
    void selectable();
    void deletable();

Q_SIGNALS:
    // Something the overlay shows changed.
    void needsRepaint();

private:
    QPointer<ImagePaletteContext> m_ctx;
    ShapePtr m_shape;
    QList<ShapeTarget> m_targets;
    std::function<void()> m_tapAction;
    std::function<bool()> m_hitTestable;
    std::function<void()> m_deleteAction;
    QList<QPointer<MovableModifier>> m_movables;
    QList<std::function<void(QPainter&)>> m_overlays;
};
