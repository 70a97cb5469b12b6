#include "platform/PaintedBounds.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// A paint engine that draws nothing and keeps the bounds of what it was asked to draw. It
// claims every feature, so the painter hands it each call as made rather than emulating one
// through an image.
class BoundsEngine final : public QPaintEngine {
public:
    BoundsEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    QRectF bounds;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }

    // The integer forms are QPaintEngine's own, which hand these their points as reals.
    using QPaintEngine::drawEllipse;
    using QPaintEngine::drawLines;
    using QPaintEngine::drawPoints;
    using QPaintEngine::drawPolygon;
    using QPaintEngine::drawRects;
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i)
            stroked(rects[i]);
    }
    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i)
            stroked(QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawEllipse(const QRectF& r) override { stroked(r.normalized()); }
    void drawPath(const QPainterPath& path) override { stroked(path.controlPointRect()); }
    void drawPoints(const QPointF* points, int count) override { stroked(boundsOf(points, count)); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
        stroked(boundsOf(points, count));
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { covered(r); }
    void drawTiledPixmap(const QRectF& r, const QPixmap&, const QPointF&) override { covered(r); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&,
                   Qt::ImageConversionFlags) override {
        covered(r);
    }
    void drawTextItem(const QPointF& p, const QTextItem& text) override {
        // The line's box; a slanted or overhanging glyph may lean out of it sideways by about
        // a quarter of its height.
        const qreal height = text.ascent() + text.descent();
        covered(
            QRectF(p.x() - height / 4, p.y() - text.ascent(), text.width() + height / 2, height));
    }

private:
    static QRectF boundsOf(const QPointF* points, int count) {
        if (count <= 0) return {};
        qreal left = points[0].x(), right = left, top = points[0].y(), bottom = top;
        for (int i = 1; i < count; ++i) {
            left = std::min(left, points[i].x());
            right = std::max(right, points[i].x());
            top = std::min(top, points[i].y());
            bottom = std::max(bottom, points[i].y());
        }
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }

    QTransform transform() const { return painter()->combinedTransform(); }

    void add(const QRectF& device) {
        if (!std::isfinite(device.left()) || !std::isfinite(device.top()) ||
            !std::isfinite(device.right()) || !std::isfinite(device.bottom()))
            return;
        bounds = bounds.isNull() ? device : bounds.united(device);
    }

    void covered(const QRectF& r) { add(transform().mapRect(r.normalized())); }

    // What a shape outlined by `r` covers with the painter's pen: half the pen's width on
    // each side, as far as a miter or a square cap reaches beyond that.
    void stroked(const QRectF& r) {
        const QPen pen = painter()->pen();
        if (pen.style() == Qt::NoPen) {
            covered(r);
            return;
        }
        const qreal width = pen.widthF() > 0 ? pen.widthF() : 1;
        qreal reach = width / 2;
        if (pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin)
            reach *= std::max<qreal>(1, pen.miterLimit());
        if (pen.capStyle() == Qt::SquareCap) reach = std::max(reach, width / 2 * M_SQRT2);
        if (pen.isCosmetic()) {
            add(transform().mapRect(r).adjusted(-reach, -reach, reach, reach));
            return;
        }
        covered(r.adjusted(-reach, -reach, reach, reach));
    }
};

class BoundsDevice final : public QPaintDevice {
public:
    explicit BoundsDevice(const QPaintDevice& like) : m_like(like) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    BoundsEngine& engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_like.width();
        case PdmHeight:
            return m_like.height();
        case PdmWidthMM:
            return m_like.widthMM();
        case PdmHeightMM:
            return m_like.heightMM();
        case PdmNumColors:
            return m_like.colorCount();
        case PdmDepth:
            return m_like.depth();
        case PdmDpiX:
            return m_like.logicalDpiX();
        case PdmDpiY:
            return m_like.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_like.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_like.physicalDpiY();
        case PdmDevicePixelRatio:
            return qRound(m_like.devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return qRound(m_like.devicePixelRatio() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QPaintDevice& m_like;
    mutable BoundsEngine m_engine;
};

} // namespace

QRect paintedBounds(const QPaintDevice& like, const QTransform& xf,
                    const std::function<void(QPainter&)>& draw) {
    BoundsDevice device(like);
    QTransform toPixels;
    {
        QPainter p(&device);
        // On a device of several pixels to a point the painter starts scaled to them; what is
        // measured is given back in the painter's own coordinates.
        toPixels = p.combinedTransform();
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(xf);
        draw(p);
    }
    const QRectF drawn = device.engine().bounds;
    if (drawn.isNull()) return {};
    // A pixel partly covered is painted: whole pixels, then the points that hold them.
    return toPixels.inverted().mapRect(QRectF(drawn.toAlignedRect())).toAlignedRect();
}
