#pragma once

#include "annotation/core/DrawableShape.h"

#include <QList>

// A blur area: a rectangle whose content the device and code views show blurred. The shape
// itself draws nothing but its invisible hit area.
class DrawableBlur : public DrawableShape {
    Q_OBJECT
public:
    using DrawableShape::DrawableShape;
};

// The blur areas of a shape set, in the set's own order.
QList<std::shared_ptr<DrawableBlur>> collectBlurShapes(const ShapeSet& shapes);
