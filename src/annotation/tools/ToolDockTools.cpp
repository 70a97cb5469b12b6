// The annotation tools the dock offers, recognised by their class, with their glyphs.
#include "annotation/tools/ToolDockTools.h"

#include "annotation/core/DockGlyphs.h"
#include "document/DrawableArrow.h"
#include "document/DrawableBlur.h"
#include "document/DrawableCircle.h"
#include "document/DrawableLine.h"
#include "document/DrawableRect.h"
#include "document/DrawableText.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using DockGlyphs::clipRounded;
using DockGlyphs::highlight;
using DockGlyphs::scaleAbout;

// An I-beam text cursor.
void textCursor(QPainter& p, const QRectF& box, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = box.width();
    QPen pen(colour, std::max<qreal>(1.5, w * 0.11), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const qreal cx = box.center().x();
    const qreal top = box.top() + w * 0.08;
    const qreal bottom = box.bottom() - w * 0.08;
    const qreal arm = w * 0.2;
    p.drawLine(QPointF(cx, top + w * 0.06), QPointF(cx, bottom - w * 0.06));
    QPainterPath serifs;
    serifs.moveTo(cx - arm, top);
    serifs.quadTo(cx, top, cx, top + w * 0.1);
    serifs.quadTo(cx, top, cx + arm, top);
    serifs.moveTo(cx - arm, bottom);
    serifs.quadTo(cx, bottom, cx, bottom - w * 0.1);
    serifs.quadTo(cx, bottom, cx + arm, bottom);
    p.drawPath(serifs);
    p.restore();
}

// A diagonal line with an arrow head at its upper right end.
void diagonalArrow(QPainter& p, const QRectF& box, const QColor& colour) {
    p.save();
    DockGlyphs::onGrid24(p, box);
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(3, 21), QPointF(19, 5));
    p.drawPolyline(QPolygonF({QPointF(9, 4), QPointF(20, 4), QPointF(20, 15)}));
    p.restore();
}

// The 3 x 3 grid of light and lighter cells that stands for a blurred area.
void blurGrid(QPainter& p, const QRectF& box, bool dark) {
    // S: the secondary colour; T: the lighter tertiary one. Some cells brightened.
    const QColor secondary = dark ? QColor(152, 152, 157) : QColor(128, 128, 133);
    const QColor tertiary = dark ? QColor(99, 99, 102) : QColor(196, 196, 200);
    const auto brighter = [](QColor c, double amount) {
        const int add = int(amount * 255);
        return QColor(std::min(255, c.red() + add), std::min(255, c.green() + add),
                      std::min(255, c.blue() + add), c.alpha());
    };
    struct Cell {
        bool s;
        double brightness;
    };
    static const Cell cells[3][3] = {{{true, 0.15}, {false, 0.1}, {true, 0}},
                                     {{false, 0.1}, {true, 0.15}, {false, 0.1}},
                                     {{true, 0}, {false, 0.1}, {true, 0.15}}};
    const qreal cell = std::min(box.width(), box.height()) / 3;
    const QPointF origin = box.center() - QPointF(1.5 * cell, 1.5 * cell);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath mask;
    const qreal m = cell * 3 * (22.0 / 24.0);
    mask.addRoundedRect(QRectF(box.center() - QPointF(m / 2, m / 2), QSizeF(m, m)), cell * 0.5,
                        cell * 0.5);
    p.setClipPath(mask);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const Cell& c = cells[row][col];
            const QColor base = c.s ? secondary : tertiary;
            p.fillRect(QRectF(origin + QPointF(col * cell, row * cell), QSizeF(cell, cell)),
                       brighter(base, c.brightness));
        }
    }
    p.restore();
}

// A tool recognised by the class T of its tools, which makes them from a colour type.
template <typename T>
DockTool tool(const QString& name, const char* glyphName, const char* toolTip, QSize size,
              DockGlyphPaint paint) {
    DockTool tool;
    tool.name = name;
    tool.glyphName = QLatin1String(glyphName);
    tool.toolTip = QLatin1String(toolTip);
    tool.size = size;
    tool.paint = std::move(paint);
    tool.is = [](const Brush* brush) { return dynamic_cast<const T*>(brush) != nullptr; };
    tool.make = [](DrawableColorType type) -> BrushPtr { return std::make_shared<T>(type); };
    return tool;
}

// An outline or a filled variant of the rectangle or the ellipse, for their popovers.
DockToolVariant boxVariant(const char* name, const char* toolTip, QSize size, bool circle,
                           bool fill) {
    DockToolVariant variant;
    variant.name = QLatin1String(name);
    variant.toolTip = QLatin1String(toolTip);
    variant.size = size;
    variant.colorType = fill ? DrawableColorType::fill : DrawableColorType::stroke;
    variant.paint = [circle, fill](QPainter& p, const QRectF& box, const DockGlyphLook& look) {
        const bool lit = look.current;
        if (circle) {
            QPainterPath clip;
            clip.addEllipse(box);
            p.setClipPath(clip);
        } else {
            clipRounded(p, box, 10);
        }
        if (lit) {
            scaleAbout(p, box, 1.1);
            p.fillRect(box, highlight());
        }
        const QRectF body = box.adjusted(5, 5, -5, -5);
        QPainterPath shape;
        if (circle)
            shape.addEllipse(fill ? body : body.adjusted(1, 1, -1, -1));
        else
            shape.addRoundedRect(fill ? body : body.adjusted(1, 1, -1, -1), 8, 8);
        if (fill) {
            p.fillPath(shape, look.iconColor(lit));
        } else {
            p.setPen(QPen(look.iconColor(lit), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            p.drawPath(shape);
        }
    };
    return variant;
}

DockTool rectTool() {
    // Coloured while its popover is open, even with another tool current; it grows only
    // while the popover is open.
    DockTool rect = tool<RectBrush>(DockToolNames::rect, "rectGlyph", "Rectangle", {32, 32},
                                    [](QPainter& p, const QRectF& box, const DockGlyphLook& look) {
                                        const bool active = look.current || look.popoverShown;
                                        clipRounded(p, box, 10);
                                        if (look.popoverShown) scaleAbout(p, box, 1.1);
                                        if (active) p.fillRect(box, highlight());
                                        QPainterPath shape;
                                        shape.addRoundedRect(box.adjusted(4, 4, -4, -4), 8, 8);
                                        p.fillPath(shape, look.iconColor(active));
                                    });
    rect.variants = {boxVariant("rectStroke", "Rectangle", {34, 34}, false, false),
                     boxVariant("rectFill", "Filled rectangle", {36, 36}, false, true)};
    return rect;
}

DockTool circleTool() {
    // Coloured only while an ellipse tool is current; scaled before its highlight.
    DockTool circle =
        tool<CircleBrush>(DockToolNames::circle, "circleGlyph", "Ellipse", {35, 35},
                          [](QPainter& p, const QRectF& box, const DockGlyphLook& look) {
                              QPainterPath clip;
                              clip.addEllipse(box);
                              p.setClipPath(clip);
                              if (look.popoverShown || look.current) p.fillRect(box, highlight());
                              if (look.popoverShown) scaleAbout(p, box, 1.1);
                              p.setPen(Qt::NoPen);
                              p.setBrush(look.iconColor(look.current));
                              p.drawEllipse(box.adjusted(5, 5, -5, -5));
                          });
    circle.variants = {boxVariant("circleStroke", "Ellipse", {38, 38}, true, false),
                       boxVariant("circleFill", "Filled ellipse", {40, 40}, true, true)};
    return circle;
}

DockTool lineTool() {
    return tool<LineBrush>(
        DockToolNames::line, "lineGlyph", "Line", {31, 31},
        [](QPainter& p, const QRectF& box, const DockGlyphLook& look) {
            const bool active = look.current;
            if (active) scaleAbout(p, box, 1.1);
            clipRounded(p, box, 8);
            if (active) p.fillRect(box, highlight());
            p.setPen(QPen(look.iconColor(active), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
            p.drawLine(QPointF(1 + 6, 1 + 6), QPointF(1 + 24, 1 + 24));
        });
}

DockTool arrowTool() {
    return tool<ArrowBrush>(DockToolNames::arrow, "arrowGlyph", "Arrow", {33, 33},
                            [](QPainter& p, const QRectF& box, const DockGlyphLook& look) {
                                const bool active = look.current;
                                if (active) scaleAbout(p, box, 1.1);
                                p.translate(box.center());
                                p.rotate(-90);
                                p.translate(-box.center());
                                clipRounded(p, box, 8);
                                if (active) p.fillRect(box, highlight());
                                diagonalArrow(p, box.adjusted(5, 5, -5, -5),
                                              look.iconColor(active));
                            });
}

DockTool blurTool() {
    // The grid keeps its own greys; a new blur tool draws outlines.
    DockTool blur = tool<BlurBrush>(DockToolNames::blur, "blurGlyph", "Blur", {30, 30},
                                    [](QPainter& p, const QRectF& box, const DockGlyphLook& look) {
                                        const bool active = look.current;
                                        if (active) scaleAbout(p, box, 1.1);
                                        clipRounded(p, box, 10);
                                        if (active) p.fillRect(box, highlight());
                                        blurGrid(p, box.adjusted(3, 3, -3, -3), look.dark);
                                    });
    blur.colorType = DrawableColorType::stroke;
    return blur;
}

DockTool textTool() {
    return tool<TextBrush>(DockToolNames::text, "textTool", "Text", {36, 36},
                           [](QPainter& p, const QRectF& box, const DockGlyphLook& look) {
                               const bool active = look.current;
                               clipRounded(p, box, 8);
                               if (active) scaleAbout(p, box, 1.1);
                               if (active) p.fillRect(box, highlight());
                               textCursor(p, box.adjusted(7, 7, -7, -7), look.iconColor(active));
                           });
}

} // namespace

DockToolSet standardDockTools() {
    return {rectTool(), circleTool(), lineTool(), arrowTool(), blurTool(), textTool()};
}
