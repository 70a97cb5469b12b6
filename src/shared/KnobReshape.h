#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The eight knobs around a rectangular area, by the corner or edge each sits on. Each user
// keeps its own drawing order (later knobs lie over earlier ones).
enum class Knob { topLeft, left, bottomLeft, bottom, bottomRight, right, topRight, top };

// Where a knob sits on `area`.
QPointF knobCentre(Knob knob, const QRectF& area);

// When the left or right knob, dragged past the opposite edge, turns the area over: always
// (the crop overlay), or only while the area has height (the capture mask; a flat area then
// keeps its origin moving with the drag).
enum class SideFlip { always, whileTall };

// A knob's rule applied to a drag of `translation` that began on `start`: the knob's corner or
// edge moves with the drag, the opposite one stays where it was. The size is never negative;
// an axis whose moved edge crossed the fixed one turns over (for the side knobs as `sideFlip`
// says). No minimum size, no clamping.
QRectF reshapeWithKnob(Knob knob, QSizeF translation, const QRectF& start,
                       SideFlip sideFlip = SideFlip::always);

// The corner rules alone, also for the selection frame of shapes: each axis turns over by the
// sign of its own signed size.
QRectF topLeadingResize(qreal dx, qreal dy, const QRectF& start);
QRectF topTrailingResize(qreal dx, qreal dy, const QRectF& start);
QRectF btmTrailingResize(qreal dx, qreal dy, const QRectF& start);
QRectF btmLeadingResize(qreal dx, qreal dy, const QRectF& start);
