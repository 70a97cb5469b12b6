/*
 * Draws the dock's glyphs with a QPainter into a given box, and provides framing steps that change
 * the painter's transform or clip for whatever is drawn next. The framing steps (scaleAbout,
 * clipRounded, onGrid24) leave their change on the painter, so a caller that needs the old state
 * saves it first. The three glyph functions save and restore the painter themselves; cropRotate
 * uses onGrid24 inside its own save.
 */
#include "annotation/core/DockGlyphs.h"

#include "shared/NamedColors.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>

namespace DockGlyphs {

QColor highlight() {
    return QColor(128, 128, 128, 51); // the secondary colour at 0.2
}

// Moves the box centre to the origin, scales there and moves it back, so the centre stays put:
// with factor 0.5, a box from (0, 0) to (40, 40) draws into (10, 10) to (30, 30).
void scaleAbout(QPainter& p, const QRectF& box, qreal factor) {
    p.translate(box.center());
    p.scale(factor, factor);
    p.translate(-box.center());
}

void clipRounded(QPainter& p, const QRectF& box, qreal radius) {
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    // The new clip is intersected with any clip already set, so nested clips only ever narrow.
    p.setClipPath(clip, Qt::IntersectClip);
}

void onGrid24(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    // s is the shorter side, which keeps the grid square: a 48 x 30 box gives s = 30, so the
    // grid's origin lands at (9, 0) and one grid unit is 1.25 pixels.
    const qreal s = std::min(box.width(), box.height());
    p.translate(box.center() - QPointF(s / 2, s / 2));
    p.scale(s / 24, s / 24);
}

void commonCursor(QPainter& p, const QRectF& box) {
    // The pointer in a 16 x 24 design grid, centred in the box.
    static const QPointF outline[] = {{0, 0},     {0, 17},   {4, 13},     {7, 20},
                                      {10, 18.8}, {7, 12.2}, {12.5, 12.2}};
    // Fits the 16 x 24 grid into the box with a fifth to spare: in a 40 x 40 box, min(2.5, 1.667)
    // * 0.8 = 1.333.
    const qreal scale = std::min(box.width() / 16, box.height() / 24) * 0.8;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Puts grid point (6, 10) on the box centre. That point lies near the middle of the outline,
    // which spans x 0 to 12.5 and y 0 to 20.
    p.translate(box.center().x() - 6 * scale, box.center().y() - 10 * scale);
    p.scale(scale, scale);
    QPainterPath path;
    path.addPolygon(QPolygonF(std::begin(outline), std::end(outline)));
    path.closeSubpath();
    // The pen width is in grid units and scales with the glyph. The path is filled before it is
    // stroked, so half the rim lies outside the dark fill.
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(20, 20, 20));
    p.drawPath(path);
    p.restore();
}

void cropRotate(QPainter& p, const QRectF& box, const QColor& colour) {
    p.save();
    onGrid24(p, box);
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Two L-shaped marks drawn as separate subpaths, a bottom-left corner and a top-right corner,
    // so their open ends are never joined.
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
    // The head is filled with no pen so its tip stays sharp; it sits at (21.5, 13), just below the
    // curve's end at (21.5, 10).
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({QPointF(19, 9), QPointF(24, 9), QPointF(21.5, 13)}));
    p.restore();
}

void rainbowDisc(QPainter& p, const QRectF& box) {
    // Qt's conical gradient runs anticlockwise from 3 o'clock; the stops are mirrored so the
    // hues follow each other clockwise, as on the button's design.
    QConicalGradient gradient(box.center(), 0);
    const QColor stops[] = {NamedColors::red(),    NamedColors::orange(), NamedColors::yellow(),
                            NamedColors::green(),  NamedColors::blue(),   QColor(88, 86, 214),
                            NamedColors::purple(), NamedColors::red()};
    // Stop i sits at 1 - i/7: red lies at both 1 and 0, so the disc closes without a seam, and
    // orange sits at 6/7, yellow at 5/7, and so on.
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
