/*
 * Builds the logo mark from four tiles, each a rectangle with its own radius per corner, and
 * renders those same tiles every way the program needs: onto a painter, into an image or pixmap
 * whose side holds two tiles, into an icon at each size from iconSides, and as SVG path data.
 * LogoMark is a fixed-size widget painting the mark with an optional radius for the third tile.
 */
#include "shared/Logo.h"

#include "shared/ColorHex.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

QPainterPath Logo::unevenRoundedRect(const QRectF& rect, qreal topLeft, qreal topRight,
                                     qreal bottomRight, qreal bottomLeft) {
    // Example: a 50 x 50 rect asking for radius 30 gets 25; negative radii become 0, giving a
    // square corner with no arc.
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    const auto clamp = [limit](qreal r) { return std::clamp(r, 0.0, limit); };
    const qreal tl = clamp(topLeft), tr = clamp(topRight), br = clamp(bottomRight),
                bl = clamp(bottomLeft);
    QPainterPath path;
    // The outline runs clockwise from the end of the top-left corner; each arc's negative sweep
    // turns clockwise on screen, from one side to the next.
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    if (tr > 0) path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0) path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0) path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QPainterPath Logo::Tile::path() const {
    return unevenRoundedRect(rect, topLeft, topRight, bottomRight, bottomLeft);
}

// Radii of s are clamped to s / 2, so those corners are full quarter circles; the tile at (s, 0)
// rounds only its top-left and bottom-right corners, by c.
QList<Logo::Tile> Logo::tiles(qreal s, qreal c) {
    return {
        {QRectF(0, 0, s, s), s, s, 0, s, colorFromHex(u"F24E1E")},
        {QRectF(0, s, s, s), s, 0, s, s, colorFromHex(u"A259FF")},
        {QRectF(s, 0, s, s), c, 0, c, 0, colorFromHex(u"FF7262")},
        {QRectF(s, s, s, s), 0, s, s, s, colorFromHex(u"1ABCFE")},
    };
}

QList<Logo::Tile> Logo::tiles(qreal s) {
    return tiles(s, 0.44 * s);
}

void Logo::paintMark(QPainter& painter, const QPointF& topLeft, qreal s, qreal tileCRadius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.translate(topLeft);
    for (const Tile& tile : tiles(s, tileCRadius)) {
        painter.setBrush(tile.color);
        painter.drawPath(tile.path());
    }
    painter.restore();
}

void Logo::paintMark(QPainter& painter, const QPointF& topLeft, qreal s) {
    paintMark(painter, topLeft, s, 0.44 * s);
}

QImage Logo::image(int side, qreal devicePixelRatio) {
    // Example: side 32 at ratio 2 is 64 x 64 pixels, with tiles of 16 logical units.
    QImage image(QSize(side, side) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintMark(painter, QPointF(0, 0), side / 2.0);
    return image;
}

QPixmap Logo::pixmap(int side, qreal devicePixelRatio) {
    return QPixmap::fromImage(image(side, devicePixelRatio));
}

namespace {
QString number(qreal v) {
    // Six significant digits keep the SVG short; curve control points are not whole numbers.
    return QString::number(v, 'g', 6);
}

// SVG path data for a path made of lines and cubic curves (what the rounded tiles are).
QString pathData(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            d += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
        } else if (e.type == QPainterPath::LineToElement) {
            d += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
        } else if (e.type == QPainterPath::CurveToElement) {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x),
                          number(end.y));
            i += 2;
        }
    }
    // Each tile path is one subpath, so a single close ends it.
    return d + u'Z';
}
} // namespace

QByteArray Logo::svg(int side) {
    QString out = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                 "height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
                      .arg(side);
    // Tile side is side / 2, so the 2 x 2 tiles fill the view box exactly.
    for (const Tile& tile : tiles(side / 2.0))
        out += QStringLiteral("  <path fill=\"%1\" d=\"%2\"/>\n")
                   .arg(tile.color.name(), pathData(tile.path()));
    return (out + QStringLiteral("</svg>\n")).toUtf8();
}

QList<int> Logo::iconSides() {
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

QIcon Logo::icon() {
    QIcon icon;
    for (int side : iconSides())
        icon.addPixmap(pixmap(side));
    return icon;
}

LogoMark::LogoMark(qreal tileSize, QWidget* parent, qreal tileCRadius)
    : QWidget(parent), m_tileSize(tileSize),
      m_tileCRadius(tileCRadius < 0 ? 0.44 * tileSize : tileCRadius) {
    // Example: tile size 12.5 gives 25 x 25; non-whole sizes are rounded by QSizeF::toSize.
    setFixedSize(sizeHint());
}

QSize LogoMark::sizeHint() const {
    return QSizeF(2 * m_tileSize, 2 * m_tileSize).toSize();
}

void LogoMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Logo::paintMark(painter, QPointF(0, 0), m_tileSize, m_tileCRadius);
}

LogoMark* logoMark(qreal tileSize, QWidget* parent) {
    return new LogoMark(tileSize, parent);
}
