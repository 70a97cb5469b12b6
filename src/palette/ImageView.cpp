#include "palette/ImageView.h"

#include "annotation/core/AnnotationLayer.h"
#include "annotation/core/ShapePainters.h"
#include "annotation/core/ToolDock.h"
#include "annotation/tools/ToolDockTools.h"
#include "annotation/tools/ToolRegistry.h"
#include "canvas/CroppingMask.h"
#include "canvas/ScaleCtrl.h"
#include "document/BackgroundManager.h"
#include "document/BlurRegion.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "palette/ImageCanvas.h"
#include "palette/PaletteSymbols.h"
#include "palette/PaletteWindow.h"
#include "palette/SaveCopyDock.h"
#include "platform/PaintedBounds.h"
#include "platform/Spring.h"
#include "platform/UndoManager.h"
#include "shared/ChangeAnimation.h"
#include "shared/WindowPixels.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>
#include <cstring>

namespace {

// Connects every signal of `object` but `skipped` to the receiver's slot (a normalised
// signature).
QList<QMetaObject::Connection> onAnySignal(QObject* object, QWidget* receiver,
                                           const char* slot = "update()",
                                           const QByteArray& skipped = {}) {
    QList<QMetaObject::Connection> connections;
    if (!object) return connections;
    const QMetaMethod update =
        receiver->metaObject()->method(receiver->metaObject()->indexOfSlot(slot));
    const QMetaObject* meta = object->metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.name() != skipped)
            connections << QObject::connect(object, m, receiver, update);
    }
    return connections;
}

// The palette's rounded corners, in points.
constexpr double kOutlineRadius = 10;
constexpr double kDockHiddenOffset = 75;
constexpr double kDockShownOffset = -20;

} // namespace

ImageView::ImageView(ImagePaletteContext* ctx, PaletteHost* host, QWidget* parent)
    : CanvasViewport(ctx, parent), m_ctx(ctx) {
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The canvas draws and edits the annotations through the views of their kinds.
    ToolRegistry::ensureRegistered();
    // Within a palette it paints the palette's backdrop beneath itself (its kept bitmap holds
    // it): the palette need not paint beneath it first.
    if (qobject_cast<ImagePalette*>(parent)) setAttribute(Qt::WA_OpaquePaintEvent);
    m_canvas = new ImageCanvas(ctx, host, this);
    connect(m_canvas, &ImageCanvas::needsRepaint, this, &ImageView::repaintChangedShapes);
    connect(m_canvas, &ImageCanvas::shapeNeedsRepaint, this, &ImageView::repaintShape);

    m_toolbar = new Toolbar(ctx, this);
    m_toolbar->hide();
    m_dock = new SaveCopyDock(ctx, m_canvas, this);
    m_toolDock = new ToolDock(ctx, standardDockTools(), nullptr, m_dock, this);
    m_scaleCtrl = new ScaleCtrl(ctx, this);
    for (QWidget* w : {static_cast<QWidget*>(m_toolDock), static_cast<QWidget*>(m_scaleCtrl)}) {
        auto* effect = new QGraphicsOpacityEffect(w);
        effect->setOpacity(0);
        w->setGraphicsEffect(effect);
    }

    m_spareKept.setSingleShot(true);
    m_spareKept.setInterval(2000);
    connect(&m_spareKept, &QTimer::timeout, this, [this] { m_spare = QImage(); });

    m_displayedScale = ctx->canvasManager()->canvasScale();
    m_geometry = CanvasRenderer::Geometry::of(ctx);
    watchModels();
    connect(ctx->canvasManager(), &CanvasManager::canvasScaleChanged, this,
            &ImageView::followScale);
    connect(ctx->canvasManager(), &CanvasManager::deviceChanged, this, &ImageView::watchModels);
    connect(ctx->shapeManager(), &ShapeManager::shapeSetChanged, this, [this] {
        watchShapes();
        repaintChangedShapes();
    });
    connect(m_canvas, &ImageCanvas::drawingNeedsRepaint, this, &ImageView::repaintDrawing);
    connect(ctx, &ImagePaletteContext::isPinnedChanged, this, &ImageView::layoutOverlays);
    watchShapes();
    measureAllShapes();
    CroppingMaskHost::install(this, ctx, [this] { return canvasToView(); });
    connect(qApp, &QApplication::focusChanged, this, [this] {
        m_controlsHoldFocus = controlsHoldFocus();
        showControls();
    });
}

ImageView::~ImageView() = default;

QSize ImageView::sizeHint() const {
    const QSizeF palette = m_ctx ? m_ctx->paletteSize() : QSizeF();
    return QSizeF(palette.width() + 200, palette.height() + 200).toSize();
}

void ImageView::watchModels() {
    for (const auto& c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    if (!m_ctx) return;
    CanvasManager* canvas = m_ctx->canvasManager();
    // What the palette, its canvas, background and frame say may change what lies beneath the
    // annotations; the shapes' own changes never do (blur areas are compared when painting).
    const char* look = "lookChanged()";
    // The zoom is not among them: the kept bitmap is made for the view, which it changes, and
    // its easing paints the frames.
    m_modelConnections << onAnySignal(m_ctx, this, look)
                       << onAnySignal(canvas, this, look, "canvasScaleChanged")
                       << onAnySignal(canvas->backgroundManager(), this, look)
                       << onAnySignal(canvas->device(), this, look)
                       << onAnySignal(m_ctx->shapeManager(), this, "repaintChangedShapes()",
                                      "drawingShapeChanged")
                       // Blur areas are drawn with the shot: all of it is made again.
                       << connect(m_ctx->shapeManager(), &ShapeManager::lowerShapeSetChanged, this,
                                  &ImageView::repaintAllShapes);
    for (auto signal : {&CanvasManager::canvasSizeChanged, &CanvasManager::expandWidthChanged,
                        &CanvasManager::expandHeightChanged, &CanvasManager::deviceChanged})
        m_modelConnections << connect(canvas, signal, this, &ImageView::followGeometry);
    if (Device* device = canvas->device()) {
        for (auto signal :
             {&Device::insetChanged, &Device::insetRadiusChanged, &Device::topLeadingRadiusChanged,
              &Device::topTrailingRadiusChanged, &Device::btmTrailingRadiusChanged,
              &Device::btmLeadingRadiusChanged, &Device::shadowRadiusChanged, &Device::sizeChanged})
            m_modelConnections << connect(device, signal, this, &ImageView::followGeometry);
        m_modelConnections << onAnySignal(device->source(), this, look);
        m_modelConnections << connect(device, &Device::sourceChanged, this,
                                      &ImageView::watchModels);
    }
    if (isVisible()) CanvasRenderer::previewShown(canvas->device());
    update();
}

void ImageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_ctx) CanvasRenderer::previewShown(m_ctx->canvasManager()->device());
}

void ImageView::watchShapes() {
    for (const auto& c : std::as_const(m_shapeConnections))
        disconnect(c);
    m_shapeConnections.clear();
    if (!m_ctx) return;
    const ShapeManager* shapes = m_ctx->shapeManager();
    QList<ShapePtr> all = shapes->shapeSet().values();
    if (shapes->drawingShape()) all << shapes->drawingShape();
    for (const ShapePtr& shape : all) {
        m_shapeConnections << onAnySignal(shape.get(), this, "shapeSignalled()")
                           << onAnySignal(shape->drawableColor(), this, "shapeSignalled()");
    }
}

void ImageView::repaintDrawing() {
    ++m_shapesDrawn;
    if (!m_ctx) return;
    const ShapePtr drawing = m_ctx->shapeManager()->drawingShape();
    if (drawing.get() != m_drawing) {
        watchShapes();
        // A new shape in the making takes the place of the last: it was drawn where that was.
        const QRect was = m_shapeBounds.take(m_drawing);
        m_drawing = drawing.get();
        if (m_drawing)
            m_shapeBounds.insert(m_drawing, was);
        else
            m_drawingGone = was;
    }
    if (drawing) {
        repaintShape(drawing.get());
        return;
    }
    // Gone: where it was, and the overlays, which may have marked it.
    if (m_boundsView != canvasToView() || easing()) {
        repaintAllShapes();
        return;
    }
    const QRect overlays =
        paintedBounds([this](QPainter& p) { ShapePainters::paintOverlays(p, m_ctx); });
    update(QRegion(std::exchange(m_drawingGone, QRect())) + m_overlayBounds + overlays);
    m_overlayBounds = overlays;
}

void ImageView::followScale() {
    if (!m_ctx) return;
    const double target = m_ctx->canvasManager()->canvasScale();
    const std::optional<SpringSpec> spring = currentChangeAnimation();
    if (!spring) {
        animateSpring(this, "zoom", target, target, {}, [this](double v) {
            m_displayedScale = v;
            update();
        });
        return;
    }
    animateSpring(this, "zoom", m_displayedScale, target,
                  Spring{spring->response, spring->dampingFraction}, [this, target](double v) {
                      // The spring's tail moves the canvas's corners by less than half a
                      // device pixel: the zoom has arrived, and the frames left show nothing,
                      // the swings of its overshoot among them.
                      if (m_displayedScale == target) return;
                      const CanvasManager* canvas = m_ctx->canvasManager();
                      const double reach =
                          std::hypot(canvas->canvasWidth(), canvas->canvasHeight()) / 2;
                      if (std::abs(v - target) * reach * devicePixelRatioF() < 0.5) v = target;
                      if (v == m_displayedScale) return;
                      m_displayedScale = v;
                      update();
                  });
}

void ImageView::followGeometry() {
    if (!m_ctx) return;
    const CanvasRenderer::Geometry target = CanvasRenderer::Geometry::of(m_ctx);
    const std::optional<SpringSpec> spring = currentChangeAnimation();
    if (!spring || target == m_geometry) {
        animateSpring(this, "geometry", 1, 1, {}, [](double) {}); // stops an easing in flight
        m_geometry = target;
        update();
        return;
    }
    const CanvasRenderer::Geometry from = m_geometry;
    animateSpring(this, "geometry", 0, 1, Spring{spring->response, spring->dampingFraction},
                  [this, from](double t) {
                      // Aim at the model as it is now: it may have moved on mid-flight.
                      m_geometry = t >= 1 ? CanvasRenderer::Geometry::of(m_ctx)
                                          : CanvasRenderer::Geometry::interpolate(
                                                from, CanvasRenderer::Geometry::of(m_ctx), t);
                      update();
                  });
}

QTransform ImageView::canvasToView() const {
    return viewAt(m_displayedScale, m_scrollLag);
}

QTransform ImageView::viewAt(double scale, QPointF lag) const {
    QTransform t;
    if (!m_ctx) return t;
    const QTransform pan = m_ctx->canvasTransform();
    t.translate(width() / 2.0 + pan.dx() + lag.x(), height() / 2.0 + pan.dy() + lag.y());
    t.scale(scale, scale);
    const CanvasManager* canvas = m_ctx->canvasManager();
    t.translate(-canvas->canvasWidth() / 2, -canvas->canvasHeight() / 2);
    return t;
}

QRectF ImageView::canvasRectInView() const {
    if (!m_ctx) return {};
    const CanvasManager* canvas = m_ctx->canvasManager();
    return canvasToView().mapRect(QRectF(0, 0, canvas->canvasWidth(), canvas->canvasHeight()));
}

void ImageView::paintBeneath(QPainter& p) const {
    if (const auto* palette = qobject_cast<const ImagePalette*>(parentWidget())) {
        p.save();
        // Beneath this view is its own to paint, whatever was painted there before (a widget
        // rendered into an image has its parents painted beneath it all the same).
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.translate(-pos());
        palette->paintBackdrop(p);
        p.restore();
    }
    paintPlate(p, true);
}

namespace {
// The squares at the corners of the outline's bounds, in a window's pixels, where its rounded
// outline bends away from them.
QRegion bendsOf(const QRect& bounds, double factor) {
    const int bend = int(std::ceil(kOutlineRadius * factor)) + 1;
    QRegion bends;
    for (const QPoint& corner : {bounds.topLeft(), bounds.topRight() - QPoint(bend - 1, 0),
                                 bounds.bottomLeft() - QPoint(0, bend - 1),
                                 bounds.bottomRight() - QPoint(bend - 1, bend - 1)})
        bends += QRect(corner, QSize(bend, bend));
    return bends;
}
} // namespace

void ImageView::paintPlate(QPainter& p, bool fill, const QRect& painting) const {
    p.setRenderHint(QPainter::Antialiasing);
    // Within the palette's rounded outline, this widget's own pixels: both end on its window's
    // last pixels, where drawn in points they may end partway into them.
    const QWidget* root = parentWidget() ? parentWidget() : this;
    const QTransform points = p.deviceTransform();
    drawInWindowPixels(p);
    const QPainterPath outline = outlineInWindowPixels(root, kOutlineRadius);
    // Away from its corners the outline is the rectangle of whole pixels it bounds: a paint of
    // a part that does not reach them is clipped to that, not to a path laid out anew.
    const QRect bounds = outline.boundingRect().toAlignedRect();
    const QRect part = (points * p.deviceTransform().inverted())
                           .mapRect(QRectF(painting))
                           .toAlignedRect()
                           .adjusted(-1, -1, 1, 1);
    if (!painting.isNull() && !bendsOf(bounds, points.m11()).intersects(part))
        p.setClipRect(bounds);
    else
        p.setClipPath(outline);
    if (fill)
        p.fillPath(outlineInWindowPixels(this, 0),
                   PaletteSymbols::material(palette().color(QPalette::Window), 250));
    p.resetTransform();
}

void ImageView::toCanvas(QPainter& p) const {
    toCanvas(p, canvasToView());
}

void ImageView::toCanvas(QPainter& p, const QTransform& view) const {
    // Drawn with the easing layout, centred where the model's canvas is.
    const CanvasManager* canvas = m_ctx->canvasManager();
    p.setTransform(view, true);
    p.translate((canvas->canvasWidth() - m_geometry.canvasWidth) / 2,
                (canvas->canvasHeight() - m_geometry.canvasHeight) / 2);
}

bool ImageView::easing() const {
    return !m_scrollLag.isNull() || m_displayedScale != m_ctx->canvasManager()->canvasScale() ||
           !(m_geometry == CanvasRenderer::Geometry::of(m_ctx));
}

QTransform ImageView::restingView() const {
    return viewAt(m_ctx->canvasManager()->canvasScale(), {});
}

void ImageView::setKeepsLayer(bool keeps) {
    m_keepsLayer = keeps;
    for (QImage* bitmap : {&m_kept, &m_eased, &m_start, &m_spare})
        *bitmap = QImage();
    update();
}

bool ImageView::keepFor(const QTransform& device) {
    // The bitmap is drawn exactly as the widget is, on a device of the same factor: that needs
    // the view at its window's origin, painted on the window's own pixels.
    const auto* palette = qobject_cast<const ImagePalette*>(parentWidget());
    const bool keepable = m_keepsLayer && palette && mapTo(window(), QPoint()).isNull() &&
                          device.type() <= QTransform::TxScale && device.m11() == device.m22() &&
                          device.m11() > 0 && m_geometry == CanvasRenderer::Geometry::of(m_ctx);
    if (!keepable) {
        m_kept = QImage();
        return false;
    }
    const QWidget* column = palette->inspectorColumn();
    // Made for the view the zoom and the pan ease to: while they ease, it is drawn moved and
    // scaled, and once they rest it is exactly what they show.
    const QTransform view = restingView();
    const KeptKey key{size(),
                      device.m11(),
                      view,
                      m_geometry,
                      m_ctx->canvasManager()->isCropping(),
                      m_look,
                      BlurRegion::areas(m_ctx, QPointF()),
                      palette->palette().color(QPalette::Window).rgba() ^
                          palette->palette().color(QPalette::WindowText).rgba(),
                      palette->size(),
                      column ? column->geometry().left() : -1};
    if (!m_kept.isNull() && key == m_keptKey) return true;
    const QSize pixels = QRectF(QPointF(), QSizeF(size()) * key.factor).toAlignedRect().size();
    if (m_kept.size() != pixels) {
        m_kept = QImage();
        m_kept = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        if (m_kept.isNull()) return false;
    }
    m_kept.setDevicePixelRatio(key.factor);
    m_kept.fill(Qt::transparent);
    {
        // As the window paints the view's region: the palette beneath, then the view.
        QPainter p(&m_kept);
        p.setFont(font());
        p.setPen(palette->palette().color(QPalette::WindowText));
        paintBeneath(p);
        toCanvas(p, view);
        m_canvas->paint(p, m_geometry, CanvasRenderer::Options::Layers::beneath);
    }
    // Painted, the bitmap is copied pixel for pixel onto the window's own pixels. Marked so
    // here, while it is held once: marking a shared copy at each paint would copy all of it.
    m_kept.setDevicePixelRatio(1);
    m_keptKey = key;
    ++m_keptMakes;
    return true;
}

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (!m_ctx) {
        paintBeneath(p);
        return;
    }
    if (easing())
        holdStart(p.deviceTransform());
    else if (!m_start.isNull()) {
        // At rest, the frame the easing started from is kept a moment for the next one to
        // fill, a zoom being a run of notches.
        m_spare = std::exchange(m_start, QImage());
        m_spareKept.start();
    }
    if (!keepFor(p.deviceTransform())) {
        m_start = QImage();
        paintBeneath(p);
        toCanvas(p);
        m_canvas->paint(p, m_geometry);
        ++m_drawnAnew;
        return;
    }
    if (easing()) {
        paintEased(p);
        return;
    }
    // The kept pixels replace what the window holds within the region being painted; the
    // annotations with them when the bitmap of an easing's end, made for this view, holds
    // them as they are (the frame that ends an easing, and any paint until they change).
    const bool annotated = easedIsCurrent();
    const QImage& bitmap = annotated ? m_eased : m_kept;
    p.save();
    const QTransform device = p.deviceTransform();
    p.setWorldTransform(device.inverted());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Rectangle by rectangle: each is a plain copy of rows, where the region's outline as a
    // clip would have the raster engine blend every row as spans. A pixel wider all round:
    // the window rounds a rectangle's corner and its size apiece, so its pixels may reach one
    // past the rectangle's own (the region still clips what is copied).
    for (const QRect& part : event->region()) {
        const QRect pixels =
            device.mapRect(QRectF(part)).toAlignedRect().adjusted(-1, -1, 1, 1) & bitmap.rect();
        if (!pixels.isEmpty()) p.drawImage(pixels.topLeft(), bitmap, pixels);
    }
    p.restore();
    if (annotated) return;
    paintPlate(p, false, event->region().boundingRect());
    toCanvas(p);
    m_canvas->paint(p, m_geometry, CanvasRenderer::Options::Layers::above);
}

void ImageView::paintEased(QPainter& p) {
    // A passing frame of a zoom or a pan: the bitmap made for where they end, drawn where its
    // canvas lies now, over the frame the easing started from where that one does not reach;
    // what neither covers is drawn as it is.
    if (!keepEased()) {
        paintBeneath(p);
        toCanvas(p);
        m_canvas->paint(p, m_geometry);
        ++m_drawnAnew;
        return;
    }
    // Worked out in the window's pixels, which the bitmaps' pixels are at rest.
    const QTransform pixels = QTransform::fromScale(m_keptKey.factor, m_keptKey.factor);
    const QTransform now = canvasToView();
    // The palette's rounded outline: outside it, at its corners, the window is see-through,
    // and a bitmap is too; beyond it nothing shows.
    const QWidget* root = parentWidget() ? parentWidget() : this;
    const QPainterPath outline = outlineInWindowPixels(root, kOutlineRadius);
    const QRect bounds = outline.boundingRect().toAlignedRect();
    const QRect whole = m_kept.rect() & bounds;
    const QRectF wholeF(whole);
    const QRegion bends = bendsOf(bounds, m_keptKey.factor);
    const QRegion straight = QRegion(bounds) - bends;

    // How a bitmap's pixels lie in this frame. One whose pixels within the outline reach to
    // within a pixel of the view's edge is stretched to it: a sliver drawn anew would draw
    // every annotation again.
    const auto placing = [&](const QTransform& view) {
        const QTransform place = pixels.inverted() * view.inverted() * now * pixels;
        const QRectF from = wholeF, to = place.mapRect(from);
        QRectF r = to;
        if (r.left() > wholeF.left() && r.left() < wholeF.left() + 1) r.setLeft(wholeF.left());
        if (r.top() > wholeF.top() && r.top() < wholeF.top() + 1) r.setTop(wholeF.top());
        if (r.right() < wholeF.right() && r.right() > wholeF.right() - 1)
            r.setRight(wholeF.right());
        if (r.bottom() < wholeF.bottom() && r.bottom() > wholeF.bottom() - 1)
            r.setBottom(wholeF.bottom());
        if (r == to) return place;
        const double sx = r.width() / from.width(), sy = r.height() / from.height();
        return QTransform(sx, 0, 0, sy, r.left() - sx * from.left(), r.top() - sy * from.top());
    };
    const auto placed = [&](const QTransform& view, const QImage& bitmap) {
        return placing(view).mapRect(QRectF(bitmap.rect()));
    };
    // The whole pixels of this frame a bitmap holds: what lay within the outline, but where
    // the see-through corners it holds land within the outline, where they would show as
    // holes.
    if (m_seeThroughOf != bends) {
        m_seeThrough.clear();
        m_bendsInside = QPainterPath();
        for (const QRect& corner : bends) {
            QPainterPath square;
            square.addRect(QRectF(corner));
            m_seeThrough << square.subtracted(outline);
            m_bendsInside.addPath(square.intersected(outline));
        }
        m_seeThroughOf = bends;
    }
    const auto holds = [&](const QTransform& view, const QImage& bitmap) {
        const QTransform place = placing(view);
        const QRectF r = place.mapRect(QRectF(bitmap.rect() & bounds));
        // Whole pixels, but for the error of the arithmetic.
        constexpr double error = 1e-6;
        QRegion region(QRect(
            QPoint(int(std::ceil(r.left() - error)), int(std::ceil(r.top() - error))),
            QPoint(int(std::floor(r.right() + error)) - 1,
                   int(std::floor(r.bottom() + error)) - 1)));
        for (const QPainterPath& corner : std::as_const(m_seeThrough)) {
            const QRectF moved = place.mapRect(corner.boundingRect());
            const QRectF at = corner.boundingRect();
            // Outside the view, or where it was within a pixel: nothing to find.
            if (!moved.intersects(wholeF) || (std::abs(moved.left() - at.left()) < 1 &&
                                              std::abs(moved.top() - at.top()) < 1 &&
                                              std::abs(moved.right() - at.right()) < 1 &&
                                              std::abs(moved.bottom() - at.bottom()) < 1))
                continue;
            const QRectF hole = place.map(corner).intersected(outline).boundingRect();
            // Less than a pixel across: where the view's own corner is, within a rounding.
            if (hole.width() > 1 || hole.height() > 1) region -= hole.toAlignedRect();
        }
        return region & whole;
    };
    const QRegion fromEnd = holds(m_keptKey.view, m_eased);
    // Held on pixels of another size (the window moved to a screen of another factor), the
    // start stands for nothing here.
    const bool started = !m_start.isNull() && m_startFactor == m_keptKey.factor;
    const QRegion fromStart = started ? holds(m_startView, m_start) - fromEnd : QRegion();
    const QRegion uncovered = QRegion(whole) - fromEnd - fromStart;

    // The plate and the palette beneath, for what is drawn anew; both bitmaps hold them.
    if (!uncovered.isEmpty()) paintBeneath(p);
    p.save();
    drawInWindowPixels(p);
    // A bitmap in its place holds the outline's corners as they are drawn at rest; moved, its
    // own are elsewhere, and the outline clips it.
    const auto inPlace = [&](const QTransform& view) {
        const QRectF moved = placing(view).mapRect(QRectF(bounds));
        return QRectF(bounds).adjusted(-1, -1, 1, 1).contains(moved) &&
               moved.adjusted(-1, -1, 1, 1).contains(QRectF(bounds));
    };
    // Drawn over cleared pixels, a bitmap lands as it is, and the raster engine scales it at a
    // fraction of the cost of replacing, where the clip is a rectangle: the outline clips it
    // only in the corners, where it bends.
    const auto copy = [&](const QImage& bitmap, const QTransform& view, const QRegion& within) {
        const QRectF at = placed(view, bitmap);
        const bool still = inPlace(view);
        for (const QRect& part : within & (still ? QRegion(bounds) : straight)) {
            p.setClipRect(part);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(part, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.drawImage(at, bitmap);
        }
        // In the corners, replaced within the outline as it is drawn at rest (its part in the
        // corners: the whole outline would be laid out for each).
        for (const QRect& part : within & (still ? QRegion() : bends)) {
            p.setClipRect(part);
            p.setRenderHint(QPainter::Antialiasing);
            p.setClipPath(m_bendsInside, Qt::IntersectClip);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(at, bitmap);
        }
    };
    copy(m_start, m_startView, fromStart);
    copy(m_eased, m_keptKey.view, fromEnd);
    p.restore();
    if (uncovered.isEmpty()) return;
    // Strip by strip: a painter reaches the bounds of its clip.
    for (const QRect& strip : uncovered) {
        p.save();
        drawInWindowPixels(p);
        p.setClipRect(strip, Qt::IntersectClip);
        p.resetTransform();
        toCanvas(p);
        m_canvas->paint(p, m_geometry);
        p.restore();
    }
    ++m_drawnAnew;
}

void ImageView::holdStart(const QTransform& device) {
    // The frame on screen as an easing starts, annotations included, is the kept bitmap of
    // the resting view with them drawn over it: the bitmap of an easing's end made for that
    // view. It is held until the easing rests, then let go.
    if (!m_start.isNull() || m_kept.isNull() || m_keptKey.factor != device.m11() ||
        !keepEased())
        return;
    m_start = std::exchange(m_eased, QImage());
    m_startView = m_keptKey.view;
    m_startFactor = m_keptKey.factor;
}

bool ImageView::easedIsCurrent() const {
    return !m_eased.isNull() && m_easedKey == m_keptKey && m_easedShapes == m_shapesDrawn;
}

bool ImageView::keepEased() {
    if (easedIsCurrent()) return true;
    // Kept between easings and filled again in place, or in the bitmap a last easing started
    // from: a bitmap this size allocated anew costs more in fresh pages than its copy.
    const auto fits = [this](const QImage& bitmap) {
        return bitmap.size() == m_kept.size() && bitmap.format() == m_kept.format();
    };
    if (!fits(m_eased)) {
        m_eased = QImage();
        m_eased = fits(m_spare) ? std::exchange(m_spare, QImage())
                                : QImage(m_kept.size(), m_kept.format());
        if (m_eased.isNull()) return false;
    }
    std::memcpy(m_eased.bits(), m_kept.constBits(), size_t(m_kept.sizeInBytes()));
    m_eased.setDevicePixelRatio(m_keptKey.factor);
    {
        // As a paint at rest draws them: within the palette's outline.
        QPainter p(&m_eased);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        paintPlate(p, false);
        toCanvas(p, m_keptKey.view);
        m_canvas->paint(p, m_geometry, CanvasRenderer::Options::Layers::above);
    }
    m_eased.setDevicePixelRatio(1);
    m_easedKey = m_keptKey;
    m_easedShapes = m_shapesDrawn;
    ++m_easedMakes;
    return true;
}

void ImageView::lookChanged() {
    ++m_look;
    update();
}

void ImageView::shapeSignalled() {
    QObject* from = sender();
    const auto* shape = qobject_cast<const DrawableShape*>(from);
    if (!shape && from) shape = qobject_cast<const DrawableShape*>(from->parent());
    repaintShape(shape);
}

QRect ImageView::paintedBounds(const std::function<void(QPainter&)>& draw) const {
    const QRect drawn = ::paintedBounds(*this, canvasToView(), draw);
    if (drawn.isEmpty()) return {};
    // Antialiasing reaches a pixel or two beyond the geometry; the margin grows with the zoom,
    // as strokes do, so a rounding in the measure never leaves a sliver of a shape behind.
    const int margin = 3 + int(std::ceil(8 * std::max(m_displayedScale, 0.0)));
    return drawn.adjusted(-margin, -margin, margin, margin);
}

QRect ImageView::shapeBounds(const DrawableShape& shape) const {
    return paintedBounds([&](QPainter& p) { ShapePainters::paintShape(p, shape, m_ctx, true); });
}

void ImageView::measureAllShapes() {
    m_shapeBounds.clear();
    m_measured.clear();
    m_boundsView.reset();
    if (!m_ctx) return;
    const ShapeManager* shapes = m_ctx->shapeManager();
    m_measured = shapes->shapeSet().values();
    if (shapes->drawingShape()) m_measured << shapes->drawingShape();
    for (const ShapePtr& shape : std::as_const(m_measured))
        m_shapeBounds.insert(shape.get(), shapeBounds(*shape));
    m_overlayBounds =
        paintedBounds([this](QPainter& p) { ShapePainters::paintOverlays(p, m_ctx); });
    m_boundsView = canvasToView();
}

void ImageView::repaintAllShapes() {
    ++m_shapesDrawn;
    measureAllShapes();
    update();
}

void ImageView::repaintChangedShapes() {
    ++m_shapesDrawn;
    if (!m_ctx) return;
    if (easing() || m_boundsView != canvasToView()) {
        repaintAllShapes();
        return;
    }
    const QHash<const DrawableShape*, QRect> was = m_shapeBounds;
    const QList<ShapePtr> measuredBefore = m_measured; // keeps removed shapes until compared
    const QRect overlaysWere = m_overlayBounds;
    measureAllShapes();

    QRegion changed = QRegion(overlaysWere) + m_overlayBounds;
    bool blurArea = false;
    const auto differs = [&](const DrawableShape* shape, const QRect& before, const QRect& now) {
        changed += before;
        changed += now;
        blurArea = blurArea || shape->isBlurArea();
    };
    for (const ShapePtr& shape : std::as_const(m_measured)) {
        const auto before = was.constFind(shape.get());
        const QRect now = m_shapeBounds.value(shape.get());
        if (before == was.constEnd() || *before != now)
            differs(shape.get(), was.value(shape.get()), now);
    }
    for (const ShapePtr& shape : measuredBefore)
        if (!m_shapeBounds.contains(shape.get())) differs(shape.get(), was.value(shape.get()), {});
    if (blurArea) {
        update();
        return;
    }
    if (!changed.isEmpty()) update(changed);
}

void ImageView::repaintShape(const DrawableShape* shape) {
    ++m_shapesDrawn;
    if (!m_ctx || !shape) return;
    // A blur area is drawn with the shot, and its blur draws on what the others leave: all of
    // it is made again. Nor is a part enough while the view moves, or before anything was
    // measured with the view as it is.
    if (shape->isBlurArea() || easing() || m_boundsView != canvasToView() ||
        !m_shapeBounds.contains(shape)) {
        repaintAllShapes();
        return;
    }
    const QRect now = shapeBounds(*shape);
    const QRect overlays =
        paintedBounds([this](QPainter& p) { ShapePainters::paintOverlays(p, m_ctx); });
    QRegion changed = QRegion(m_shapeBounds.value(shape)) + now + m_overlayBounds + overlays;
    m_shapeBounds.insert(shape, now);
    m_overlayBounds = overlays;
    update(changed);
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutOverlays();
}

void ImageView::layoutOverlays() {
    const bool pinned = m_ctx && m_ctx->isPinned();
    m_toolbar->setGeometry(0, 0, width(), 48);
    m_toolbar->setVisible(controlsShown());
    // Pinned, the dock stays out of sight below the area, and out of Tab's way.
    m_toolDock->setVisible(!pinned);

    m_toolDock->adjustSize();
    const double dockOffset =
        pinned ? kDockHiddenOffset
               : kDockHiddenOffset + (kDockShownOffset - kDockHiddenOffset) * m_hoverProgress;
    m_toolDock->move((width() - m_toolDock->width()) / 2,
                     int(height() - m_toolDock->height() + dockOffset));

    m_scaleCtrl->adjustSize();
    const QSize scaleSize = m_scaleCtrl->sizeHint() + QSize(0, 6);
    m_scaleCtrl->setGeometry(width() - scaleSize.width() - 20, height() - scaleSize.height() - 20,
                             scaleSize.width(), scaleSize.height());
    // Above the canvas's own layers, raised in reading order: Tab takes the children of the
    // area in the order they lie (toolbar, dock, zoom picker), and they never overlap.
    m_toolbar->raise();
    for (QWidget* w : {static_cast<QWidget*>(m_toolDock), static_cast<QWidget*>(m_scaleCtrl)}) {
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect()))
            effect->setOpacity(std::clamp(m_hoverProgress, 0.0, 1.0));
        w->raise();
    }
}

void ImageView::setHovering(bool hovering) {
    if (m_isHovering == hovering) return;
    m_isHovering = hovering;
    showControls();
}

bool ImageView::controlsShown() const {
    return m_isHovering || m_controlsHoldFocus || m_controlsReachable;
}

void ImageView::setControlsReachable(bool reachable) {
    if (m_controlsReachable == reachable) return;
    m_controlsReachable = reachable;
    showControls();
}

bool ImageView::controlsHoldFocus() const {
    // Popovers and the zoom picker's list are windows of their own, opened from a control.
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w == m_toolbar || w == m_toolDock || w == m_scaleCtrl) return true;
    return false;
}

void ImageView::showControls() {
    if (m_controlsShown == controlsShown()) return;
    m_controlsShown = controlsShown();
    animateSpring(this, "hover", m_hoverProgress, m_controlsShown ? 1.0 : 0.0, Spring{0.2, 1.0},
                  [this](double v) {
                      m_hoverProgress = v;
                      layoutOverlays();
                  });
    layoutOverlays();
}

void ImageView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void ImageView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // A popup of the zoom picker keeps the controls up while it is open.
    if (m_scaleCtrl->view() && m_scaleCtrl->view()->isVisible()) return;
    // So do the tool dock's popovers.
    if (m_toolDock->state()->isAnyPopoverShown()) return;
    setHovering(false);
}

void ImageView::deselect() {
    if (!m_ctx) return;
    UnanimatedChange plain;
    m_ctx->shapeManager()->setSelectedShape(nullptr);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_ctx) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    activatePaletteWindow(this);
    m_pressPos = event->position();
    m_moved = false;
    AnnotationLayer* layer = m_canvas->annotations();
    const QPointF canvasPoint = canvasToView().inverted().map(m_pressPos);
    const bool onCanvas = canvasRectInView().contains(m_pressPos);
    // The same hand movement makes a drag at every zoom.
    layer->setTapSlop(2 / std::max(m_displayedScale, 1e-6));

    // Annotations take their own presses first, wherever their grab areas reach.
    if (layer->press(canvasPoint) == AnnotationLayer::PressTarget::shape) {
        m_press = Press::annotation;
        event->accept();
        return;
    }
    if (!m_ctx->canMoveCanvas() && onCanvas && !m_ctx->isPinned()) {
        // A drawing tool: the canvas turns taps and drags into shapes.
        m_press = Press::canvas;
        event->accept();
        return;
    }
    layer->cancel();
    if (m_ctx->isPinned()) {
        // A pinned palette moves by its background: leave the press to the window.
        deselect();
        m_press = Press::window;
        event->ignore();
        return;
    }
    m_press = Press::area;
    event->accept();
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    if (m_press == Press::none || m_press == Press::window || !m_ctx) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (m_press == Press::annotation || m_press == Press::canvas) {
        m_canvas->annotations()->move(canvasToView().inverted().map(event->position()));
        return;
    }
    const QPointF delta = event->position() - m_pressPos;
    if (!m_moved && delta.isNull()) return;
    m_moved = true;
    deselect();
    if (m_ctx->canMoveCanvas())
        m_ctx->canvasManager()->setDraggableTransform(
            QTransform::fromTranslate(delta.x(), delta.y()));
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    const Press press = std::exchange(m_press, Press::none);
    if (event->button() != Qt::LeftButton || press == Press::none || press == Press::window ||
        !m_ctx) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (press == Press::annotation || press == Press::canvas) {
        m_canvas->annotations()->release(canvasToView().inverted().map(event->position()));
        return;
    }
    if (!m_moved) {
        deselect();
        return;
    }
    if (m_ctx->canMoveCanvas()) {
        CanvasManager* canvas = m_ctx->canvasManager();
        const QPointF delta = event->position() - m_pressPos;
        const QTransform x = canvas->xform();
        canvas->setXform(QTransform::fromTranslate(x.dx() + delta.x(), x.dy() + delta.y()));
        canvas->setDraggableTransform(QTransform());
    }
}

void ImageView::keyPressEvent(QKeyEvent* event) {
    if (!m_ctx) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        m_ctx->undoManager()->undo();
        return;
    }
    if (event->matches(QKeySequence::Redo) ||
        (event->key() == Qt::Key_Z &&
         event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
        m_ctx->undoManager()->redo();
        return;
    }
    if (m_canvas->annotations()->keyPress(event->key())) return;
    QWidget::keyPressEvent(event);
}

void ImageView::handleScroll(QPointF delta, bool zoomModifier) {
    if (!m_isHovering || !m_ctx) return;
    CanvasManager* canvas = m_ctx->canvasManager();
    if (zoomModifier) {
        const double f = delta.y() / 400 + 1;
        canvas->zoom(f * canvas->canvasScale(), f);
        return;
    }
    const QTransform x = canvas->xform();
    canvas->setXform(QTransform::fromTranslate(x.dx() + delta.x(), x.dy() + delta.y()));
    // The model moves at once; the picture glides there in a tenth of a second.
    m_scrollLag -= delta;
    if (!springAnimationsEnabled()) {
        m_scrollLag = {};
        return;
    }
    if (!m_scrollGlide) {
        m_scrollGlide = new QVariantAnimation(this);
        m_scrollGlide->setDuration(100);
        m_scrollGlide->setStartValue(1.0);
        m_scrollGlide->setEndValue(0.0);
        connect(m_scrollGlide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_scrollLag = m_scrollLagStart * v.toDouble();
            update();
        });
    }
    m_scrollLagStart = m_scrollLag;
    m_scrollGlide->stop();
    m_scrollGlide->start();
}

void ImageView::wheelEvent(QWheelEvent* event) {
    // Touchpads report pixels; a wheel notch (120 eighths of a degree) counts as 40 points,
    // so one notch with Ctrl zooms by 10 %.
    QPointF delta = event->pixelDelta();
    if (delta.isNull()) delta = QPointF(event->angleDelta()) / 3.0;
    const bool zoom = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    handleScroll(delta, zoom);
    event->accept();
}

void ImageView::handlePinch(double magnification, QPointF anchor) {
    if (!m_ctx) return;
    CanvasManager* canvas = m_ctx->canvasManager();
    switch (m_gestureState) {
    case GestureProgress::inactive:
        m_gestureState = GestureProgress::started;
        m_ctx->shapeManager()->setCanMoveShape(false);
        m_pinchStartScale = canvas->canvasScale();
        withAnimation(SpringSpec{0.2, 1.0, 0.0}, [&] { canvas->setCanvasScaleAnchor(anchor); });
        break;
    case GestureProgress::started:
        m_gestureState = GestureProgress::changed;
        break;
    case GestureProgress::changed:
        canvas->zoom(magnification * m_pinchStartScale, magnification);
        break;
    }
}

void ImageView::endPinch(double magnification) {
    if (!m_ctx) return;
    m_ctx->shapeManager()->setCanMoveShape(true);
    m_ctx->canvasManager()->zoom(magnification * m_pinchStartScale, magnification);
    m_gestureState = GestureProgress::inactive;
}

bool ImageView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_pinchMagnification = 1;
            return true;
        case Qt::ZoomNativeGesture: {
            m_pinchMagnification *= 1 + gesture->value();
            const QPointF p = gesture->position();
            handlePinch(m_pinchMagnification, QPointF(width() > 0 ? p.x() / width() : 0.5,
                                                      height() > 0 ? p.y() / height() : 0.5));
            return true;
        }
        case Qt::EndNativeGesture:
            if (m_gestureState != GestureProgress::inactive) endPinch(m_pinchMagnification);
            m_pinchMagnification = 1;
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}
