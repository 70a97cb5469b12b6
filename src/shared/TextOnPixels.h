#pragma once

#include <QPointF>
#include <QRectF>

class QPainter;
class QTextLayout;

// Text drawn into a picture that is painted whole (the screen) or a band of rows at a time (an
// export) must put every glyph on the same pixel row either way. The painter places a line's
// glyphs at its baseline mapped to the device, cut to 1/64 of a pixel toward zero, then rounded
// to a row: for a baseline 31/64 to 32/64 of the way into a pixel, that rounds one row lower
// where the band begins below the baseline (a negative place, cut upwards) than where the device
// begins above it. These draw each line of the text at a baseline moved by the fewest 1/64 of a
// point that takes it off that sliver, which depends only on the baseline's place within its
// pixel, the same on any device.

// Where to draw a line of text whose baseline lies `baseline` points below `origin`, so that
// its glyphs fall on the same pixel row on any device: `origin`, or a point a little below it.
QPointF textOriginOnPixelRows(const QPainter& painter, QPointF origin, double baseline);

// QTextLayout::draw with its formats, each line at textOriginOnPixelRows. Lines that end above
// or begin below `clip` (painter coordinates; an empty rectangle for none) are left out.
void drawTextLayout(QPainter& painter, const QTextLayout& layout, QPointF origin,
                    const QRectF& clip = {});
