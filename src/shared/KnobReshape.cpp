#include "shared/KnobReshape.h"

#include <cmath>
#include <iterator>

namespace {

// Which edge of one axis a knob moves.
enum class Edge { none, leading, trailing };

struct Moves {
    Edge x;
    Edge y;
};

// The edges each knob moves, in the order of Knob's values.
constexpr Moves kMoves[] = {
    {Edge::leading, Edge::leading},   // topLeft
    {Edge::leading, Edge::none},      // left
    {Edge::leading, Edge::trailing},  // bottomLeft
    {Edge::none, Edge::trailing},     // bottom
    {Edge::trailing, Edge::trailing}, // bottomRight
    {Edge::trailing, Edge::none},     // right
    {Edge::trailing, Edge::leading},  // topRight
    {Edge::none, Edge::leading},      // top
};
static_assert(std::size(kMoves) == 8 && int(Knob::top) == 7);

// One axis of a rectangle: where it starts and how long it is.
struct Span {
    qreal origin;
    qreal size;
};

// The span with `edge` moved by `delta` and the other edge kept. Past the kept edge the span
// turns over onto it when `mayTurn`; otherwise the moved edge's origin follows the drag.
Span moveEdge(Edge edge, Span s, qreal delta, bool mayTurn) {
    switch (edge) {
    case Edge::none:
        return s;
    case Edge::leading: {
        const qreal size = s.size - delta;
        return {size < 0 && mayTurn ? s.origin + s.size : s.origin + delta, std::abs(size)};
    }
    case Edge::trailing: {
        const qreal size = s.size + delta;
        return {size < 0 && mayTurn ? s.origin + s.size + delta : s.origin, std::abs(size)};
    }
    }
    return s;
}

} // namespace

QPointF knobCentre(Knob knob, const QRectF& a) {
    const qreal minX = a.x(), minY = a.y(), maxX = a.x() + a.width(), maxY = a.y() + a.height();
    switch (knob) {
    case Knob::topLeft:
        return {minX, minY};
    case Knob::left:
        return {minX, minY + a.height() / 2};
    case Knob::bottomLeft:
        return {minX, maxY};
    case Knob::bottom:
        return {minX + a.width() / 2, maxY};
    case Knob::bottomRight:
        return {maxX, maxY};
    case Knob::right:
        return {maxX, maxY - a.height() / 2};
    case Knob::topRight:
        return {maxX, minY};
    case Knob::top:
        return {maxX - a.width() / 2, minY};
    }
    return a.center();
}

QRectF reshapeWithKnob(Knob knob, QSizeF t, const QRectF& s, SideFlip sideFlip) {
    const Moves moves = kMoves[int(knob)];
    // Only a side knob (one that moves no vertical edge) may be kept from turning over.
    const bool xTurns = moves.y != Edge::none || sideFlip == SideFlip::always || s.height() > 0;
    const Span x = moveEdge(moves.x, {s.x(), s.width()}, t.width(), xTurns);
    const Span y = moveEdge(moves.y, {s.y(), s.height()}, t.height(), true);
    return {x.origin, y.origin, x.size, y.size};
}

QRectF topLeadingResize(qreal dx, qreal dy, const QRectF& start) {
    return reshapeWithKnob(Knob::topLeft, {dx, dy}, start);
}

QRectF topTrailingResize(qreal dx, qreal dy, const QRectF& start) {
    return reshapeWithKnob(Knob::topRight, {dx, dy}, start);
}

QRectF btmTrailingResize(qreal dx, qreal dy, const QRectF& start) {
    return reshapeWithKnob(Knob::bottomRight, {dx, dy}, start);
}

QRectF btmLeadingResize(qreal dx, qreal dy, const QRectF& start) {
    return reshapeWithKnob(Knob::bottomLeft, {dx, dy}, start);
}
