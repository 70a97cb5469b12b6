#pragma once

#include <QRectF>
#include <optional>

class QPainter;

// What `painter` can reach, in its own coordinates: its device, within its clip. Nothing when
// unknown (no device, or a transform that rotates); empty when nothing can be reached (a clip
// that shuts everything out). A band of an export beside a shape reaches an area that misses
// the shape, not an empty one: painters that draw many pieces (lines of text, chunks of a
// shadow) draw only those that reach the area, since a long picture is drawn a band of rows at
// a time.
std::optional<QRectF> reachableArea(const QPainter& painter);
