#pragma once

#include <QImage>
#include <QString>

class QPainter;
class QRectF;

// The picture backgrounds by resource name: "bg23" (dusk hills) and "bg24" (soft light
// circles). Both are drawn by the program on first use. A null image for any other name.
namespace BackgroundImages {
QImage image(const QString& name);

// Draws the picture stretched over the rectangle, whatever its proportions; nothing for an
// unknown name.
void paintStretched(QPainter& painter, const QRectF& rect, const QString& name);
} // namespace BackgroundImages
