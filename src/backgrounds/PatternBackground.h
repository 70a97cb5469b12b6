#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The outline of the teal blob of the drawn pattern for a frame of the given size. Only the
// size counts: the path starts from (0, 0) and reaches beyond the frame (a little to the left
// and down to about 1.35 x its height).
QPainterPath bakgroundView1ShapePath(const QSizeF& size);

// Where the two shapes of the drawn pattern go. The blob is blurred first and then scaled
// about its frame's centre and moved, so its blur stretches with it; the circle is scaled
// about its centre first, then blurred and moved.
struct PatternGeometry {
    // The shapes stand side by side, each offered an equal share of the width.
    static constexpr double stackSpacing = 8;

    QRectF blobFrame;
    double blobBlurRadius = 0;
    QPointF blobOffset;
    QSizeF blobScale{3, 2};
    QRectF circleFrame; // the circle before its scale
    double circleScale = 1.8;
    double circleBlurRadius = 0;
    QPointF circleOffset;

    // On a canvas of width W, height H and padding P. Larger padding pushes both shapes to the
    // right, so the pattern follows the layout.
    static PatternGeometry of(double width, double height, double padding);
    // In the background picker's tile (tileSide points square): the two shapes unscaled, side
    // by side and centred, since the canvas's layout would show a tile little but its blob.
    static constexpr double tileSide = 21.5;
    static PatternGeometry tile();
};

// Paints the drawn pattern over the rectangle: white, a teal blob and an orange circle, both
// blurred; nothing draws outside the rectangle.
void paintPatternBackground(QPainter& painter, const QRectF& rect, double padding);

// The pattern as a bitmap of pixelSize for a canvas of canvasSize points. Remembered for the
// last few sizes, since the canvas redraws the same pattern on every repaint.
QImage patternBackgroundImage(const QSizeF& canvasSize, double padding, const QSize& pixelSize);

// The picker's tile of the pattern (PatternGeometry::tile) stretched over the rectangle.
void paintPatternTile(QPainter& painter, const QRectF& tile);
