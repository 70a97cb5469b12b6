#pragma once

#include <QByteArray>
#include <QGraphicsDropShadowEffect>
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

// A drop shadow around a small control, kept with the control drawn over it as a bitmap of the
// device pixels they cover while the control's look, its size, the device's scale and its place
// within a device pixel stay the same. Qt's own effect renders the control and blurs it anew at
// every paint, and every frame of a zoom beneath the control repaints it. `look` says
// everything the control's painting reads besides its size. Copied over what lies beneath, the
// result differs from Qt's by a level or two where the shadow and the control overlap; a
// painter that is rotated or scaled unevenly paints as Qt's effect does.
class KeptDropShadow : public QGraphicsDropShadowEffect {
public:
    KeptDropShadow(std::function<QByteArray()> look, QObject* parent = nullptr);
    // How many times the bitmap has been drawn.
    int makes() const { return m_makes; }

protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    struct Key {
        QSizeF size;
        double scale = 0;
        QPointF within;
        QByteArray look;
        bool operator==(const Key&) const = default;
    };
    std::function<QByteArray()> m_look;
    QImage m_bitmap;
    QPoint m_at; // the bitmap's place from the device pixel the control's origin lies in
    Key m_key;
    int m_makes = 0;
};
