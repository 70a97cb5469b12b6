#include "annotation/core/DockGlyphs.h"

#include "shared/NamedColors.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>

namespace DockGlyphs {

void commonCursor(QPainter& p, const QRectF& box) {
    // The pointer in a 16 x 24 design grid, centred in the box.
    static const QPointF outline[] = {{0, 0},     {0, 17},   {4, 13},     {7, 20},
                                      {10, 18.8}, {7, 12.2}, {12.5, 12.2}};
    const qreal scale = std::min(box.width() / 16, box.height() / 24) * 0.8;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.center().x() - 6 * scale, box.center().y() - 10 * scale);
    p.scale(scale, scale);
    QPainterPath path;
    path.addPolygon(QPolygonF(std::begin(outline), std::end(outline)));
    path.closeSubpath();
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(20, 20, 20));
    p.drawPath(path);
    p.restore();
}

void textCursor(QPainter& p, const QRectF& box, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = box.width();
    QPen pen(colour, std::max<qreal>(1.5, w * 0.11), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const qreal cx = box.center().x();
    const qreal top = box.top() + w * 0.08;
    const qreal bottom = box.bottom() - w * 0.08;
    const qreal arm = w * 0.2;
    p.drawLine(QPointF(cx, top + w * 0.06), QPointF(cx, bottom - w * 0.06));
    QPainterPath serifs;
    serifs.moveTo(cx - arm, top);
    serifs.quadTo(cx, top, cx, top + w * 0.1);
    serifs.quadTo(cx, top, cx + arm, top);
    serifs.moveTo(cx - arm, bottom);
    serifs.quadTo(cx, bottom, cx, bottom - w * 0.1);
    serifs.quadTo(cx, bottom, cx + arm, bottom);
    p.drawPath(serifs);
    p.restore();
}

void cropRotate(QPainter& p, const QRectF& box, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(box.width(), box.height());
    p.translate(box.center() - QPointF(s / 2, s / 2));
    p.scale(s / 24, s / 24);
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath corners;
    corners.moveTo(6, 2);
    corners.lineTo(6, 18);
    corners.lineTo(22, 18);
    corners.moveTo(2, 6);
    corners.lineTo(18, 6);
    corners.lineTo(18, 22);
    p.drawPath(corners);
    // The turning arrow in the upper right corner.
    QPainterPath turn;
    turn.moveTo(11, 2.5);
    turn.quadTo(20, 1.5, 21.5, 10);
    p.drawPath(turn);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({QPointF(19, 9), QPointF(24, 9), QPointF(21.5, 13)}));
    p.restore();
}

void diagonalArrow(QPainter& p, const QRectF& box, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(box.width(), box.height());
    p.translate(box.center() - QPointF(s / 2, s / 2));
    p.scale(s / 24, s / 24);
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(3, 21), QPointF(19, 5));
    p.drawPolyline(QPolygonF({QPointF(9, 4), QPointF(20, 4), QPointF(20, 15)}));
    p.restore();
}

void blurGrid(QPainter& p, const QRectF& box, bool dark) {
    // S: the secondary colour; T: the lighter tertiary one. Some cells brightened.
    const QColor secondary = dark ? QColor(152, 152, 157) : QColor(128, 128, 133);
    const QColor tertiary = dark ? QColor(99, 99, 102) : QColor(196, 196, 200);
    const auto brighter = [](QColor c, double amount) {
        const int add = int(amount * 255);
        return QColor(std::min(255, c.red() + add), std::min(255, c.green() + add),
                      std::min(255, c.blue() + add), c.alpha());
    };
    struct Cell {
        bool s;
        double brightness;
    };
    static const Cell cells[3][3] = {{{true, 0.15}, {false, 0.1}, {true, 0}},
                                     {{false, 0.1}, {true, 0.15}, {false, 0.1}},
                                     {{true, 0}, {false, 0.1}, {true, 0.15}}};
    const qreal cell = std::min(box.width(), box.height()) / 3;
    const QPointF origin = box.center() - QPointF(1.5 * cell, 1.5 * cell);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath mask;
    const qreal m = cell * 3 * (22.0 / 24.0);
    mask.addRoundedRect(QRectF(box.center() - QPointF(m / 2, m / 2), QSizeF(m, m)), cell * 0.5,
                        cell * 0.5);
    p.setClipPath(mask);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const Cell& c = cells[row][col];
            const QColor base = c.s ? secondary : tertiary;
            p.fillRect(QRectF(origin + QPointF(col * cell, row * cell), QSizeF(cell, cell)),
                       brighter(base, c.brightness));
        }
    }
    p.restore();
}

void rainbowDisc(QPainter& p, const QRectF& box) {
    // Qt's conical gradient runs anticlockwise from 3 o'clock; the stops are mirrored so the
    // hues follow each other clockwise, as on the button's design.
    QConicalGradient gradient(box.center(), 0);
    const QColor stops[] = {NamedColors::red(),    NamedColors::orange(), NamedColors::yellow(),
                            NamedColors::green(),  NamedColors::blue(),   QColor(88, 86, 214),
                            NamedColors::purple(), NamedColors::red()};
    for (int i = 0; i < 8; ++i)
        gradient.setColorAt(1.0 - i / 7.0, stops[i]);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(box);
    p.restore();
}

} // namespace DockGlyphs
