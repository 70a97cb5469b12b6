/*
 * Keeps each shape that a dynamic pointer cast finds to be a DrawableBlur, still shared and in the
 * set's order.
 */
#include "annotation/tools/DrawableBlur.h"

QList<std::shared_ptr<DrawableBlur>> collectBlurShapes(const ShapeSet& shapes) {
    QList<std::shared_ptr<DrawableBlur>> result;
    for (const ShapePtr& shape : shapes) {
        if (auto blur = std::dynamic_pointer_cast<DrawableBlur>(shape))
            result.append(std::move(blur));
    }
    return result;
}
