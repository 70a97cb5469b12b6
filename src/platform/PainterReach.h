#pragma once

#include <QRectF>
#include <optional>

class QPainter;

// What `painter` can reach, in its own coordinates: the pixels it paints into, within its clip
// and within the part of them it was asked to paint (a widget's update region, or the region a
// widget is rendered with: its engine's system clip), bounded by a rectangle.
// Nothing when unknown (a painter not painting, a device that is not made of pixels, or a
// transform that rotates); empty when nothing can be reached (a clip that shuts everything
// out). A band of an export beside a shape reaches an area that misses the shape, not an empty
// one: painters that draw many pieces (lines of text, chunks of a shadow) draw only those that
// reach the area, since a long picture is drawn a band of rows at a time.
//
// The pixels are those of the image its paint engine draws into (a QImage or a QPixmap; a
// widget's backing store on screen, or the image a widget is rendered into), whose size counts
// pixels whatever their device pixel ratio: the painter's device transform, which holds that
// ratio, maps them to its coordinates. A QImage 200 pixels wide at a ratio of 2 is 100 points
// wide; a widget 120 points wide rendered into an image at 2 is 240 pixels, whatever the ratio
// of its own screen.
std::optional<QRectF> reachableArea(const QPainter& painter);
