#include "shared/KeptPaint.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

void KeptPaint::paint(QPainter& p, QSize size, const QByteArray& look,
                      const std::function<void(QPainter&)>& draw) {
    const QTransform device = p.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() ||
        device.m11() <= 0) {
        draw(p);
        return;
    }
    // Drawn on the same pixels as directly: the origin's place within a device pixel is kept.
    const QPointF origin = device.map(QPointF(0, 0));
    const QPoint at(int(std::floor(origin.x())), int(std::floor(origin.y())));
    const QPointF within = origin - QPointF(at);
    const Key key{size, device.m11(), within, look};
    if (m_bitmap.isNull() || !(key == m_key)) {
        const QSize pixels = QRectF(within, QSizeF(size) * key.scale).toAlignedRect().size();
        m_bitmap = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        if (m_bitmap.isNull()) {
            draw(p);
            return;
        }
        m_bitmap.fill(Qt::transparent);
        QPainter kept(&m_bitmap);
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
    p.setWorldTransform(device.inverted());
    p.drawImage(at, m_bitmap);
    p.restore();
}
