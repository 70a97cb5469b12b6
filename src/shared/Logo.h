#pragma once

#include <QIcon>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

class QPainter;

// The logo mark: 2 x 2 rounded tiles of side s, touching, in four colours.
namespace Logo {
// A rectangle with its own radius per corner (top-left, top-right, bottom-right,
// bottom-left). Radii beyond half the shorter side are drawn as half the side.
QPainterPath unevenRoundedRect(const QRectF& rect, qreal topLeft, qreal topRight, qreal bottomRight,
                               qreal bottomLeft);

struct Tile {
    QRectF rect;
    qreal topLeft, topRight, bottomRight, bottomLeft;
    QColor color;
    QPainterPath path() const;
};
// The four tiles at tile size s, top-left at the origin; tileCRadius is tile C's rounded
// corners (0.44 s in the mark, 27 in the About page's copy at s = 50).
QList<Tile> tiles(qreal s, qreal tileCRadius);
QList<Tile> tiles(qreal s);

void paintMark(QPainter& painter, const QPointF& topLeft, qreal s, qreal tileCRadius);
void paintMark(QPainter& painter, const QPointF& topLeft, qreal s);

// The "Logo" image resource: the mark filling a square.
QPixmap pixmap(int side, qreal devicePixelRatio = 1.0);
// The same as an image, which needs no GUI application (the build renders icons with it).
QImage image(int side, qreal devicePixelRatio = 1.0);
// The mark as an SVG document of side x side, drawn from the same tiles (the scalable
// icon the install rules put in the icon theme).
QByteArray svg(int side);
// The square sizes the window icon carries; the installed icon theme gets the same.
QList<int> iconSides();
QIcon icon();
} // namespace Logo

// logoMark(s): the mark as a view, 2s x 2s.
class LogoMark : public QWidget {
    Q_OBJECT
public:
    explicit LogoMark(qreal tileSize, QWidget* parent = nullptr, qreal tileCRadius = -1);
    qreal tileSize() const { return m_tileSize; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_tileSize;
    qreal m_tileCRadius;
};

LogoMark* logoMark(qreal tileSize, QWidget* parent = nullptr);
