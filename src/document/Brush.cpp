/*
 * The base tool turns no gesture into a shape and does nothing after one. BrushManager's setters
 * store the current tool, the last tool or the per-kind table, and notify only on a real change.
 */
#include "document/Brush.h"

#include "shared/NamedColors.h"

// The colour is parented to the brush, so it is destroyed with it.
Brush::Brush(DrawableColorType colorType, QObject* parent)
    : QObject(parent), m_drawableColor(new DrawableColor(NamedColors::red(), colorType, this)) {}

ShapePtr Brush::onTap(ImagePaletteContext*, PaletteHost*, QPointF) {
    return nullptr;
}

void Brush::afterTap(ImagePaletteContext*, PaletteHost*, QPointF) {}

ShapePtr Brush::onDrag(ImagePaletteContext*, PaletteHost*, const DragValue&) {
    return nullptr;
}

void Brush::afterDrag(ImagePaletteContext*, PaletteHost*, const DragValue&) {}

void BrushManager::setBrush(BrushPtr value) {
    // Compares shared pointers, so setting the same tool object again emits nothing, while a
    // different object of the same kind still notifies.
    if (m_brush == value) return;
    m_brush = std::move(value);
    Q_EMIT brushChanged();
}

void BrushManager::setLastBrush(BrushPtr value) {
    if (m_lastBrush == value) return;
    m_lastBrush = std::move(value);
    Q_EMIT lastBrushChanged();
}

void BrushManager::setLastBrushes(const QHash<BrushType, BrushPtr>& value) {
    // The tables compare entry by entry, so one with the same pointers under the same kinds emits
    // nothing.
    if (m_lastBrushes == value) return;
    m_lastBrushes = value;
    Q_EMIT lastBrushesChanged();
}
