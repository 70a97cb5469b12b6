#include "document/DrawableText.h"

#include "document/ImagePaletteContext.h"
#include "document/ToolRules.h"
#include "shared/NamedColors.h"

#include <cmath>

namespace {
constexpr double labelWidth = 200;
constexpr double labelHeight = 20;

ShapePtr makeLabel(ImagePaletteContext* ctx, QPointF origin) {
    // Labels are always of the fill type: their look does not depend on the tool's variant.
    return std::make_shared<DrawableText>(ctx->undoManager(),
                                          QRectF(origin, QSizeF(labelWidth, labelHeight)),
                                          ToolRules::newShapeColor(ctx, DrawableColorType::fill));
}
} // namespace

DrawableText::DrawableText(UndoManager* undoManager, const QRectF& rect, DrawableColor* color,
                           const QString& text)
    : DrawableShape(undoManager, rect, color), m_text(text) {}

void DrawableText::setText(const QString& value) {
    if (m_text == value) return;
    m_text = value;
    Q_EMIT textChanged();
}

void DrawableText::setRectScaled(const QRectF& rect, double sx, double) {
    // The width is the wrap width: scaling the text with it keeps every line break. The scale
    // changes before the rect, so whoever measures the new rect measures the new text size.
    if (sx > 0 && std::isfinite(sx)) m_textScale *= sx;
    setRect(rect);
}

QColor DrawableText::backgroundColor() const {
    const QRgb key = drawableColor()->color().rgba();
    for (const auto& [color, background] : textBackgroundColors())
        if (color.rgba() == key) return background;
    return NamedColors::white();
}

const QList<QPair<QColor, QColor>>& textBackgroundColors() {
    static const QList<QPair<QColor, QColor>> table{
        {NamedColors::black(), NamedColors::white()},
        {NamedColors::white(), NamedColors::black()},
        {NamedColors::gray(), NamedColors::white()},
        {NamedColors::red(), QColor(254, 241, 242)},
        {NamedColors::pink(), QColor(254, 241, 242)},
        {NamedColors::orange(), QColor(255, 247, 239)},
        {NamedColors::yellow(), NamedColors::black()},
        {NamedColors::green(), NamedColors::black()},
        {NamedColors::mint(), QColor(244, 251, 248)},
        {NamedColors::teal(), QColor(238, 247, 249)},
        {NamedColors::blue(), QColor(239, 245, 255)},
        {NamedColors::indigo(), QColor(238, 238, 251)},
        {NamedColors::purple(), QColor(247, 242, 255)},
    };
    return table;
}

ShapePtr TextBrush::onTap(ImagePaletteContext* ctx, PaletteHost*, QPointF location) {
    return makeLabel(ctx, location + QPointF(-100, -20));
}

void TextBrush::afterTap(ImagePaletteContext* ctx, PaletteHost*, QPointF) {
    // This may release the last reference to the tool: touch nothing of it afterwards.
    ctx->selectBrush(nullptr);
}

ShapePtr TextBrush::onDrag(ImagePaletteContext* ctx, PaletteHost*, const DragValue& drag) {
    return makeLabel(ctx, drag.location + QPointF(-100, -10));
}

void TextBrush::afterDrag(ImagePaletteContext* ctx, PaletteHost*, const DragValue&) {
    ctx->selectBrush(nullptr);
}
