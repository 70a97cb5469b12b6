/*
 * Registers, once, everything the canvas needs for each annotation kind: a shape painter with
 * ShapePainters and a view factory with AnnotationLayer, both keyed by the shape class's
 * meta-object. The painters take a trailing bool. Only the arrow and line painters pass it on to
 * their shape; the box and text painters ignore it. The factories build the matching ShapeView:
 * one BoxShapeView class serves both rectangles and ellipses, told apart by its Outline value.
 * Arrow, line, blur and text each get a view of their own.
 */
#include "annotation/tools/ToolRegistry.h"

#include "annotation/core/AnnotationLayer.h"
#include "annotation/tools/ToolViews.h"

#include "annotation/core/ShapePainters.h"
#include "annotation/tools/ArrowShape.h"
#include "annotation/tools/BoxShape.h"
#include "annotation/tools/LineShape.h"
#include "annotation/tools/TextShape.h"
#include "document/DrawableCircle.h"
#include "document/DrawableRect.h"

namespace ToolRegistry {

void ensureRegistered() {
    static bool registered = false;
    // The static flag lets any number of callers invoke this; only the first call registers.
    if (registered) return;
    registered = true;
    // Rectangles and ellipses share BoxShape::paint and differ only in the outline function passed
    // in.
    ShapePainters::registerShapePainter(
        &DrawableRect::staticMetaObject,
        [](QPainter& painter, const DrawableShape& shape, const ImagePaletteContext*,
           bool) {
            BoxShape::paint(painter, rectOutline, shape.rect(), *shape.drawableColor());
        });
    ShapePainters::registerShapePainter(
        &DrawableCircle::staticMetaObject,
        [](QPainter& painter, const DrawableShape& shape, const ImagePaletteContext*,
           bool) {
            BoxShape::paint(painter, circleOutline, shape.rect(), *shape.drawableColor());
        });
    ShapePainters::registerShapePainter(
        &DrawableArrow::staticMetaObject,
        [](QPainter& painter, const DrawableShape& shape, const ImagePaletteContext* ctx,
           bool marks) {
            // The bool is passed to the arrow's painter as its marks argument, unlike the box and
            // text painters.
            ArrowShape::paint(painter, static_cast<const DrawableArrow&>(shape), ctx, marks);
        });
    ShapePainters::registerShapePainter(
        &DrawableLine::staticMetaObject,
        [](QPainter& painter, const DrawableShape& shape, const ImagePaletteContext* ctx,
           bool marks) {
            LineShape::paint(painter, static_cast<const DrawableLine&>(shape), ctx, marks);
        });
    ShapePainters::registerShapePainter(
        &DrawableText::staticMetaObject,
        [](QPainter& painter, const DrawableShape& shape, const ImagePaletteContext*,
           bool) {
            TextShape::paintLabel(painter, static_cast<const DrawableText&>(shape));
        });

    // A factory is looked up by the shape's class, so each one may assume the ShapePtr it gets is
    // of that class.
    AnnotationLayer::registerViewFactory(
        &DrawableRect::staticMetaObject, [](ImagePaletteContext* ctx, const ShapePtr& shape) {
            return new BoxShapeView(ctx, shape, BoxShapeView::Outline::roundedRect);
        });
    AnnotationLayer::registerViewFactory(
        &DrawableCircle::staticMetaObject, [](ImagePaletteContext* ctx, const ShapePtr& shape) {
            return new BoxShapeView(ctx, shape, BoxShapeView::Outline::ellipse);
        });
    AnnotationLayer::registerViewFactory(&DrawableBlur::staticMetaObject,
                                         [](ImagePaletteContext* ctx, const ShapePtr& shape) {
                                             return new BlurShapeView(ctx, shape);
                                         });
    // The explicit ShapeView* return type makes this lambda yield the base view pointer instead of
    // the concrete view type.
    AnnotationLayer::registerViewFactory(
        &DrawableArrow::staticMetaObject,
        [](ImagePaletteContext* ctx, const ShapePtr& shape) -> ShapeView* {
            // static_pointer_cast does no check; it relies on this factory being chosen only for
            // DrawableArrow shapes.
            return new ArrowShapeView(ctx, std::static_pointer_cast<DrawableArrow>(shape));
        });
    AnnotationLayer::registerViewFactory(
        &DrawableLine::staticMetaObject,
        [](ImagePaletteContext* ctx, const ShapePtr& shape) -> ShapeView* {
            return new LineShapeView(ctx, std::static_pointer_cast<DrawableLine>(shape));
        });
    AnnotationLayer::registerViewFactory(
        &DrawableText::staticMetaObject,
        [](ImagePaletteContext* ctx, const ShapePtr& shape) -> ShapeView* {
            // The label view is built with a shared pointer to the DrawableText, which it hands on
            // to its TextShape.
            return new TextShapeView(ctx, std::static_pointer_cast<DrawableText>(shape));
        });
}

} // namespace ToolRegistry
