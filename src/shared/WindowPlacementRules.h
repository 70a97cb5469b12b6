#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window lies in X pixels, decided once, in pixels.
//
// Qt gives a top-level window of a screen with scale factor f, whose top-left corner `origin`
// is the same number in points and in X pixels, the X rectangle
//   origin + qRound((position - origin) * f), qRound(size * f)
// per coordinate and side. A position or size in points reaches only some pixels (at 2, only
// even offsets), and the screen's own size in points is rounded, so a window placed or sized
// in points can end a pixel past its screen, or short of it. These rules choose the points
// whose X rectangle lies within the screen's available pixels.

// A screen as the rules see it.
struct PixelArea {
    QRect available; // X pixels windows may take (ScreenPixels::available)
    QPoint origin;   // the screen's top-left corner, in points and X pixels alike
    double factor = 1;
};

// The X pixel Qt puts an edge at `points` on, along an axis of a screen beginning at `origin`.
int nativeCoordinate(int points, int origin, double factor);
// The X rectangle Qt gives a window of `points` (its geometry) on that screen.
QRect nativeRect(const QRect& points, const PixelArea& area);

// The window's top-left corner in points, for a window of `size` points with a frame of
// `frame` X pixels around it, whose frame lies within `area.available` and nearest to having its
// top-left X pixel at `wanted`. A window larger than the area lies at the area's top-left (as
// near as points reach), so its top-left stays on the screen.
QPoint placeWithin(QPoint wanted, QSize size, const QMargins& frame, const PixelArea& area);
// The same, but beside `beside` (X pixels: the menu a submenu opens from), on the side of it
// `wanted` lies on, and not over it; where the area has no room there, as placeWithin.
QPoint placeBeside(QPoint wanted, QSize size, const QMargins& frame, const QRect& beside,
                   const PixelArea& area);
// The same, centred on `centre` (X pixels) as near as whole pixels and points allow.
QPoint centreWithin(QPoint centre, QSize size, const QMargins& frame, const PixelArea& area);

// The largest frameless window, in points, whose every pixel is painted and that lies within
// `area.available`, centred there: the available pixels themselves wherever the factor lets
// points reach them, else a pixel or two less along a side (paintedLengthWithin).
QRect largestPaintedWithin(const PixelArea& area);
