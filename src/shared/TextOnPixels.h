#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

class QPainter;
class QTextLayout;
class QTextLine;

// Text drawn into a picture that is painted whole (the screen) or a band of rows at a time (an
// export) must put every glyph on the same pixel row either way. The painter places a line's
// glyphs at its baseline mapped to the device, cut to 1/64 of a pixel toward zero, then rounded
// to a row: for a baseline 31/64 to 32/64 of the way into a pixel, that rounds one row lower
// where the band begins below the baseline (a negative place, cut upwards) than where the device
// begins above it. These draw each line of the text at a baseline moved by the fewest 1/64 of a
// point that takes it off that sliver, which depends only on the baseline's place within its
// pixel, the same on any device. A mark placed above or below its letter (stacked accents) has
// a height of its own, which must keep off the sliver as well.
//
// And a band must draw every line whose ink reaches it, whatever box the line has: an accent
// over a capital, marks stacked above or below a letter, a glyph of a taller fallback face all
// leave their line's box, and a band that leaves out the line they belong to cuts them.

// Where to draw a line of text whose glyphs are placed `heights` points below `origin` (its
// baseline, and the heights its marks are moved to), so that they fall on the same pixel rows
// on any device: `origin`, or a point a little below it.
QPointF textOriginOnPixelRows(const QPainter& painter, QPointF origin,
                              const QList<double>& heights);

// What the glyphs of `line` cover, in its layout's coordinates: each glyph by its own outline in
// its own face (a fallback face's included), with room for the hinting of the size it is drawn
// at. Null for a line without ink.
QRectF lineInk(const QTextLine& line);

// The area in which text must be drawn for `painter` (its coordinates): what it can reach, and
// around it the device pixels the rasteriser may give an edge beyond where it lies. Nothing when
// unknown (draw everything).
std::optional<QRectF> textReach(const QPainter& painter);

// QTextLayout::draw with its formats, each line at textOriginOnPixelRows, and only the lines
// whose ink reaches textReach.
void drawTextLayout(QPainter& painter, const QTextLayout& layout, QPointF origin);
