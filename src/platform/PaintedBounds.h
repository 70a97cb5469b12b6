#pragma once

#include <QRect>
#include <QTransform>

#include <functional>

class QPainter;
class QPaintDevice;

// Where `draw` would paint, in the painter's coordinates before `xf` (a widget's points),
// without painting anything: the union of the device pixels each of its drawing calls
// touches, mapped through the painter's transform (`xf` to start with, as `draw` leaves it at
// each call). Strokes are widened by as much as their pen can reach, joins and caps included;
// text by its line's ascent and descent; images and pixmaps cover their target. Clips are not
// taken into account, so the result covers at least what a real paint would touch. Empty when
// nothing is drawn.
//
// `like` is the device the drawing is meant for (a widget): the recording reports its size,
// pixel ratio and resolution, so fonts and pixel-aligned drawing measure as they paint there.
// Nothing is allocated per call beyond what `draw` itself makes: images drawn are only
// measured, never copied or encoded.
QRect paintedBounds(const QPaintDevice& like, const QTransform& xf,
                    const std::function<void(QPainter&)>& draw);
