#pragma once

#include <QRect>
#include <QRegion>
#include <QSize>

// What it takes for every pixel of a window to be painted at a fractional scale factor.
//
// Qt sizes and places a window's X window with the screen's factor, but paints it with the
// factor as a paint device reports it: a whole number of 1/65536ths, cut down. At a factor that
// is no such number (1.3, or Xft.dpi 125), an edge whose place in pixels is a half comes out
// half a pixel apart: the X window has that pixel, and the painters stop just before it.

// The factor Qt paints with at `factor`, as a paint device reports it: a whole number of
// 1/65536ths, cut down.
double paintFactor(double factor);
// The X pixels Qt clears before repainting `points` (a region of a window, in points) at
// `factor`: each rect of the region, its edges rounded.
QRegion clearedPixels(const QRegion& points, double factor);
// The X pixels the painters reach when repainting `points` at `factor`: each rect of the region,
// its edges rounded at the factor Qt paints with.
QRegion reachedPixels(const QRegion& points, double factor);
// Whether a repaint may begin or end on the point `edge` at `factor` and clear exactly the
// pixels it paints, and whether a window side of `edge` points has its last pixel painted: the
// edge rounds to the same pixel at both factors.
bool exactEdge(int edge, double factor);
// What must be repainted after `painted` (a region of a window of `window`'s points) so that
// no pixel is left cleared and unpainted, nor painted twice over what was not cleared: strips
// of points over each such pixel, their edges exact (so that they leave none themselves) and
// within the window. Empty at a factor Qt paints with as it is, and where such a pixel lies
// past what even the whole window paints.
QRegion completingRepaint(const QRegion& painted, QRect window, double factor);

// The shortest window side, at least `points` long, whose last pixel the painters reach at
// `factor`, so that the X window holds no row or column left unpainted. A window the window
// manager sizes (`managed`) also takes a length the window manager leaves as it is: Qt asks it
// to keep the window's size to steps of a point's whole pixels, which from a factor of 1.5 on
// are more than one, and a length between steps would be cut to the step below.
int paintedLength(int points, double factor, bool managed = true);
// paintedLength of each side.
QSize paintedWindowSize(QSize points, double factor, bool managed = true);
// The smallest window size in points whose painters reach every one of `pixels` at `factor`:
// a window that must cover that many X pixels (a mask over its monitor) and no more is this
// size, one point more than `pixels` holds where their last row ends on a half pixel, and
// shows only `pixels` of its X window (WindowBehavior::placeOnPixels).
QSize paintedSizeOver(QSize pixels, double factor);
// The longest window side, at most `pixels` long at `factor`, whose pixels are all painted: a
// window of this many points lies within that many pixels.
int paintedLengthWithin(int pixels, double factor);
