/*
 * Keeps two process-wide registries: a map from shape class to painter, and an ordered list of
 * overlay painters. Each lives in a function-local static, so it exists from the first
 * registration, wherever that registration is made. paintShape looks up a painter through the
 * shape's Qt meta-object chain. Both paint functions wrap every painter call in save and restore.
 */
#include "annotation/core/ShapePainters.h"

#include "document/DrawableShape.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPainter>

namespace ShapePainters {

namespace {

QHash<const QMetaObject*, ShapePainter>& shapePainters() {
    static QHash<const QMetaObject*, ShapePainter> painters;
    return painters;
}

QList<OverlayPainter>& overlayPainters() {
    static QList<OverlayPainter> painters;
    return painters;
}

} // namespace

void registerShapePainter(const QMetaObject* shapeClass, ShapePainter painter) {
    // insert replaces any earlier entry, so registering the same class twice keeps only the later
    // painter.
    shapePainters().insert(shapeClass, std::move(painter));
}

void paintShape(QPainter& painter, const DrawableShape& shape, const ImagePaletteContext* ctx,
                bool marks) {
    // Starts at the shape's most derived class and climbs superClass() until it reaches null. A
    // painter registered for a base class therefore serves every subclass that has none of its
    // own.
    for (const QMetaObject* meta = shape.metaObject(); meta; meta = meta->superClass()) {
        const auto it = shapePainters().constFind(meta);
        if (it != shapePainters().constEnd()) {
            painter.save();
            (*it)(painter, shape, ctx, marks);
            painter.restore();
            return;
        }
    }
}

void registerOverlayPainter(OverlayPainter painter) {
    overlayPainters().append(std::move(painter));
}

void paintOverlays(QPainter& painter, const ImagePaletteContext* ctx) {
    for (const OverlayPainter& overlay : std::as_const(overlayPainters())) {
        painter.save();
        overlay(painter, ctx);
        painter.restore();
    }
}

} // namespace ShapePainters
