/*
 * Paints the area-selection mask and turns left-button presses, drags and releases into edits of
 * the shared selection model. The constructor connects the selection's area, state and mode
 * signals, and the context's frozen-result signal, to a repaint. paintMask draws the frozen
 * picture, dims everything outside the area, and adds the size label unless the state is ready,
 * then the hint and knobs once it is finished. Presses go to a knob found by handleAt before a new
 * drag is started. confirmed delivers the capture only when the model's crop succeeds.
 */
#include "capture/SelectionMask.h"

#include "annotation/core/FrameOperator.h"
#include "capture/SelectionContext.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// The knob's 12-point width and height also size its shadow below: 12 / 2 + 10 = 16 points of
// radius.
const FrameOperator kKnob{12, 12};
const QString kHint = QStringLiteral("Double click to confirm");

// A stand-in for the thin translucent material behind the label and the hint.
const QColor kMaterial(40, 40, 40, 150);

QFont labelFont(int pointSize) {
    QFont font;
    font.setPixelSize(pointSize);
    return font;
}

// The label and the hint: white text on a rounded plate of the material.
void drawPlate(QPainter& painter, const QRectF& plate, qreal radius, int pointSize,
               const QString& text) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMaterial);
    painter.drawRoundedRect(plate, radius, radius);
    painter.setPen(Qt::white);
    painter.setFont(labelFont(pointSize));
    painter.drawText(plate, Qt::AlignCenter, text);
}

} // namespace

SelectionMask::SelectionMask(CaptureHost* host, SelectionContext* context, QWidget* parent)
    : CaptureMask(host, context, Qt::black, parent), m_model(context) {
    // Qt does not erase the widget before each paint, so the widget relies on its own painting to
    // cover it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Selection* selection = context->selection();
    for (auto signal : {&Selection::areaChanged, &Selection::stateChanged, &Selection::modeChanged})
        connect(selection, signal, this, qOverload<>(&QWidget::update));
    connect(context, &SelectionContext::fullScreenResultChanged, this,
            qOverload<>(&QWidget::update));
}

QRectF SelectionMask::sizeLabelRect() const {
    const QRectF a = context()->selection()->area();
    // Centred 50 points right of and 20 points above the area's origin.
    return {a.x(), a.y() - 30, 100, 20};
}

QRectF SelectionMask::hintRect() const {
    const QRectF a = context()->selection()->area();
    // The hint is measured with the same font drawPlate sets for it, so the plate fits the drawn
    // text.
    const QFontMetricsF metrics(labelFont(13));
    // The text gets 16 points of padding on each side and 8 above and below, so a 150-point
    // advance gives a 182-point-wide plate.
    const QSizeF size(metrics.horizontalAdvance(kHint) + 32, metrics.height() + 16);
    // The hint is centred horizontally on the area and placed 30 points below its bottom edge.
    const QPointF centre(a.x() + a.width() / 2, a.y() + a.height() + 30);
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

void SelectionMask::paintMask(QPainter& painter) {
    const auto frozen = context()->fullScreenResult();
    if (frozen && frozen->image) {
        // Into its size in points rather than through a device pixel ratio: setting one on a
        // shared image copies all its pixels, on every repaint.
        const QImage& image = *frozen->image;
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image.size()) / frozen->scaleFactor),
                          image);
    }

    Selection* selection = context()->selection();
    const QRectF area = selection->area();
    // An empty or zero-width area cuts no hole and gets no border, so the whole widget stays
    // dimmed.
    const bool hasArea = area.width() > 0 && area.height() > 0;
    QPainterPath dim;
    dim.addRect(rect());
    // The default odd-even fill rule turns the inner rectangle into a hole, so only the outside is
    // dimmed.
    if (hasArea) dim.addRect(area);
    painter.fillPath(dim, QColor(0, 0, 0, 128));
    if (hasArea) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::SolidLine, Qt::FlatCap,
                            Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area);
    }

    painter.setRenderHint(QPainter::Antialiasing);
    if (selection->state() != Selection::State::ready) {
        // The label shows the model's captured size in pixels, not the area's size in points.
        const QSize pixels = m_model.capturedPixelSize();
        drawPlate(painter, sizeLabelRect(), 5, 12, areaSizeLabel(pixels.width(), pixels.height()));
    }

    if (selection->state() == Selection::State::finished) {
        drawPlate(painter, hintRect(), 10, 13, kHint);

        // The knob group's soft shadow, then the knobs in their order.
        for (Knob handle : kAreaKnobs) {
            const QPointF c = knobCentre(handle, area);
            QRadialGradient shadow(c, kKnob.width / 2 + 10);
            shadow.setColorAt(0, QColor(0, 0, 0, 153));
            shadow.setColorAt(0.35, QColor(0, 0, 0, 100));
            shadow.setColorAt(1, QColor(0, 0, 0, 0));
            painter.setPen(Qt::NoPen);
            painter.setBrush(shadow);
            painter.drawEllipse(c, kKnob.width / 2 + 10, kKnob.height / 2 + 10);
        }
        for (Knob handle : kAreaKnobs)
            kKnob.paint(painter, knobCentre(handle, area));
    }
}

std::optional<Knob> SelectionMask::handleAt(QPointF point) const {
    // Knobs can only be hit once the area is finished, which is also when they are drawn.
    if (!context() || context()->selection()->state() != Selection::State::finished) return {};
    const QRectF area = context()->selection()->area();
    // Later knobs lie over earlier ones.
    for (auto it = kAreaKnobs.rbegin(); it != kAreaKnobs.rend(); ++it)
        if (kKnob.rect(knobCentre(*it, area)).contains(point)) return *it;
    return {};
}

void SelectionMask::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts anything, and nothing happens without a context.
    if (event->button() != Qt::LeftButton || !context()) return;
    const QPointF p = event->position();
    if (const auto handle = handleAt(p)) {
        m_model.handlePressed(*handle, p);
        return;
    }
    // A press that misses every knob starts a new area, first as a zero-size rectangle at the
    // press point.
    m_maskDragging = true;
    m_dragStart = p;
    m_model.dragChanged({p, p});
}

void SelectionMask::mouseMoveEvent(QMouseEvent* event) {
    if (!context()) return;
    const QPointF p = event->position();
    // A knob drag in the model takes precedence over the mask's own area drag.
    if (m_model.isDraggingHandle())
        m_model.handleMoved(p);
    else if (m_maskDragging)
        m_model.dragChanged({m_dragStart, p});
}

void SelectionMask::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !context()) return;
    const QPointF p = event->position();
    if (m_model.isDraggingHandle()) {
        m_model.handleReleased(p);
    } else if (m_maskDragging) {
        m_maskDragging = false;
        m_model.dragEnded();
    }
}

void SelectionMask::confirmed() {
    // The capture is delivered only when cropToArea reports success and a host is present.
    if (m_model.cropToArea() && host()) host()->deliverCapture(context());
}
