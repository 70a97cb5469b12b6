#pragma once

#include "annotation/core/ShapeView.h"
#include "document/OnlySupportGesture.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>

class CanvasInput;
class ImagePaletteContext;
class PaletteHost;
class QPainter;
struct QMetaObject;

// The annotations of one palette canvas as the user handles them: one ShapeView per shape of
// the shape set, the canvas input for taps and drags on the empty canvas, and the routing of
// pointer and keys between them. The host widget feeds it pointer events in canvas points.
class AnnotationLayer : public QObject {
    Q_OBJECT
public:
    using ViewFactory = std::function<ShapeView*(ImagePaletteContext*, const ShapePtr&)>;
    // The view of an annotation class; the most derived registration wins. Shapes without
    // one get a plain view, which takes no pointer.
    static void registerViewFactory(const QMetaObject* shapeClass, ViewFactory factory);

    AnnotationLayer(ImagePaletteContext* ctx, PaletteHost* host, QObject* parent = nullptr);
    ~AnnotationLayer() override;

    // The live layer of a palette, if any (the overlay painter finds it this way).
    static AnnotationLayer* forContext(const ImagePaletteContext* ctx);

    ImagePaletteContext* ctx() const { return m_ctx; }
    CanvasInput* canvasInput() const { return m_input; }
    ShapeView* viewFor(const QString& id) const { return m_views.value(id); }
    // The views in the shapes' drawing order (later on top).
    QList<ShapeView*> viewsInDrawingOrder() const;

    // How far (canvas points) a press must travel before it is a drag rather than a tap.
    // The host sets it from the zoom so the same hand movement counts at every scale.
    void setTapSlop(double points) { m_tapSlop = points; }

    enum class PressTarget { none, shape, canvas };
    // A press lands on the topmost grabbable part of a shape, or else on the canvas. A
    // press on the canvas may also pan it (the host's business while the select tool is on).
    PressTarget press(QPointF location);
    void move(QPointF location);
    void release(QPointF location);
    // The press was taken away (grab lost, window hidden): drags end without a tap.
    void cancel();
    bool isPressed() const { return m_pressed != PressTarget::none; }

    // Arrow keys and the delete command go to the focused shape view; true when handled.
    bool keyPress(int key);

    // Selection frames and handles, above all annotations; never part of a saved image.
    void paintOverlays(QPainter& painter) const;

Q_SIGNALS:
    void needsRepaint();
    // What one annotation's view draws changed (its shape, or a mark of the view's own).
    void shapeNeedsRepaint(const DrawableShape* shape);
    // The shape being dragged out changed, or was replaced by another or by none.
    void drawingNeedsRepaint();

private:
    // Crop mode hides the annotations; hidden ones take no pointer or key.
    bool annotationsHidden() const;
    void syncViews();
    ShapeView* makeView(const ShapePtr& shape);

    QPointer<ImagePaletteContext> m_ctx;
    CanvasInput* m_input = nullptr;
    QHash<QString, ShapeView*> m_views;
    double m_tapSlop = 2;

    PressTarget m_pressed = PressTarget::none;
    QPointF m_start;
    bool m_moved = false;
    QPointer<ShapeView> m_activeView;
    int m_activeTarget = -1;
};
