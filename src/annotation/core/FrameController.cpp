/*
 * Builds the selection frame of a boxed shape and wires it into its ShapeView. The outline target
 * selects on tap and drags through the view's MovableModifier, while four knob targets reshape the
 * rect from the rect saved in the shared Memo when the drag starts. A view overlay paints the
 * band, the knobs and a blurred shadow. Every target and the painter ask frameOpacity, which reads
 * the palette's selection and saving state on each call. The shadow bitmap is cached on the
 * shape's size and the painter's linear transform.
 */
#include "annotation/core/FrameController.h"

#include "annotation/core/ShapeModifiers.h"
#include "annotation/core/ShapeView.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "platform/GaussianBlur.h"

#include <QImage>
#include <QPainter>
#include <cmath>

namespace {

const QColor& frameBlue() {
    static const QColor blue(0, 122, 255);
    return blue;
}

constexpr double shadowRadius = 10;
constexpr double shadowOpacity = 0.33;
constexpr double maxShadowPixels = 1024.0 * 1024.0;
// The shadow's blur in pixels of the bitmap it is made in.
constexpr double shadowSigmaPixels = 2.5;

} // namespace

QPainterPath FrameController::roundedRectangle(const QRectF& rect, qreal radius) {
    QPainterPath path;
    // The radius is capped at half the shorter side and floored at 0, so a 30 x 10 rect asked for
    // radius 12 is drawn with radius 5.
    const qreal r = std::max<qreal>(0, std::min({radius, rect.width() / 2, rect.height() / 2}));
    path.addRoundedRect(rect, r, r);
    return path;
}

// Ignores the radius so it fits the same ContentShape signature as roundedRectangle.
QPainterPath FrameController::ellipse(const QRectF& rect, qreal) {
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

FrameController::FrameController(ShapeView* view, Memo* memo, qreal lineWidth,
                                 ContentShape contentShape)
    : QObject(view), m_view(view), m_memo(memo), m_lineWidth(lineWidth),
      m_contentShape(contentShape ? std::move(contentShape) : ContentShape(roundedRectangle)) {
    m_movable = view->movable(memo);

    ShapeTarget outline;
    outline.contains = [this](QPointF p) { return outlineBand().contains(p); };
    outline.opacity = [this] { return frameOpacity(); };
    outline.gesture = m_movable->gesture();
    outline.onTap = [this] { selectOnTap(); };
    view->addTarget(outline);

    // Each knob gets its own gesture in m_knobs, and its target keeps a pointer into that array.
    // The corner is captured by value, so each knob's lambdas keep their own corner.
    for (size_t i = 0; i < corners.size(); ++i) {
        const Knob corner = corners[i];
        m_knobs[i] = OnlySupportGesture(
            GestureMask::all,
            [this](const DragValue&, GestureProgress, GestureTransaction&) { handleDragStarted(); },
            [this, corner](const DragValue& v, GestureProgress, GestureTransaction&) {
                handleDragChanged(v, corner);
            },
            [this](const DragValue&) { handleDragEnded(); });
        ShapeTarget knob;
        knob.contains = [this, corner](QPointF p) {
            return m_knob.contains(knobCentre(corner), p);
        };
        knob.opacity = [this] { return frameOpacity(); };
        knob.gesture = &m_knobs[i];
        view->addTarget(knob);
    }
    view->addOverlay([this](QPainter& painter) { paint(painter); });
}

QRectF FrameController::shapeRect() const {
    return m_view->shape() ? m_view->shape()->rect() : QRectF();
}

double FrameController::frameOpacity() const {
    ImagePaletteContext* ctx = m_view->ctx();
    // Returns 0 while saving, 1 for the selected shape, and 1e-15 for any other shape: not zero,
    // yet below the cut-off paint() uses to skip drawing.
    if (!ctx || ctx->isSaving()) return 0;
    const ShapePtr selected = ctx->shapeManager()->selectedShape();
    // Selection is matched by id, not by pointer.
    if (selected && m_view->shape() && selected->id() == m_view->shape()->id()) return 1;
    return 1e-15;
}

void FrameController::selectOnTap() {
    if (m_view->ctx() && m_view->shape()) m_view->ctx()->selectShape(m_view->shape());
}

void FrameController::handleDragStarted() {
    const ShapePtr& shape = m_view->shape();
    if (!shape) return;
    shape->setUpdatedTime(DrawableShape::now());
    // Stores the rect at drag start. Each change then applies the total translation to this rect,
    // so events do not compound.
    if (m_memo) m_memo->setLastRect(shape->rect());
}

void FrameController::handleDragChanged(const DragValue& drag, Knob knob) {
    ImagePaletteContext* ctx = m_view->ctx();
    const ShapePtr& shape = m_view->shape();
    // A change with no context, no shape, no memo, or while moves are blocked is dropped; the
    // shape keeps its last rect.
    if (!ctx || !shape || !m_memo || !ctx->shapeManager()->canMoveShape()) return;
    shape->setRect(reshapeWithKnob(knob, drag.translation(), m_memo->lastRect()));
}

void FrameController::handleDragEnded() {
    // The memo is reset after every knob drag, even one whose changes were all dropped.
    if (m_memo) m_memo->reset();
}

QPainterPath FrameController::outlineBand() const {
    const QRectF r = shapeRect();
    const qreal l = m_lineWidth;
    // The outer rect is grown by l with radius l + 8, and the inner one keeps radius 8, so their
    // corner arcs share a centre and the band stays l wide round corners. With lineWidth 4, the
    // radii are 12 and 8.
    const qreal radius = l + 8;
    const QPainterPath outer = m_contentShape(r.adjusted(-l, -l, l, l), radius);
    const QPainterPath inner = m_contentShape(r, std::max<qreal>(0, radius - l));
    return outer.subtracted(inner);
}

QPointF FrameController::knobCentre(Knob corner) const {
    return ::knobCentre(corner, shapeRect());
}

void FrameController::paint(QPainter& painter) const {
    const double opacity = frameOpacity();
    // An unselected frame is drawn at 1e-15: nothing a display could show.
    if (opacity < 1e-6) return;

    const auto drawFrame = [this](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        QColor blue = frameBlue();
        // The band and the knobs are drawn through this one lambda, both for the shadow's
        // silhouette and for the visible frame.
        blue.setAlphaF(0.6);
        p.fillPath(outlineBand(), blue);
        for (const Knob corner : corners)
            m_knob.paint(p, knobCentre(corner));
    };

    painter.save();
    painter.setOpacity(painter.opacity() * opacity);

    // The shadow: the frame's own silhouette, blurred, in black at 0.33. A shadow is soft, so
    // it is made at a resolution where its blur spans only a few pixels (and never above about
    // a megapixel) and drawn scaled up. It depends only on the frame's size and the zoom, so a
    // move drag reuses it.
    const qreal reach = m_lineWidth + m_knob.width / 2 + shadowRadius * 1.5;
    const QRectF bounds = shapeRect().adjusted(-reach, -reach, reach, reach);
    const QTransform xf = painter.transform();
    const QRectF device = xf.mapRect(bounds);
    const double devicePixels = device.width() * device.height();
    // The square root of the determinant is the transform's area scale as a length: a uniform 2x
    // zoom has determinant 4 and gives 2.
    const double zoom = std::sqrt(std::abs(xf.determinant()));
    // Empty, non-finite or degenerate areas get no shadow, since no bitmap could be sized for
    // them.
    if (devicePixels >= 1 && std::isfinite(devicePixels) && zoom > 0) {
        const double sigma = shadowRadius / 2 * zoom;
        // At zoom 2, sigma is 10, so a 400 x 400 device area gives f = min(1, 2.56, 0.25) = 0.25
        // and a 100 x 100 bitmap.
        const double f =
            std::min({1.0, std::sqrt(maxShadowPixels / devicePixels), shadowSigmaPixels / sigma});
        const QSize size(std::max(1, int(std::ceil(device.width() * f))),
                         std::max(1, int(std::ceil(device.height() * f))));
        // Only the linear part of the transform is keyed, with rotation and shear included through
        // m12 and m21; translation is left out.
        const ShadowKey key{shapeRect().size(), xf.m11(), xf.m12(), xf.m21(), xf.m22()};
        if (!(key == m_shadowKey) || m_shadow.isNull()) {
            QImage silhouette(size, QImage::Format_ARGB32_Premultiplied);
            silhouette.fill(Qt::transparent);
            {
                QPainter p(&silhouette);
                // Maps canvas points to device pixels, shifts the device rect to the bitmap's
                // origin and shrinks by f, so the bounds fill the small bitmap.
                p.setTransform(xf * QTransform::fromTranslate(-device.left(), -device.top()) *
                               QTransform::fromScale(f, f));
                drawFrame(p);
                // SourceIn keeps the frame's coverage as alpha and replaces its colours with
                // black.
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.resetTransform();
                p.fillRect(silhouette.rect(), QColor(0, 0, 0));
            }
            // Sigma is given in bitmap pixels, sigma * f, which is at most 2.5.
            m_shadow = GaussianBlur::blur(silhouette, sigma * f, GaussianBlur::Edges::transparent);
            m_shadowKey = key;
        }
        painter.save();
        painter.resetTransform();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(painter.opacity() * shadowOpacity);
        // Drawn without a transform at the device rect's corner and scaled back up by 1/f, with
        // smooth filtering for the upscale.
        painter.drawImage(QRectF(device.topLeft(), QSizeF(m_shadow.size()) / f), m_shadow);
        painter.restore();
    }
    // The frame goes over its shadow; the outer save applies frameOpacity to both.
    drawFrame(painter);
    painter.restore();
}
