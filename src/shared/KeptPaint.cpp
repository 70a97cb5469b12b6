/*
 * Keeps painting as a bitmap in device pixels and copies it back while a key stays equal.
 * KeptPaint::paint runs the caller's drawing onto a transparent bitmap offset by the origin's
 * fraction of a device pixel, then draws that bitmap with the device transform undone so it lands
 * on whole pixels. KeptDropShadow lets Qt's effect draw into an image reaching from the device
 * origin, keeps the part it covers, and drops it whenever the source changes. Both paint directly
 * when the transform is more than an even positive scale or an image cannot be made.
 */
#include "shared/KeptPaint.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

void KeptPaint::paint(QPainter& p, QSize size, const QByteArray& look,
                      const std::function<void(QPainter&)>& draw) {
    const QTransform device = p.deviceTransform();
    // Only a translation with an equal, positive scale on both axes can be reproduced by a bitmap;
    // rotation, shear, mirroring or uneven scale draw straight onto the painter.
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() ||
        device.m11() <= 0) {
        draw(p);
        return;
    }
    // Drawn on the same pixels as directly: the origin's place within a device pixel is kept.
    const QPointF origin = device.map(QPointF(0, 0));
    // Example: an origin at device (10.3, 4.75) gives at (10, 4) and within (0.3, 0.75), so edges
    // fall on the same pixels as a direct paint.
    const QPoint at(int(std::floor(origin.x())), int(std::floor(origin.y())));
    const QPointF within = origin - QPointF(at);
    const Key key{size, device.m11(), within, look};
    if (m_bitmap.isNull() || !(key == m_key)) {
        // Example: size 20 x 10 at scale 2 with within (0.3, 0.75) spans 0.3..40.3 by 0.75..20.75,
        // rounded out to a 41 x 21 bitmap.
        const QSize pixels = QRectF(within, QSizeF(size) * key.scale).toAlignedRect().size();
        m_bitmap = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // A null image (empty size or failed allocation) leaves m_bitmap null, so the next call
        // tries again.
        if (m_bitmap.isNull()) {
            draw(p);
            return;
        }
        m_bitmap.fill(Qt::transparent);
        QPainter kept(&m_bitmap);
        // The drawing sees the render hints, font and pen it would see on the real painter.
        kept.setRenderHints(p.renderHints());
        kept.setFont(p.font());
        kept.setPen(p.pen());
        kept.setTransform(
            QTransform::fromTranslate(within.x(), within.y()).scale(key.scale, key.scale));
        draw(kept);
        m_key = key;
        ++m_makes;
    }
    p.save();
    // With the device transform undone, `at` is in device pixels and the bitmap is copied pixel
    // for pixel.
    p.setWorldTransform(device.inverted());
    p.drawImage(at, m_bitmap);
    p.restore();
}

KeptDropShadow::KeptDropShadow(std::function<QByteArray()> look, QObject* parent)
    : QGraphicsDropShadowEffect(parent), m_look(std::move(look)) {}

void KeptDropShadow::sourceChanged(ChangeFlags flags) {
    QGraphicsDropShadowEffect::sourceChanged(flags);
    // Any change of the source invalidates the bitmap, whatever the key says.
    m_bitmap = QImage();
}

void KeptDropShadow::draw(QPainter* p) {
    const QTransform device = p->deviceTransform();
    // Qt's effect draws in the device's pixels, with the painter's own transform set aside:
    // what is left is the device's scale, which a bitmap of the same scale reproduces.
    const double dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    // What the device adds beyond the world transform; the bitmap only reproduces it when that is
    // the device's own pixel ratio.
    const QTransform beyond = p->worldTransform().inverted() * device;
    // The bitmap starts at the device origin, so an area reaching left of or above it cannot be
    // held and falls back.
    const QRect covers = device.mapRect(boundingRect()).toAlignedRect();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() ||
        device.m11() <= 0 || !qFuzzyCompare(beyond, QTransform::fromScale(dpr, dpr)) ||
        covers.left() < 0 || covers.top() < 0) {
        QGraphicsDropShadowEffect::draw(p);
        return;
    }
    const QPointF origin = device.map(QPointF(0, 0));
    const QPoint at(int(std::floor(origin.x())), int(std::floor(origin.y())));
    const Key key{sourceBoundingRect().size(), device.m11(), origin - QPointF(at),
                  m_look ? m_look() : QByteArray()};
    if (m_bitmap.isNull() || !(key == m_key)) {
        // Drawn where Qt's effect draws it, from the device's origin, and the part it covers
        // kept.
        QImage whole(covers.right() + 1, covers.bottom() + 1, QImage::Format_ARGB32_Premultiplied);
        if (whole.isNull()) {
            QGraphicsDropShadowEffect::draw(p);
            return;
        }
        // Given the device's ratio, the base effect draws into this image exactly as it would onto
        // the device.
        whole.setDevicePixelRatio(dpr);
        whole.fill(Qt::transparent);
        {
            QPainter kept(&whole);
            kept.setWorldTransform(p->worldTransform());
            QGraphicsDropShadowEffect::draw(&kept);
        }
        m_bitmap = whole.copy(covers);
        // Ratio 1 so that, drawn with the device transform undone, each bitmap pixel is one device
        // pixel.
        m_bitmap.setDevicePixelRatio(1);
        // Stored relative to the origin's pixel, so a control that moves by whole device pixels
        // keeps its bitmap.
        m_at = covers.topLeft() - at;
        m_key = key;
        ++m_makes;
    }
    p->save();
    // Combined with the current world transform, leaving only device pixels.
    p->setWorldTransform(device.inverted(), true);
    p->drawImage(at + m_at, m_bitmap);
    p->restore();
}
