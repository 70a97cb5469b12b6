#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <functional>

class QPainter;

// What a small widget paints, kept as a bitmap of its device pixels and copied while nothing
// it is drawn from changes: the look it is given (everything the drawing reads besides its
// size), its size, the device's scale and where it lies within a device pixel. Every repaint
// beneath a control over the canvas (every frame of a zoom) repaints the control; its fills,
// each handed to threads by the raster engine, cost more than the copy. Drawn over a
// transparent bitmap and copied over what lies beneath, the result differs from painting
// directly by a level or two where translucent parts overlap. A painter that is rotated or
// scaled unevenly paints directly.
class KeptPaint {
public:
    void paint(QPainter& painter, QSize size, const QByteArray& look,
               const std::function<void(QPainter&)>& draw);
    // How many times the bitmap has been drawn.
    int makes() const { return m_makes; }

private:
    struct Key {
        QSize size;
        double scale = 0;
        QPointF within; // the origin within a device pixel
        QByteArray look;
        bool operator==(const Key&) const = default;
    };
    QImage m_bitmap;
    Key m_key;
    int m_makes = 0;
};
