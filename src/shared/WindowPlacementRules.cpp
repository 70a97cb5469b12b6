#include "shared/WindowPlacementRules.h"

#include "shared/WindowPixelRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// One axis of a screen: the pixels [low, high) a window may take.
struct Axis {
    int low;
    int high;
    int origin;
    double factor;

    int native(int points) const { return nativeCoordinate(points, origin, factor); }
    // The first position in points whose pixel is at `pixel` or after it.
    int firstAtOrAfter(int pixel) const {
        int p = origin + int(std::floor((pixel - origin) / factor));
        while (native(p) >= pixel)
            --p;
        while (native(p) < pixel)
            ++p;
        return p;
    }
    // The position in points whose pixel is nearest `wanted` among those at which `length`
    // pixels lie within the axis; none where no position does.
    std::optional<int> nearest(int wanted, int length) const {
        const int first = firstAtOrAfter(low);
        const int last = firstAtOrAfter(high - length + 1) - 1;
        if (last < first) return std::nullopt;
        int p = std::clamp(firstAtOrAfter(wanted), first, last);
        if (p > first && std::abs(native(p - 1) - wanted) <= std::abs(native(p) - wanted)) --p;
        return p;
    }
    // As nearest(), but where nothing lies within, the position nearest the axis's start.
    int place(int wanted, int length) const {
        return nearest(wanted, length).value_or(firstAtOrAfter(low));
    }
};

Axis horizontal(const PixelArea& area, int before, int after) {
    return {area.available.left() + before, area.available.right() + 1 - after, area.origin.x(),
            area.factor};
}

Axis vertical(const PixelArea& area, int before, int after) {
    return {area.available.top() + before, area.available.bottom() + 1 - after, area.origin.y(),
            area.factor};
}

int nativeLength(int points, double factor) {
    return qRound(points * factor);
}

// The longest side whose pixels are all painted and that lies somewhere within the axis, and
// where it lies centred.
std::pair<int, int> longestPainted(const Axis& axis) {
    int length = paintedLengthWithin(axis.high - axis.low, axis.factor);
    while (length > 0) {
        const int pixels = nativeLength(length, axis.factor);
        if (const std::optional<int> p =
                axis.nearest(axis.low + (axis.high - axis.low - pixels) / 2, pixels))
            return {length, *p};
        length = paintedLengthWithin(pixels - 1, axis.factor);
    }
    return {0, axis.firstAtOrAfter(axis.low)};
}

} // namespace

int nativeCoordinate(int points, int origin, double factor) {
    return origin + qRound((points - origin) * factor);
}

QRect nativeRect(const QRect& points, const PixelArea& area) {
    return {nativeCoordinate(points.x(), area.origin.x(), area.factor),
            nativeCoordinate(points.y(), area.origin.y(), area.factor),
            nativeLength(points.width(), area.factor), nativeLength(points.height(), area.factor)};
}

QPoint placeWithin(QPoint wanted, QSize size, const QMargins& frame, const PixelArea& area) {
    if (!(area.factor > 0) || area.available.isEmpty()) return wanted;
    const Axis x = horizontal(area, frame.left(), frame.right());
    const Axis y = vertical(area, frame.top(), frame.bottom());
    return {x.place(wanted.x() + frame.left(), nativeLength(size.width(), area.factor)),
            y.place(wanted.y() + frame.top(), nativeLength(size.height(), area.factor))};
}

QPoint placeBeside(QPoint wanted, QSize size, const QMargins& frame, const QRect& beside,
                   const PixelArea& area) {
    const QPoint within = placeWithin(wanted, size, frame, area);
    if (!(area.factor > 0) || area.available.isEmpty() || beside.isEmpty()) return within;
    const Axis x = horizontal(area, frame.left(), frame.right());
    const int length = nativeLength(size.width(), area.factor);
    const int first = x.firstAtOrAfter(x.low);
    const int last = x.firstAtOrAfter(x.high - length + 1) - 1;
    const bool toTheLeft = 2 * (wanted.x() + frame.left()) + length < 2 * beside.center().x();
    // To the left, the last position whose frame ends before `beside`; to the right, the first
    // whose frame begins after it.
    const int p = toTheLeft
                      ? x.firstAtOrAfter(beside.left() - length - frame.right() + 1) - 1
                      : x.firstAtOrAfter(beside.right() + 1 + frame.left());
    if (p < first || p > last) return within;
    return {p, within.y()};
}

QPoint centreWithin(QPoint centre, QSize size, const QMargins& frame, const PixelArea& area) {
    const int width = nativeLength(size.width(), area.factor) + frame.left() + frame.right();
    const int height = nativeLength(size.height(), area.factor) + frame.top() + frame.bottom();
    // Of an odd pixel over, the one to the left and above: as QRect::moveCenter leaves it.
    return placeWithin(centre - QPoint((width - 1) / 2, (height - 1) / 2), size, frame, area);
}

QRect largestPaintedWithin(const PixelArea& area) {
    if (!(area.factor > 0) || area.available.isEmpty()) return {};
    const auto [width, left] = longestPainted(horizontal(area, 0, 0));
    const auto [height, top] = longestPainted(vertical(area, 0, 0));
    return {left, top, width, height};
}
