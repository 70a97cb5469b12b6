#include "shared/WindowPixelRules.h"

#include <QPaintDevice>

#include <cmath>

namespace {

// Whether a window manager that keeps to the size steps Qt asks of it leaves a side of `points`
// as Qt asks for it. Qt asks for steps of one point's pixels, qRound(factor), from a base of
// qRound(-factor) pixels (its unset base size of -1 points); qRound rounds halves away from
// zero, so that base is minus one step and the sides it allows are the whole steps. Such a
// window manager puts a side between two steps on the step below, whose pixels Qt then takes
// back as points that paint a row or column fewer than the window has (404 pixels at 1.8 are
// 224 points, painted 403 pixels deep).
bool keptByWindowManager(int points, double factor) {
    const int step = qRound(factor);
    if (step <= 1) return true;
    return qRound(points * factor) % step == 0;
}

bool wholeSidePainted(int points, double factor, bool managed = true) {
    return exactEdge(points, factor) && (!managed || keptByWindowManager(points, factor));
}

} // namespace

double paintFactor(double factor) {
    const double scale = QPaintDevice::devicePixelRatioFScale();
    return std::floor(factor * scale) / scale;
}

int paintedLength(int points, double factor, bool managed) {
    int length = points;
    while (!wholeSidePainted(length, factor, managed))
        ++length;
    return length;
}

QSize paintedWindowSize(QSize points, double factor, bool managed) {
    return QSize(paintedLength(points.width(), factor, managed),
                 paintedLength(points.height(), factor, managed));
}

QSize paintedSizeOver(QSize pixels, double factor) {
    if (!(factor > 0)) return pixels;
    const auto reaching = [factor](int length) {
        int points = int(std::floor(length / factor));
        while (qRound(points * paintFactor(factor)) < length)
            ++points;
        return points;
    };
    return QSize(reaching(pixels.width()), reaching(pixels.height()));
}

int paintedLengthWithin(int pixels, double factor) {
    // One point more than the pixels hold may still round down to them.
    int points = int(std::floor(pixels / factor)) + 1;
    while (points > 0 && (qRound(points * factor) > pixels || !wholeSidePainted(points, factor)))
        --points;
    return points;
}

namespace {

// The X pixels of each rect of `points`, its edges rounded at `factor`.
QRegion pixelsAt(const QRegion& points, double factor) {
    QRegion pixels;
    for (const QRect& rect : points) {
        const int left = qRound(rect.x() * factor), top = qRound(rect.y() * factor);
        const int right = qRound((rect.x() + rect.width()) * factor);
        const int bottom = qRound((rect.y() + rect.height()) * factor);
        pixels += QRect(left, top, right - left, bottom - top);
    }
    return pixels;
}

} // namespace

QRegion clearedPixels(const QRegion& points, double factor) {
    return pixelsAt(points, factor);
}

QRegion reachedPixels(const QRegion& points, double factor) {
    return pixelsAt(points, paintFactor(factor));
}

bool exactEdge(int edge, double factor) {
    return qRound(edge * factor) == qRound(edge * paintFactor(factor));
}

QRegion completingRepaint(const QRegion& painted, QRect window, double factor) {
    if (!(factor > 0) || paintFactor(factor) == factor) return {};
    // Pixels cleared and left unpainted, and pixels painted again over what was not cleared
    // (a see-through shade drawn twice there would darken).
    const QRegion cleared = clearedPixels(painted, factor),
                  reached = reachedPixels(painted, factor);
    const QRegion left =
        ((cleared - reached) + (reached - cleared)) & reachedPixels(window, factor);
    const double scale = paintFactor(factor);
    // The first exact edge at or before `edge` (`step` -1) or at or after it (+1), within the
    // window's `low` and `high` edges.
    const auto exact = [factor](int edge, int step, int low, int high) {
        while (edge > low && edge < high && !exactEdge(edge, factor))
            edge += step;
        return qBound(low, edge, high);
    };
    QRegion strips;
    for (const QRect& pixels : left) {
        const int x0 = exact(int(std::floor(pixels.x() / scale)), -1, window.left(),
                             window.left() + window.width());
        const int y0 = exact(int(std::floor(pixels.y() / scale)), -1, window.top(),
                             window.top() + window.height());
        const int x1 = exact(int(std::ceil((pixels.x() + pixels.width()) / scale)), 1,
                             window.left(), window.left() + window.width());
        const int y1 = exact(int(std::ceil((pixels.y() + pixels.height()) / scale)), 1,
                             window.top(), window.top() + window.height());
        strips += QRect(x0, y0, x1 - x0, y1 - y0);
    }
    return strips;
}
