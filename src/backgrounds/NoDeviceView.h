#pragma once

#include "backgrounds/FrameLook.h"
#include "shared/NamedColors.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <algorithm>

class QPainter;
class ImagePaletteContext;

// Everything the plain frame draws, read from the palette's models at one moment. Sizes are
// in points; blur areas are in the content's own coordinates (origin at the shot's corner).
struct NoDeviceLook {
    QSizeF content;          // the shot's size, W x H
    double inset = 0;        // i
    double shadowRadius = 0; // s
    double insetRadius = 0;  // R
    double topLeading = 0, topTrailing = 0, btmTrailing = 0, btmLeading = 0;
    // The theme colour of the shot as shown (its blur areas hidden); blue when the source has
    // none.
    QColor cardColor = NamedColors::blue();
    QImage image; // the shot; null for a source without a bitmap
    bool cropping = false;
    QList<QRectF> blurAreas;

    // Shadow numbers as the frame derives them from s.
    double shadowOpacity() const;
    double shadowOffset() const;
    double shadowBlurRadius() const;

    // `cropping`: drawn as the screen shows crop mode (square corners). A saved or copied
    // image is never drawn so.
    static NoDeviceLook of(const ImagePaletteContext* ctx, bool cropping = false);
    // The same look with the layout numbers of an easing canvas.
    template <class Geometry> NoDeviceLook withGeometry(const Geometry& g) const {
        NoDeviceLook look = withFrameGeometry(*this, g);
        look.insetRadius = std::max(0.0, g.insetRadius);
        return look;
    }
};

// A rectangle with its own radius at each corner (radii limited to half the shorter side).
QPainterPath cornerRoundedRect(const QRectF& rect, double topLeading, double topTrailing,
                               double btmTrailing, double btmLeading);

// How far in from its sides a rectangle inside `rect` must keep to lie inside the rounded one
// too: a corner of radius r cuts into the square corner r (1 - 1/√2) deep along the diagonal.
double roundedCornerDepth(const QRectF& rect, double topLeading, double topTrailing,
                          double btmTrailing, double btmLeading);

// Draws the frame's layers (shadow, card, shot, blurred areas) centred on `centre`, in the
// painter's current coordinates (points).
void paintNoDevice(QPainter& painter, const QPointF& centre, const NoDeviceLook& look);

// Blur radii are the visible spread; the Gaussian under them has half that deviation.
inline double sigmaForBlurRadius(double radius) {
    return radius / 2;
}
