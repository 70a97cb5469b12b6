#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
class ImagePaletteContext;

// Everything the laptop frame draws, read from the palette's models at one moment. Blur areas
// are in the laptop screen's own coordinates (origin at the screen's top-left corner).
struct MacBookPro2023Look {
    bool isImage = false; // a code card gets a message instead of the laptop
    QImage image;
    double scaleFactor = 1; // the shot's pixels per point of its own
    QList<QRectF> blurAreas;

    // The laptop's drawing takes none of the frame's radii: its screen keeps its own corners.
    static MacBookPro2023Look of(const ImagePaletteContext* ctx);
};

namespace MacBookPro2023Geometry {
// The pieces, in points, relative to the device area's top-left corner (2173 x 1286).
QRectF lid();
QRectF bezel();
QRectF screen();
QRectF hingeStrip();
QRectF base();
QRectF notch();
// Where the screen's top-left corner lies relative to the device area's.
QPointF screenOffset();
} // namespace MacBookPro2023Geometry

// The natural size of an image resource of the frame ("MacBook Pro 2023 Notch",
// "MacBook Pro 2023 Trackpad"), in points; empty when there is no such resource.
QSizeF laptopResourceSize(const QString& name);
// The resource drawn at the given pixel size (cached); null when there is no such resource, or
// when its bitmap cannot be allocated, which fails the drawing it is asked for
// (DrawingInputs::fail).
QImage laptopResourceImage(const QString& name, QSize pixels);

// Draws the laptop centred on `centre` (the centre of the device area), in the painter's
// current coordinates (points).
void paintMacBookPro2023(QPainter& painter, const QPointF& centre, const MacBookPro2023Look& look);

inline constexpr const char* codeNotSupportedMessage = "Code screenshot is NOT supported!";
