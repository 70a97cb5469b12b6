#pragma once

#include "document/DrawableShape.h"
#include "document/OnlySupportGesture.h"

#include <QHashFunctions>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class Brush;
class ImagePaletteContext;

// On which sides of its rectangle an arrow or a line starts: left/right for x, top/bottom
// for y.
enum class Direction { left, right, top, bottom };

inline size_t qHash(Direction value, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(value), seed);
}

namespace ToolRules {

// The rectangle spanned by a drag's start and current location, whichever way it went. No
// minimum size, no clamping, no rounding.
QRectF dragRect(const DragValue& drag);

// The colour of a new annotation: the palette's current colour with the tool's colour type.
// A new object for every shape, so recolouring one shape touches no other.
DrawableColor* newShapeColor(const ImagePaletteContext* ctx, DrawableColorType type);

// The sides a shape running from `start` to `end` starts on. Equal coordinates give left
// and top.
Direction startDirectionX(QPointF start, QPointF end);
Direction startDirectionY(QPointF start, QPointF end);

// Rect-local start and end of a shape that runs between opposite corners of a w x h rectangle.
QPointF startPointFor(Direction x, Direction y, double w, double h);
QPointF endPointFor(Direction x, Direction y, double w, double h);

// The rectangle spanned by two rect-local points of a shape whose rectangle was `lastRect`,
// in canvas coordinates.
QRectF spannedRect(const QRectF& lastRect, QPointF a, QPointF b);

} // namespace ToolRules

// A rounded rectangle whose corners ease into the straight edges (continuous curvature)
// instead of meeting them with a circular arc.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
