// Cutting the shown shot to a rectangle and putting a new source into the frame.
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/DominantColor.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/UndoManager.h"
#include "shared/ChangeAnimation.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

ImagePaletteContext::CropResult ImagePaletteContext::cropSourceImage(const QRectF& rect) const {
    CropResult result;
    const Source* src = source();
    if (!src) return result;
    result.scale = src->scaleFactor();
    const std::optional<QImage> image = src->image();
    if (!image || image->isNull()) return result;

    const double s = result.scale;
    const QRectF r = rect.normalized();
    const double edges[] = {r.left() * s, r.top() * s, r.right() * s, r.bottom() * s};
    for (double e : edges) {
        if (!std::isfinite(e)) return result;
    }
    // Outward to whole pixels, then limited to the bitmap (clamped before converting so a
    // huge rectangle cannot overflow an int). A plain QImage::copy would pad the part outside
    // with transparent pixels instead.
    const double w = image->width();
    const double h = image->height();
    const int left = int(std::clamp(std::floor(edges[0]), 0.0, w));
    const int top = int(std::clamp(std::floor(edges[1]), 0.0, h));
    const int right = int(std::clamp(std::ceil(edges[2]), 0.0, w));
    const int bottom = int(std::clamp(std::ceil(edges[3]), 0.0, h));
    if (right <= left || bottom <= top) return result;

    result.image = image->copy(QRect(left, top, right - left, bottom - top));
    result.origin = QPointF(left / s, top / s);
    return result;
}

void ImagePaletteContext::replaceSource(Source* newSource, bool registerUndo,
                                        QPointF contentOffset) {
    if (!newSource) return;
    if (!newSource->parent()) newSource->setParent(this);
    Source* previous = source();
    if (registerUndo) {
        QPointer<Source> back(previous);
        m_undoManager->registerUndo(this, [this, back, contentOffset] {
            if (back) replaceSource(back, true, -contentOffset);
        });
    }

    const ShapePositions snapshot = shapePositions();
    // Where the new content lay on the canvas before: at contentOffset in the old content,
    // drawn at the scale the frame showed the old content at (1 but on the laptop's screen).
    const QRectF oldShot = m_canvasManager->shotRect();
    const bool sized = previous && previous->width() > 0 && previous->height() > 0;
    const double sx = sized ? oldShot.width() / previous->width() : 1;
    const double sy = sized ? oldShot.height() / previous->height() : 1;
    const QRectF shotBefore(oldShot.x() + contentOffset.x() * sx,
                            oldShot.y() + contentOffset.y() * sy, newSource->width() * sx,
                            newSource->height() * sy);
    device()->setSource(newSource);
    refreshCanvasLayout();
    // Each annotation keeps covering what it covered; the part cut away takes none with it.
    followShot(snapshot, shotBefore);
}

bool ImagePaletteContext::confirmCrop(const QRectF& rect) {
    const CropResult cut = cropSourceImage(rect);
    if (cut.image) {
        auto* cropped = new ImageSource(*cut.image, this);
        cropped->setScaleFactor(cut.scale);
        cropped->setThemeColor(dominantColor(*cut.image));
        withAnimation(Springs::canvas, [&] { replaceSource(cropped, true, cut.origin); });
    }
    m_canvasManager->setIsCropping(false);
    return cut.image.has_value();
}
