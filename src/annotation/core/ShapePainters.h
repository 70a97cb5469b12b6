#pragma once

#include <functional>

class DrawableShape;
class ImagePaletteContext;
class QMetaObject;
class QPainter;

// How annotations are drawn. Each shape kind's view registers a painter by the shape's class,
// and the on-screen overlays (selection frames, handles) register theirs; the canvas renderer
// draws through here, so the annotation views never depend on the renderer or the palette.
namespace ShapePainters {

// `marks` is true only on screen: a shape may then mark its selection (a halo), which a saved
// or copied image never shows.
using ShapePainter =
    std::function<void(QPainter&, const DrawableShape&, const ImagePaletteContext*, bool marks)>;
// The most derived registration wins.
void registerShapePainter(const QMetaObject* shapeClass, ShapePainter painter);
// Draws `shape` with the painter of its class or nearest base class; nothing when none is
// registered. The painter's state is the same afterwards.
void paintShape(QPainter& painter, const DrawableShape& shape, const ImagePaletteContext* ctx,
                bool marks);

// Overlays drawn on screen only, above everything.
using OverlayPainter = std::function<void(QPainter&, const ImagePaletteContext*)>;
void registerOverlayPainter(OverlayPainter painter);
void paintOverlays(QPainter& painter, const ImagePaletteContext* ctx);

} // namespace ShapePainters
