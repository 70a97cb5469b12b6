/*
 * Draws the palette's symbols with a QPainter into a box the caller gives, and derives translucent
 * plate colours. Each symbol is scaled from the box's width, so it grows with the box. Each
 * drawing function wraps its work in save and restore, so the caller's pen and render hints come
 * back unchanged.
 */
#include "palette/PaletteSymbols.h"

#include <QPainter>
#include <QPainterPath>

namespace PaletteSymbols {

void xmark(QPainter& painter, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen width is 16% of the box's width, so a 20-point box gives a 3.2-point stroke.
    const double w = box.width() * 0.16;
    painter.setPen(QPen(colour, w, Qt::SolidLine, Qt::RoundCap));
    // An inset of 30% on each side leaves the cross spanning the middle 40%: a 20 x 20 box at the
    // origin draws from (6,6) to (14,14).
    const QRectF r = box.adjusted(box.width() * 0.3, box.height() * 0.3, -box.width() * 0.3,
                                  -box.height() * 0.3);
    painter.drawLine(r.topLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomLeft());
    painter.restore();
}

void saveToFile(QPainter& painter, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below sit on a 20-unit grid taken from the box's width, so a 20-point box makes u
    // one point; heights use u as well.
    const double u = box.width() / 20;
    // An open tray with an arrow dropping into it.
    QPainterPath tray;
    tray.moveTo(box.left() + 3.5 * u, box.top() + 11 * u);
    tray.lineTo(box.left() + 3.5 * u, box.top() + 16.5 * u);
    tray.lineTo(box.right() - 3.5 * u, box.top() + 16.5 * u);
    tray.lineTo(box.right() - 3.5 * u, box.top() + 11 * u);
    // The tray is stroked and left open at the top, while the arrow is filled with no pen.
    painter.setPen(QPen(colour, 2.2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tray);
    QPainterPath arrow;
    const double cx = box.center().x();
    // The shaft is 2.4u wide and runs from 2.5u to 8.5u; the head is 8u wide and its tip at 13.5u
    // dips below the tray's rim at 11u.
    arrow.moveTo(cx - 1.2 * u, box.top() + 2.5 * u);
    arrow.lineTo(cx + 1.2 * u, box.top() + 2.5 * u);
    arrow.lineTo(cx + 1.2 * u, box.top() + 8.5 * u);
    arrow.lineTo(cx + 4 * u, box.top() + 8.5 * u);
    arrow.lineTo(cx, box.top() + 13.5 * u);
    arrow.lineTo(cx - 4 * u, box.top() + 8.5 * u);
    arrow.lineTo(cx - 1.2 * u, box.top() + 8.5 * u);
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.fillPath(arrow, colour);
    painter.restore();
}

void copyCards(QPainter& painter, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double u = box.width() / 20;
    QPainterPath back;
    back.addRoundedRect(QRectF(box.left() + 6 * u, box.top() + 3 * u, 11 * u, 10 * u), 2 * u,
                        2 * u);
    QColor faint = colour;
    // The back card keeps 55% of the colour's own alpha, so 0.85 becomes about 0.47; the front
    // card is filled after it and covers the overlap.
    faint.setAlphaF(colour.alphaF() * 0.55);
    painter.fillPath(back, faint);
    QPainterPath front;
    front.addRoundedRect(QRectF(box.left() + 3 * u, box.top() + 7 * u, 11 * u, 10 * u), 2 * u,
                         2 * u);
    painter.fillPath(front, colour);
    painter.restore();
}

// The window colour's alpha is replaced by the given value (0 to 255), not multiplied by it.
QColor material(const QColor& window, int alpha) {
    QColor c = window;
    c.setAlpha(alpha);
    return c;
}

} // namespace PaletteSymbols
