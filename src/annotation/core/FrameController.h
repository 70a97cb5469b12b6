#pragma once

#include "annotation/core/FrameOperator.h"
#include "document/OnlySupportGesture.h"
#include "shared/KnobReshape.h"

#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <array>
#include <functional>

class Memo;
class MovableModifier;
class QPainter;
class ShapeView;

// The selection frame of a shape drawn in a box: an outline band of lineWidth just outside
// the shape's rect that selects on tap and moves the shape (with undo), and four corner knobs
// that reshape it by their corner's knob rule (without undo). Seen only while its shape is
// selected; unseen but still grabbable otherwise; absent while the palette saves.
class FrameController : public QObject {
    Q_OBJECT
public:
    // The outline for a rect and a corner radius: a rounded rectangle or an ellipse.
    using ContentShape = std::function<QPainterPath(const QRectF& rect, qreal radius)>;
    static QPainterPath roundedRectangle(const QRectF& rect, qreal radius);
    static QPainterPath ellipse(const QRectF& rect, qreal radius);

    // Adds the outline and the four knobs to the view's parts (knobs on top) and gives the
    // outline the view's move behaviour.
    FrameController(ShapeView* view, Memo* memo, qreal lineWidth, ContentShape contentShape);

    // The corner knobs, in the order they are stacked (a later one lies over an earlier one).
    static constexpr std::array<Knob, 4> corners{Knob::topLeft, Knob::bottomLeft, Knob::bottomRight,
                                                 Knob::topRight};

    qreal lineWidth() const { return m_lineWidth; }
    MovableModifier* movable() const { return m_movable; }

    double frameOpacity() const;
    void selectOnTap();
    void handleDragStarted();
    void handleDragChanged(const DragValue& drag, Knob knob);
    void handleDragEnded();

    // The band the outline strokes: between the shape's rect and the rect grown by lineWidth.
    QPainterPath outlineBand() const;
    // Where a corner's knob sits on the shape's rect.
    QPointF knobCentre(Knob corner) const;

    void paint(QPainter& painter) const;

private:
    QRectF shapeRect() const;

    ShapeView* m_view;
    QPointer<Memo> m_memo;
    qreal m_lineWidth;
    ContentShape m_contentShape;
    MovableModifier* m_movable = nullptr;
    std::array<OnlySupportGesture, corners.size()> m_knobs;
    FrameOperator m_knob{20, 20};

    struct ShadowKey {
        QSizeF size;
        qreal m11 = 0, m12 = 0, m21 = 0, m22 = 0;
        bool operator==(const ShadowKey&) const = default;
    };
    mutable ShadowKey m_shadowKey;
    mutable QImage m_shadow;
};
