/*
 * Setters for a palette's annotation state, each emitting its signal only when the value really
 * changes, plus the order in which the shape set is drawn.
 */
#include "document/ShapeManager.h"

#include <algorithm>

namespace {
// Sets match when they have equal sizes and every key of a maps to the same shape pointer in b.
// Changing a shape in place and setting the same set again therefore emits nothing.
bool sameMembers(const ShapeSet& a, const ShapeSet& b) {
    if (a.size() != b.size()) return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (b.value(it.key()) != it.value()) return false;
    }
    return true;
}
} // namespace

void ShapeManager::setLowerShapeSet(const ShapeSet& value) {
    if (sameMembers(m_lowerShapeSet, value)) return;
    m_lowerShapeSet = value;
    Q_EMIT lowerShapeSetChanged();
}

void ShapeManager::setShapeSet(const ShapeSet& value) {
    if (sameMembers(m_shapeSet, value)) return;
    m_shapeSet = value;
    Q_EMIT shapeSetChanged();
}

void ShapeManager::setSelectedShape(ShapePtr value) {
    if (m_selectedShape == value) return;
    m_selectedShape = std::move(value);
    Q_EMIT selectedShapeChanged();
}

void ShapeManager::setDrawingShape(ShapePtr value) {
    if (m_drawingShape == value) return;
    m_drawingShape = std::move(value);
    Q_EMIT drawingShapeChanged();
}

void ShapeManager::setCanMoveShape(bool value) {
    if (m_canMoveShape == value) return;
    m_canMoveShape = value;
    Q_EMIT canMoveShapeChanged();
}

QList<ShapePtr> ShapeManager::shapesInDrawingOrder() const {
    QList<ShapePtr> list = m_shapeSet.values();
    sortShapesForDrawing(list);
    return list;
}

void sortShapesForDrawing(QList<ShapePtr>& shapes) {
    std::stable_sort(shapes.begin(), shapes.end(), [](const ShapePtr& a, const ShapePtr& b) {
        const bool aBlur = a->isBlurArea();
        const bool bBlur = b->isBlurArea();
        // Blur areas sort before all other shapes. Two blur areas compare equal, so the stable
        // sort keeps their order. Other shapes go oldest updatedTime first, which puts the most
        // recently touched shape on top.
        if (aBlur != bBlur) return aBlur;
        if (aBlur) return false;
        return a->updatedTime() < b->updatedTime();
    });
}
