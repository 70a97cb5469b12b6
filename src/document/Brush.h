#pragma once

#include "document/DrawableShape.h"
#include "document/OnlySupportGesture.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <memory>

class ImagePaletteContext;
class PaletteHost;

enum class BrushType { common, rect, circle, text, line, arrow, blur };

inline size_t qHash(BrushType type, size_t seed = 0) {
    return ::qHash(int(type), seed);
}

// A drawing tool: turns a canvas tap or drag into a new shape. The base makes nothing.
class Brush : public QObject {
    Q_OBJECT
public:
    // A red colour of the given type; the shapes take the palette's colour, not this one.
    explicit Brush(DrawableColorType colorType = DrawableColorType::fill,
                   QObject* parent = nullptr);

    DrawableColor* drawableColor() const { return m_drawableColor; }

    virtual BrushType type() const { return BrushType::common; }
    virtual ShapePtr onTap(ImagePaletteContext* ctx, PaletteHost* app, QPointF location);
    virtual void afterTap(ImagePaletteContext* ctx, PaletteHost* app, QPointF location);
    // Called on every change of a drag (in canvas coordinates) and once more with the final
    // value; each call builds a new shape.
    virtual ShapePtr onDrag(ImagePaletteContext* ctx, PaletteHost* app, const DragValue& drag);
    virtual void afterDrag(ImagePaletteContext* ctx, PaletteHost* app, const DragValue& drag);

private:
    DrawableColor* m_drawableColor;
};

using BrushPtr = std::shared_ptr<Brush>;

// The palette's current tool; none is the select tool.
class BrushManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    BrushPtr brush() const { return m_brush; }
    void setBrush(BrushPtr value);
    BrushPtr lastBrush() const { return m_lastBrush; }
    void setLastBrush(BrushPtr value);
    const QHash<BrushType, BrushPtr>& lastBrushes() const { return m_lastBrushes; }
    void setLastBrushes(const QHash<BrushType, BrushPtr>& value);

    // The current tool's kind, the select tool counting as common.
    BrushType currentType() const { return m_brush ? m_brush->type() : BrushType::common; }

Q_SIGNALS:
    void brushChanged();
    void lastBrushChanged();
    void lastBrushesChanged();

private:
    BrushPtr m_brush;
    BrushPtr m_lastBrush;
    QHash<BrushType, BrushPtr> m_lastBrushes;
};
