#pragma once

#include <QPainterPath>
#include <functional>

class DrawableColor;
class QPainter;

// How a rectangle or an ellipse is drawn from its bounds and its colour.
namespace BoxShape {

// The width of an outline's border.
inline constexpr double borderWidth = 4;

// Makes the outline of a shape for given bounds, inset by a margin on every side (a rounded
// rectangle, an ellipse).
using OutlineShape = std::function<QPainterPath(const QRectF& bounds, double inset)>;

// Fill fills the outline; stroke draws a border of borderWidth that lies wholly inside the
// bounds, with a faint shadow.
void paint(QPainter& painter, const OutlineShape& outline, const QRectF& bounds,
           const DrawableColor& color);

} // namespace BoxShape
