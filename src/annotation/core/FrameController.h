#pragma once

#include "annotation/core/FrameOperator.h"
#include "document/OnlySupportGesture.h"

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

// The selection frame of a rectangle, ellipse or blur area: an outline band of lineWidth
// just outside the shape's rect that selects on tap and moves the shape (with undo), and four
// corner knobs that reshape it (without undo). Seen only while its shape is selected; unseen
// but still grabbable otherwise; absent while the palette saves.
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

    enum Corner { topLeading, btmLeading, btmTrailing, topTrailing };
    using ResizeRule = QRectF (*)(QSizeF translation, const QRectF& start);

    qreal lineWidth() const { return m_lineWidth; }
    MovableModifier* movable() const { return m_movable; }

    double frameOpacity() const;
    void selectOnTap();
    void handleDragStarted();
    void handleDragChanged(const DragValue& drag, ResizeRule rule);
    void handleDragEnded();

    static QRectF resizeTopLeading(QSizeF translation, const QRectF& start);
    static QRectF resizeBtmLeading(QSizeF translation, const QRectF& start);
    static QRectF resizeBtmTrailing(QSizeF translation, const QRectF& start);
    static QRectF resizeTopTrailing(QSizeF translation, const QRectF& start);

    // The band the outline strokes: between the shape's rect and the rect grown by lineWidth.
    QPainterPath outlineBand() const;
    QPointF knobCentre(Corner corner) const;

    void paint(QPainter& painter) const;

private:
    QRectF shapeRect() const;

    ShapeView* m_view;
    QPointer<Memo> m_memo;
    qreal m_lineWidth;
    ContentShape m_contentShape;
    MovableModifier* m_movable = nullptr;
    std::array<OnlySupportGesture, 4> m_knobs;
    FrameOperator m_knob{20, 20};

    struct ShadowKey {
        QSizeF size;
        qreal m11 = 0, m12 = 0, m21 = 0, m22 = 0;
        bool operator==(const ShadowKey&) const = default;
    };
    mutable ShadowKey m_shadowKey;
    mutable QImage m_shadow;
};
