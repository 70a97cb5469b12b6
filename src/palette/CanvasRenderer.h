#pragma once

#include "platform/ImageCodecs.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

class QPainter;
class Device;
class DrawingInputs;
class ImagePaletteContext;
struct QMetaObject;

// The one drawing of a palette's composed canvas: background, device frame with the shot or
// code card, and annotations. The canvas view paints it on screen (adding its overlays), and
// save and copy paint it into a bitmap, so a file shows exactly what the palette shows.
// Coordinates are canvas points, origin at the canvas's top-left corner; the painter's
// transform chooses the scale.
namespace CanvasRenderer {

// The layout numbers of a canvas. The screen eases from one set to the next when a change
// comes with a spring; files always use the model's values.
struct Geometry {
    double canvasWidth = 0, canvasHeight = 0;
    double expandWidth = 0, expandHeight = 0;
    double inset = 0, insetRadius = 0;
    double topLeading = 0, topTrailing = 0, btmTrailing = 0, btmLeading = 0;
    double shadowRadius = 0;

    static Geometry of(const ImagePaletteContext* ctx);
    static Geometry interpolate(const Geometry& from, const Geometry& to, double t);
    bool operator==(const Geometry&) const = default;
};

struct Options {
    // Opacity of the shape being dragged out (the canvas view's shapeOpacity).
    double drawingShapeOpacity = 0.5;
    // Selection frames and handles; never in a saved or copied image.
    bool overlays = false;
    // Layout to draw instead of the model's (an animation in progress).
    std::optional<Geometry> geometry;
    // Crop mode as the screen shows it: annotations hidden (blur areas still blur), the shot's
    // corners square. Only the canvas view asks for it; a file never depends on the mode.
    bool cropping = false;
    // What to draw: everything, or only what lies beneath the annotations (background, frame,
    // shot or card with its blur areas), or only the annotations and overlays above it. The
    // two parts drawn one over the other on the same device give `all`'s pixels, so the
    // screen may keep the part beneath, which no drawing of shapes changes.
    enum class Layers { all, beneath, above };
    Layers layers = Layers::all;
};

void render(QPainter& painter, const ImagePaletteContext* ctx, const Options& options = {});

// The canvas as a bitmap of canvasWidth x scale by canvasHeight x scale pixels: exactly the
// composed canvas, whatever the palette's mode or selection (no overlays, no selection marks).
// The image states its scale as its resolution (ImageCodecs::dotsPerMeter). A null image with
// a reason when the canvas cannot be rendered (empty, or too large to allocate).
struct Rendering {
    QImage image;
    QString error;
    double scale = 0; // pixels per point of the image
};
Rendering renderImage(const ImagePaletteContext* ctx, double scale);

// renderImage in pieces. blankImage makes the bitmap without drawing anything (its pixels are
// undefined until drawn); renderRows draws the rows [top, bottom) of it, clearing them first.
// It says why when a band could not be drawn whole (a bitmap the band needs could not be
// allocated, see DrawingInputs::fail), and nothing when every row asked for was: once it has
// said why, the image is not the picture, and is not to be delivered.
//
// Every drawing of an image, whole or in pieces, draws it in the same bands of bandRows rows,
// each on a device of the band's own rows with the canvas moved up by the band's first row: the
// painter's rasteriser works on a band's rows alone, so drawing a band costs in proportion to
// its rows however tall the shapes, frames and cards it crosses, and a pixel comes out of the
// same band drawn the same way whichever pieces are asked for. Drawing every row once, in any
// pieces and any order, thus gives renderImage's pixels; pieces of whole bands cost nothing
// more than the bands (a part of a band costs the whole band).
//
// What painters need of the whole canvas for any band (a card's bitmap for its blur areas) is
// kept in `inputs` for every band drawn with them: an export that draws in strips hands the
// same inputs to each strip, so it is made once per export. Without, each call keeps its own.
Rendering blankImage(const ImagePaletteContext* ctx, double scale);
[[nodiscard]] QString renderRows(QImage& image, const ImagePaletteContext* ctx, int top, int bottom,
                                 DrawingInputs* inputs = nullptr);
// The height of the bands an image of `size` pixels is drawn in: a fixed number of pixels
// each (bandPixels), whatever is drawn.
inline constexpr int bandPixels = 64 * 1024;
int bandRows(QSize size);

// Below half a pixel per point the card's 13-point text and thin annotation strokes stop
// being legible: no save or copy goes smaller.
inline constexpr double minimumExportScale = 0.5;

// The scale a save or copy in `format` renders a canvas of `canvas` points at, for a source of
// `sourceScale` pixels per point: the source's own when the bitmap fits the renderer's and the
// format's limit (ImageCodecs::fitsFormat), else the largest lower one that fits, trying 2 and
// 1, then the largest fraction of 1 down to minimumExportScale. Nothing when the canvas is too
// large even at that. A source scale that is not a positive number counts as 1; an empty canvas
// keeps the source's scale (the rendering then says why there is nothing to save).
std::optional<double> exportScale(QSizeF canvas, double sourceScale, ImageCodecs::Format format);
// Why exportScale gives nothing, for an alert: the size at the smallest scale, the limit passed
// and the formats that would hold the canvas.
QString exportRefusal(QSizeF canvas, double sourceScale, ImageCodecs::Format format);

// What Save and Copy write, not drawn yet: blankImage at exportScale for the palette's source
// and the format the file or the clipboard gets (a copy's is PNG), or why there is none.
// CanvasExport draws it.
Rendering blankExport(const ImagePaletteContext* ctx,
                      ImageCodecs::Format format = ImageCodecs::Format::png);
// The same drawn at once, at PNG's scale (a copy, or a save as PNG): what an export delivers.
Rendering renderExport(const ImagePaletteContext* ctx);

// Kinds of content that other parts of the palette draw register here (the annotations
// register theirs with ShapePainters, the backgrounds and device frames with LookPainters).

// Draws a device frame and its content centred in the given rectangle, with the layout numbers
// being drawn (easing on screen); returns false to leave the content to the next painter
// (finally the device kind's own, from LookPainters).
using PreviewPainter = std::function<bool(QPainter&, const Device&, const ImagePaletteContext*,
                                          const QRectF& canvas, const Geometry& geometry)>;
void registerPreviewPainter(PreviewPainter painter);
// Work a kind of content starts when a palette shows it rather than when it is painted (the
// code card's first highlighting): the palette's view calls previewShown when it appears and
// whenever its frame or the frame's source changes while it is shown. Rendering never calls
// it, so a save, a copy or a paint at any scale starts nothing.
using PreviewShownHandler = std::function<void(Device&)>;
void registerPreviewShown(PreviewShownHandler handler);
void previewShown(Device* device);

} // namespace CanvasRenderer
