#pragma once

#include "document/DrawableShape.h"

#include <QList>
#include <QObject>

// A palette's annotations: the set, the selected shape, the shape being drawn and whether
// shapes may be moved. The palette context changes the set through its undoable operations.
class ShapeManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const ShapeSet& lowerShapeSet() const { return m_lowerShapeSet; }
    void setLowerShapeSet(const ShapeSet& value);
    const ShapeSet& shapeSet() const { return m_shapeSet; }
    void setShapeSet(const ShapeSet& value);
    ShapePtr selectedShape() const { return m_selectedShape; }
    void setSelectedShape(ShapePtr value);
    ShapePtr drawingShape() const { return m_drawingShape; }
    void setDrawingShape(ShapePtr value);
    bool canMoveShape() const { return m_canMoveShape; }
    void setCanMoveShape(bool value);

    // The members of shapeSet, in the order they are drawn (see sortShapesForDrawing).
    QList<ShapePtr> shapesInDrawingOrder() const;

Q_SIGNALS:
    void lowerShapeSetChanged();
    void shapeSetChanged();
    void selectedShapeChanged();
    void drawingShapeChanged();
    void canMoveShapeChanged();

private:
    ShapeSet m_lowerShapeSet;
    ShapeSet m_shapeSet;
    ShapePtr m_selectedShape;
    ShapePtr m_drawingShape;
    bool m_canMoveShape = true;
};

// Drawing order, sorted in place: blur areas first (their blur is part of the shot, so every
// other annotation stays on top and tappable), then ascending updatedTime.
void sortShapesForDrawing(QList<ShapePtr>& shapes);
