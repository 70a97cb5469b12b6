#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The few symbols the palette chrome shows, drawn by us into a square.
namespace PaletteSymbols {
void xmark(QPainter& painter, const QRectF& box, const QColor& colour);
// A tray with a downward arrow: save to a file.
void saveToFile(QPainter& painter, const QRectF& box, const QColor& colour);
// Two overlapping filled cards: copy.
void copyCards(QPainter& painter, const QRectF& box, const QColor& colour);
// Translucent plate colours standing in for the thin and thick materials.
QColor material(const QColor& window, int alpha);
} // namespace PaletteSymbols
