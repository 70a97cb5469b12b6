#include "annotation/tools/TextShape.h"

#include "annotation/core/FrameOperator.h"
#include "annotation/tools/TwoPointShape.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/ToolRules.h"
#include "platform/PainterReach.h"
#include "shared/NamedColors.h"
#include "shared/TextOnPixels.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {
constexpr double labelRadius = 8;

bool isSelected(const DrawableShape& shape, const ImagePaletteContext* ctx) {
    if (!ctx) return false;
    const ShapePtr selected = ctx->shapeManager()->selectedShape();
    return selected && selected->id() == shape.id();
}

QRectF textArea(double width, double height) {
    return QRectF(TextShape::labelPadding, TextShape::labelPadding,
                  std::max(1.0, width - 2 * TextShape::labelPadding),
                  std::max(0.0, height - 2 * TextShape::labelPadding));
}

// Lays the label's text out in lines of at most `width`: lines break between words, and
// inside a word only when that word alone is wider than the line. Returns the text's height.
// Measuring and drawing both go through here, so the stored height is the drawn one.
double layoutText(QTextLayout& layout, const QString& text, double width) {
    QString laidOut = text.isEmpty() ? QStringLiteral(" ") : text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(laidOut);
    layout.setFont(TextShape::labelFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// A label's text laid out in lines of a width, with the height it takes.
struct LaidOutText {
    std::shared_ptr<const QTextLayout> layout;
    double height = 0;
};

// The labels laid out last, found by their text, line width and font. An export draws a tall
// label a band of rows at a time, and a drag or an animation repaints it at every frame:
// laying the text out costs far more than drawing the lines in view. Only the GUI thread
// shares them; a layout is not safe to draw from two threads.
LaidOutText laidOutText(const QString& text, double width) {
    const auto make = [&] {
        auto layout = std::make_shared<QTextLayout>();
        const double height = layoutText(*layout, text, width);
        return LaidOutText{std::move(layout), height};
    };
    const auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return make();
    struct Entry {
        QString text;
        double width;
        QFont font;
        LaidOutText laidOut;
    };
    static std::vector<Entry> recent;
    const QFont font = TextShape::labelFont();
    const auto hit = std::find_if(recent.begin(), recent.end(), [&](const Entry& entry) {
        return entry.width == width && entry.font == font && entry.text == text;
    });
    if (hit != recent.end()) {
        std::rotate(recent.begin(), hit, hit + 1);
        return recent.front().laidOut;
    }
    recent.insert(recent.begin(), Entry{text, width, font, make()});
    if (recent.size() > 4) recent.pop_back();
    return recent.front().laidOut;
}

// How far a label's drawing reaches beyond its box, in its own points: the shadow 4 points
// down and 5 out (the text keeps to the box, clipped to it).
constexpr double labelReach = 12;
} // namespace

TextShape::TextShape(ImagePaletteContext* ctx, std::shared_ptr<DrawableText> shape,
                     HeightFunction currentHeight, double operatorPadding, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_shape(std::move(shape)), m_memo(new Memo(this)),
      m_currentHeight(std::move(currentHeight)), m_operatorPadding(operatorPadding) {
    // Edits through the editor (or anywhere) keep the box fitted to the text.
    connect(m_shape.get(), &DrawableText::textChanged, this, &TextShape::updateHeight);
    // So does any other change of the box (an undo puts back a rect whose height was measured
    // for other text): the stored height is always the drawn one.
    connect(m_shape.get(), &DrawableShape::rectChanged, this, &TextShape::updateHeight);
    leftGesture = OnlySupportGesture(
        GestureMask::all,
        [this](const DragValue&, GestureProgress, GestureTransaction&) { handleDragStarted(); },
        [this](const DragValue& d, GestureProgress, GestureTransaction&) { dragLeftKnob(d); },
        [this](const DragValue&) { handleDragEnded(); });
    rightGesture = OnlySupportGesture(
        GestureMask::all,
        [this](const DragValue&, GestureProgress, GestureTransaction&) { handleDragStarted(); },
        [this](const DragValue& d, GestureProgress, GestureTransaction&) { dragRightKnob(d); },
        [this](const DragValue&) { handleDragEnded(); });
}

void TextShape::setIsPopoved(bool value) {
    if (m_isPopoved == value) return;
    m_isPopoved = value;
    Q_EMIT isPopovedChanged();
}

QFont TextShape::labelFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

double TextShape::labelHeight(const QString& text, double width, double scale) {
    if (!(scale > 0)) scale = 1;
    // An empty label keeps the height of one line, so it stays visible and clickable.
    const double textHeight =
        laidOutText(text, textArea(std::abs(width) / scale, 0).width()).height;
    return std::ceil(textHeight + 2 * labelPadding) * scale;
}

QStringList TextShape::labelLines(const QString& text, double width) {
    QTextLayout layout;
    layoutText(layout, text, textArea(std::abs(width), 0).width());
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << layout.text().mid(line.textStart(), line.textLength());
    }
    return lines;
}

void TextShape::paintLabel(QPainter& painter, const DrawableText& label) {
    const QRectF r = label.rect();
    const double scale = label.textScale() > 0 ? label.textScale() : 1;
    // Laid out and drawn at its own size, then scaled as a whole: padding, corners, shadow
    // and text keep their proportions.
    painter.save();
    painter.translate(r.x(), r.y());
    painter.scale(scale, scale);
    const double width = std::abs(r.width()) / scale;
    const LaidOutText text = laidOutText(label.text(), textArea(width, 0).width());
    const double height = std::ceil(text.height + 2 * labelPadding);
    const QRectF box(0, 0, width, height);
    // Nothing to draw in a band of an export beside the label; in a band across it only the
    // lines whose ink reaches the band (drawTextLayout).
    const std::optional<QRectF> reach = reachableArea(painter);
    const QRectF drawn = box.adjusted(-labelReach, -labelReach, labelReach, labelReach);
    if (reach && !reach->intersects(drawn)) {
        painter.restore();
        return;
    }
    const QPainterPath clip = continuousRoundedRect(box, labelRadius);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow below the label: black at 0.1, 4 points down, spread over 5 points.
    for (int i = 1; i <= 3; ++i) {
        const double grow = 5.0 * i / 3;
        painter.fillPath(
            continuousRoundedRect(box.translated(0, 4).adjusted(-grow, -grow, grow, grow),
                                  labelRadius + grow),
            QColor(0, 0, 0, 9));
    }
    painter.fillPath(clip, label.backgroundColor());
    painter.save();
    painter.setClipPath(clip);
    painter.setPen(label.drawableColor()->color());
    const QRectF area = textArea(width, height).translated(box.topLeft());
    drawTextLayout(painter, *text.layout, area.topLeft());
    painter.restore();
    painter.restore();
}

void TextShape::measureHeight() {
    const std::weak_ptr<DrawableText> weak = m_shape;
    m_currentHeight = [weak] {
        const auto shape = weak.lock();
        return shape ? labelHeight(shape->text(), shape->rect().width(), shape->textScale()) : 36.0;
    };
    updateHeight();
}

void TextShape::updateHeight() {
    const QRectF r = m_shape->rect();
    const double height = m_currentHeight ? m_currentHeight() : 36.0;
    m_shape->setRect(QRectF(r.x(), r.y(), std::abs(r.width()), height));
}

void TextShape::handleTap() {
    m_shape->setUpdatedTime(DrawableShape::now());
    if (!m_ctx) return;
    if (isSelected(*m_shape, m_ctx))
        setIsPopoved(true);
    else
        m_ctx->shapeManager()->setSelectedShape(m_shape);
}

void TextShape::handleDragStarted() {
    m_shape->setUpdatedTime(DrawableShape::now());
    m_memo->setLastRect(m_shape->rect());
}

void TextShape::dragLeftKnob(const DragValue& drag) {
    const QRectF l = m_memo->lastRect();
    const double tx = drag.translation().width();
    m_shape->setRect(QRectF(l.x() + tx, l.y(), std::abs(l.width()) - tx, std::abs(l.height())));
    updateHeight();
}

void TextShape::dragRightKnob(const DragValue& drag) {
    const QRectF l = m_memo->lastRect();
    const double tx = drag.translation().width();
    m_shape->setRect(QRectF(l.x(), l.y(), std::abs(l.width()) + tx, std::abs(l.height())));
    updateHeight();
}

void TextShape::handleDragEnded() {
    m_memo->reset();
}

double TextShape::editOverlayOpacity() const {
    return isSelected(*m_shape, m_ctx) ? 1.0 : 0.0;
}

QRectF TextShape::borderRect() const {
    const QRectF r = m_shape->rect();
    const double p = m_operatorPadding;
    return QRectF(r.x() - p, r.y() - p, std::abs(r.width()) + 2 * p, std::abs(r.height()) + 2 * p);
}

QPointF TextShape::leftKnobCentre() const {
    const QRectF r = m_shape->rect();
    return {r.x() - m_operatorPadding, r.y() + std::abs(r.height()) / 2};
}

QPointF TextShape::rightKnobCentre() const {
    const QRectF r = m_shape->rect();
    return {r.x() + std::abs(r.width()) + m_operatorPadding, r.y() + std::abs(r.height()) / 2};
}

void TextShape::paintEditFrame(QPainter& painter) const {
    if (editOverlayOpacity() == 0 || (m_ctx && m_ctx->isSaving())) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath border = continuousRoundedRect(borderRect().adjusted(1, 1, -1, -1), 4);
    painter.strokePath(border, QPen(QColor(0, 0, 0, 40), 4));
    QPen pen(NamedColors::blue(), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(border, pen);
    const FrameOperator knob{knobSize, knobSize};
    for (const QPointF& c : {leftKnobCentre(), rightKnobCentre()}) {
        paintKnobShadow(painter, c, knobSize, 10);
        knob.paint(painter, c);
    }
    painter.restore();
}
