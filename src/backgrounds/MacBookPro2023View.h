#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <algorithm>

class QPainter;
class ImagePaletteContext;

// Everything the laptop frame draws, read from the palette's models at one moment. Blur areas
// are in the laptop screen's own coordinates (origin at the screen's top-left corner).
struct MacBookPro2023Look {
    bool isImage = false; // a code card gets a message instead of the laptop
    QImage image;
    double scaleFactory = 1; // the shot's pixels per point of its own
    double topLeading = 10, topTrailing = 10, btmTrailing = 10, btmLeading = 10;
    bool showBlur = false;
    QList<QRectF> blurAreas;

    // `cropping`: drawn as the screen shows crop mode (placed blur areas hidden).
    static MacBookPro2023Look of(const ImagePaletteContext* ctx, bool cropping = false);
    // The same look with the corner radii of an easing canvas.
    template <class Geometry> MacBookPro2023Look withGeometry(const Geometry& g) const {
        MacBookPro2023Look look = *this;
        look.topLeading = std::max(0.0, g.topLeading);
        look.topTrailing = std::max(0.0, g.topTrailing);
        look.btmTrailing = std::max(0.0, g.btmTrailing);
        look.btmLeading = std::max(0.0, g.btmLeading);
        return look;
    }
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
// The resource drawn at the given pixel size (cached); null when there is no such resource.
QImage laptopResourceImage(const QString& name, QSize pixels);

// Draws the laptop centred on `centre` (the centre of the device area), in the painter's
// current coordinates (points).
void paintMacBookPro2023(QPainter& painter, const QPointF& centre, const MacBookPro2023Look& look);

inline constexpr const char* codeNotSupportedMessage = "Code screenshot is NOT supported!";
