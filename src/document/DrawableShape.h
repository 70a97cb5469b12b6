#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

#include "platform/UndoManager.h"

enum class DrawableColorType { stroke, fill };

// The colour of a tool or of one shape, with how the shape uses it.
class DrawableColor : public QObject {
    Q_OBJECT
public:
    explicit DrawableColor(const QColor& color = QColor(),
                           DrawableColorType type = DrawableColorType::fill,
                           QObject* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& value);
    DrawableColorType type() const { return m_type; }
    void setType(DrawableColorType value);

Q_SIGNALS:
    void colorChanged();
    void typeChanged();

private:
    QColor m_color;
    DrawableColorType m_type;
};

// One annotation of a palette. Identity is the id alone: the rectangle, time and colour may
// change while the shape sits in a set keyed by id. Shapes are shared (the shape set, undo
// steps and the shape in progress hold them), so they are always made with std::make_shared.
class DrawableShape : public QObject, public std::enable_shared_from_this<DrawableShape> {
    Q_OBJECT
public:
    // Takes ownership of the colour object (a null one becomes a red fill).
    DrawableShape(UndoManager* undoManager, const QRectF& rect, DrawableColor* color);
    ~DrawableShape() override;

    UndoManager* undoManager() const { return m_undoManager; }
    QString id() const { return m_id; }
    QRectF rect() const { return m_rect; }
    double updatedTime() const { return m_updatedTime; }
    void setUpdatedTime(double value);
    DrawableColor* drawableColor() const { return m_drawableColor; }

    // Undoable, animated with the shape spring.
    virtual void setColor(const QColor& color);
    virtual void moveUp();
    virtual void moveDown();
    virtual void moveLeft();
    virtual void moveRight();
    void setRectUndoable(const QRectF& rect);
    // Registers the step that puts the shape back at `old`, a rect of the canvas as it is now.
    // The step keeps it against the content under it (HeldPlacement): undone after another
    // frame moved and scaled the shot, the shape still lands on what it marked.
    void registerRectUndo(const QRectF& old);

    // Plain changes: no undo, no animation of their own.
    void applyColor(const QColor& color);
    void setRect(const QRectF& rect);
    // Puts the shape at a new rect that is its old one scaled by (sx, sy) about some point, as
    // when the shot under it is drawn larger or smaller: geometry kept inside the rect scales
    // with it.
    virtual void setRectScaled(const QRectF& rect, double sx, double sy);

    // A blur area: its blur is drawn by the content views as part of the shot, so it lies
    // under every other annotation.
    virtual bool isBlurArea() const { return false; }

    // Seconds since 1970, with fractions.
    static double now();

Q_SIGNALS:
    void rectChanged();
    void updatedTimeChanged();

private:
    void nudge(double dx, double dy);

    QPointer<UndoManager> m_undoManager;
    QString m_id;
    QRectF m_rect;
    double m_updatedTime = 0;
    DrawableColor* m_drawableColor = nullptr;
};

using ShapePtr = std::shared_ptr<DrawableShape>;

// A palette's set of shapes: one entry per id.
using ShapeSet = QHash<QString, ShapePtr>;

// What a shape view remembers while one of its drags runs.
class Memo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QRectF lastRect() const { return m_lastRect; }
    void setLastRect(const QRectF& value);
    QSizeF offset() const { return m_offset; }
    void setOffset(const QSizeF& value);

    virtual void reset();

Q_SIGNALS:
    void lastRectChanged();
    void offsetChanged();

private:
    QRectF m_lastRect;
    QSizeF m_offset{0, 0};
};
