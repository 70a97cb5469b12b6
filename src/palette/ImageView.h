#pragma once

#include "annotation/core/CanvasViewport.h"
#include "document/DrawableShape.h"
#include "document/GestureProgress.h"
#include "palette/CanvasRenderer.h"

#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QTransform>
#include <QWidget>

class DrawableShape;
class ImageCanvas;
class ImagePaletteContext;
class PaletteHost;
class SaveCopyDock;
class ScaleCtrl;
class ToolDock;
class Toolbar;

// The image area of a palette: the canvas scaled by canvasScale about its centre and moved by
// the pan, on a frosted plate of paletteSize + 200 points. Drags pan (and deselect), a click
// deselects, the wheel pans, Ctrl + wheel and a touchpad pinch zoom. While the pointer is over
// it, the toolbar shows at the top and the save/copy dock and the zoom picker at the bottom.
class ImageView : public CanvasViewport {
    Q_OBJECT
public:
    ImageView(ImagePaletteContext* ctx, PaletteHost* host, QWidget* parent = nullptr);
    ~ImageView() override;

    ImageCanvas* canvas() const { return m_canvas; }
    Toolbar* toolbar() const { return m_toolbar; }
    SaveCopyDock* dock() const { return m_dock; }
    ToolDock* toolDock() const { return m_toolDock; }
    ScaleCtrl* scaleCtrl() const { return m_scaleCtrl; }

    bool isHovering() const { return m_isHovering; }
    void setHovering(bool hovering);
    // The toolbar, the dock and the zoom picker show while the view is hovered and while
    // one of them (or a popover of theirs) holds the keyboard focus, so Tab can reach them
    // with the pointer elsewhere. While `reachable` is set they show regardless: Tab looks
    // for its next stop among the shown controls only.
    bool controlsShown() const;
    void setControlsReachable(bool reachable);
    GestureProgress gestureState() const { return m_gestureState; }

    // The scale and centre offset the canvas is drawn with now (the zoom eases towards the
    // model's canvasScale).
    double displayedScale() const { return m_displayedScale; }
    const CanvasRenderer::Geometry& displayedGeometry() const { return m_geometry; }
    // The model's canvas points <-> this widget's coordinates (input and annotations).
    QTransform canvasToView() const override;
    QRectF canvasRectInView() const;

    // One wheel step as the palette reads it: dx, dy in points; zoom when the zoom modifier
    // is held, pan otherwise. Does nothing unless the view is hovered.
    void handleScroll(QPointF delta, bool zoomModifier);
    // One pinch update (magnification relative to the start) and its end.
    void handlePinch(double magnification, QPointF anchor);
    void endPinch(double magnification);

    QSize sizeHint() const override;

    // What lies beneath the annotations (the palette's plate, the background, the frame, the
    // shot or card with its blur areas) is kept as one bitmap of the view's device pixels, made
    // again only when the size, zoom, pan, factor or look changes, and a paint copies it
    // within the region it paints, then draws the annotations and overlays over it: the same
    // pixels as drawing everything, at a small part of the cost. It is made for where the zoom
    // and the pan end: while they ease, a frame draws it moved and scaled, with the
    // annotations and overlays as they look there (a second bitmap of the same size, made once
    // per easing), over the frame the easing started from (a third, held while it eases and
    // a moment after, for the next notch), and only what neither covers is drawn anew. While
    // the layout eases, and where the view is not painted on its window's own pixels (rendered
    // elsewhere with an offset or a rotation), it draws everything each time and keeps
    // nothing. Off, nothing is ever kept.
    void setKeepsLayer(bool keeps);
    // How many times the kept bitmap has been made.
    int keptLayerMakes() const { return m_keptMakes; }
    // How many times the bitmap of an easing's end, annotations included, has been made.
    int easedLayerMakes() const { return m_easedMakes; }
    // Whether the zoom, the pan or the layout is still on its way to the model's.
    bool easing() const;
    // How many paints have drawn some of the canvas anew rather than from those bitmaps.
    int drawnAnew() const { return m_drawnAnew; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private Q_SLOTS:
    // A model drawn beneath the annotations changed: the kept bitmap is out of date.
    void lookChanged();
    // A shape (or its colour) that sent a signal changed.
    void shapeSignalled();
    // Something of every annotation may have changed: all of it is measured and repainted.
    void repaintAllShapes();
    // The shape set, the selection or what may be moved changed: every annotation is measured
    // again and only what changed is repainted: shapes added, removed or changed in bounds (a
    // selected arrow or line grows by its halo), and the overlays before and after.
    void repaintChangedShapes();

private:
    void watchModels();
    void watchShapes();
    void followScale();
    void followGeometry();
    void layoutOverlays();
    void deselect();
    void showControls();
    bool controlsHoldFocus() const;

    // Everything whose change remakes the kept bitmap.
    struct KeptKey {
        QSize size;
        double factor = 0;
        QTransform view;
        CanvasRenderer::Geometry geometry;
        bool cropping = false;
        quint64 look = 0;
        QList<QRectF> blurAreas;
        QRgb plate = 0;
        QSize backdrop;
        int columnEdge = -1;
        bool operator==(const KeptKey&) const = default;
    };
    // The view transform at `scale` with the picture trailing the pan by `lag`, and the one the
    // zoom and the pan ease to.
    QTransform viewAt(double scale, QPointF lag) const;
    QTransform restingView() const;
    // Paints a frame of an easing zoom or pan from the kept bitmap and the annotations drawn
    // over it where the easing ends.
    void paintEased(QPainter& painter);
    // Whether that bitmap holds the kept one and the annotations as they are now.
    bool easedIsCurrent() const;
    // Makes that bitmap when it is out of date; false when it cannot be made.
    bool keepEased();
    // As an easing starts, holds the frame it starts from for its frames to be drawn from.
    void holdStart(const QTransform& device);
    // Paints the plate in the palette's rounded outline and leaves the painter clipped to it,
    // where it matters for a paint of `painting` (in this widget's coordinates; null: all).
    void paintPlate(QPainter& painter, bool fill, const QRect& painting = {}) const;
    // The palette's backdrop where this view lies, then the plate, as the window shows them
    // beneath the canvas.
    void paintBeneath(QPainter& painter) const;
    void toCanvas(QPainter& painter) const;
    void toCanvas(QPainter& painter, const QTransform& view) const;
    // Makes the kept bitmap for painting at `factor` when it is out of date; false when this
    // paint cannot use one.
    bool keepFor(const QTransform& device);
    void repaintShape(const DrawableShape* shape);
    void repaintDrawing();
    void measureAllShapes();
    QRect paintedBounds(const std::function<void(QPainter&)>& draw) const;
    QRect shapeBounds(const DrawableShape& shape) const;

    QPointer<ImagePaletteContext> m_ctx;
    ImageCanvas* m_canvas = nullptr;
    Toolbar* m_toolbar = nullptr;
    SaveCopyDock* m_dock = nullptr;
    ToolDock* m_toolDock = nullptr;
    ScaleCtrl* m_scaleCtrl = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
    QList<QMetaObject::Connection> m_shapeConnections;

    bool m_isHovering = false;
    bool m_controlsReachable = false;
    bool m_controlsHoldFocus = false;
    bool m_controlsShown = false; // what the overlays ease towards
    double m_hoverProgress = 0;   // 0 hidden .. 1 shown, eased
    double m_displayedScale = 1;
    // The layout drawn now; it eases to the model's after a change made with a spring.
    CanvasRenderer::Geometry m_geometry;

    bool m_keepsLayer = true;
    QImage m_kept;
    KeptKey m_keptKey;
    int m_keptMakes = 0;
    QImage m_eased;
    KeptKey m_easedKey;
    quint64 m_easedShapes = 0;
    int m_easedMakes = 0;
    QImage m_start; // the frame an easing started from, held while it eases
    QImage m_spare; // that bitmap once the easing rests, let go after a moment
    QTimer m_spareKept;
    QTransform m_startView;
    double m_startFactor = 0;
    // The see-through corners of a bitmap of the view, outside the palette's outline.
    QList<QPainterPath> m_seeThrough;
    QPainterPath m_bendsInside; // and the outline within those corners
    QRegion m_seeThroughOf;
    int m_drawnAnew = 0;
    quint64 m_shapesDrawn = 0; // counts the requests to repaint annotations or overlays
    quint64 m_look = 0;        // counts changes of the models drawn beneath the annotations
    // Where each annotation and the overlays were last drawn, in this widget's coordinates,
    // measured with the view transform `m_boundsView`.
    QHash<const DrawableShape*, QRect> m_shapeBounds;
    // The shapes measured, held so that a shape removed since can still be asked what it was
    // and its address is not given to a new one before the next measure.
    QList<ShapePtr> m_measured;
    QRect m_overlayBounds;
    const DrawableShape* m_drawing = nullptr; // the shape being dragged out, drawn last
    QRect m_drawingGone;
    std::optional<QTransform> m_boundsView;

    // Who a press belongs to: an annotation, the canvas (drawing tool), the area (pan and
    // deselect) or the window (moved by its background while pinned).
    enum class Press { none, annotation, canvas, area, window };
    Press m_press = Press::none;
    QPointF m_pressPos;
    bool m_moved = false;

    // How far the picture still trails the model's pan after a wheel step.
    QPointF m_scrollLag;
    QPointF m_scrollLagStart;
    class QVariantAnimation* m_scrollGlide = nullptr;

    GestureProgress m_gestureState = GestureProgress::inactive;
    double m_pinchStartScale = 1; // the memo of the pinch
    double m_pinchMagnification = 1;
};
