#pragma once

#include "document/Brush.h"
#include "document/DrawableShape.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

// A text label: bold text in the shape's colour on a background derived from that colour.
// rect's width is the wrap width; its height follows the drawn label (the text view measures
// it and writes it back).
class DrawableText : public DrawableShape {
    Q_OBJECT
public:
    DrawableText(UndoManager* undoManager, const QRectF& rect, DrawableColor* color,
                 const QString& text = QStringLiteral("Edit with click"));

    QString text() const { return m_text; }
    void setText(const QString& value);

    // Computed on every read, so a recolour changes text and background together.
    QColor backgroundColor() const;

    // How large the label is drawn: 1 as made, and scaled with its rect when the shot under
    // it is drawn larger or smaller (the laptop's screen), so the note keeps its lines and
    // stays readable over what it marks.
    double textScale() const { return m_textScale; }
    void setRectScaled(const QRectF& rect, double sx, double sy) override;

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
    double m_textScale = 1;
};

// Places one label on a tap or drag, then hands the palette back to the select tool.
class TextBrush : public Brush {
    Q_OBJECT
public:
    using Brush::Brush;

    BrushType type() const override { return BrushType::text; }
    ShapePtr onTap(ImagePaletteContext* ctx, PaletteHost* app, QPointF location) override;
    void afterTap(ImagePaletteContext* ctx, PaletteHost* app, QPointF location) override;
    ShapePtr onDrag(ImagePaletteContext* ctx, PaletteHost* app, const DragValue& drag) override;
    void afterDrag(ImagePaletteContext* ctx, PaletteHost* app, const DragValue& drag) override;
};

// Label backgrounds by annotation colour, one row per swatch colour, in swatch order.
const QList<QPair<QColor, QColor>>& textBackgroundColors();
