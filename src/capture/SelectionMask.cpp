#include "capture/SelectionMask.h"

#include "annotation/core/FrameOperator.h"
#include "app/AppContext.h"
#include "capture/MaskPanel.h"
#include "capture/SelectionContext.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const FrameOperator kKnob{12, 12};
const QString kHint = QStringLiteral("Double click to confirm");

// A stand-in for the thin translucent material behind the label and the hint.
const QColor kMaterial(40, 40, 40, 150);

QFont labelFont(int pointSize) {
    QFont font;
    font.setPixelSize(pointSize);
    return font;
}

} // namespace

SelectionMask::SelectionMask(AppContext* appCtx, SelectionContext* context, QWidget* parent)
    : QWidget(parent), m_appCtx(appCtx), m_context(context), m_model(context) {
    context->setParent(this);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    Selection* selection = context->selection();
    for (auto signal : {&Selection::areaChanged, &Selection::stateChanged, &Selection::modeChanged})
        connect(selection, signal, this, qOverload<>(&QWidget::update));
    connect(context, &SelectionContext::fullScreenResultChanged, this,
            qOverload<>(&QWidget::update));
}

QRectF SelectionMask::sizeLabelRect() const {
    const QRectF a = m_context->selection()->area();
    // Centred 50 points right of and 20 points above the area's origin.
    return {a.x(), a.y() - 30, 100, 20};
}

QRectF SelectionMask::hintRect() const {
    const QRectF a = m_context->selection()->area();
    const QFontMetricsF metrics(labelFont(13));
    const QSizeF size(metrics.horizontalAdvance(kHint) + 32, metrics.height() + 16);
    const QPointF centre(a.x() + a.width() / 2, a.y() + a.height() + 30);
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

void SelectionMask::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!m_context) return;

    const auto frozen = m_context->fullScreenResult();
    if (frozen && frozen->image) {
        // Into its size in points rather than through a device pixel ratio: setting one on a
        // shared image copies all its pixels, on every repaint.
        const QImage& image = *frozen->image;
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image.size()) / frozen->scaleFactory),
                          image);
    }

    Selection* selection = m_context->selection();
    const QRectF area = selection->area();
    const bool hasArea = area.width() > 0 && area.height() > 0;
    QPainterPath dim;
    dim.addRect(rect());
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
        const QRectF label = sizeLabelRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kMaterial);
        painter.drawRoundedRect(label, 5, 5);
        painter.setPen(Qt::white);
        painter.setFont(labelFont(12));
        const QSize pixels = m_model.capturedPixelSize();
        painter.drawText(label, Qt::AlignCenter, areaSizeLabel(pixels.width(), pixels.height()));
    }

    if (selection->state() == Selection::State::finished) {
        const QRectF hint = hintRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kMaterial);
        painter.drawRoundedRect(hint, 10, 10);
        painter.setPen(Qt::white);
        painter.setFont(labelFont(13));
        painter.drawText(hint, Qt::AlignCenter, kHint);

        // The knob group's soft shadow, then the knobs in their order.
        for (AreaHandle handle : kAreaHandles) {
            const QPointF c = handleCentre(handle, area);
            QRadialGradient shadow(c, kKnob.width / 2 + 10);
            shadow.setColorAt(0, QColor(0, 0, 0, 153));
            shadow.setColorAt(0.35, QColor(0, 0, 0, 100));
            shadow.setColorAt(1, QColor(0, 0, 0, 0));
            painter.setPen(Qt::NoPen);
            painter.setBrush(shadow);
            painter.drawEllipse(c, kKnob.width / 2 + 10, kKnob.height / 2 + 10);
        }
        for (AreaHandle handle : kAreaHandles)
            kKnob.paint(painter, handleCentre(handle, area));
    }
}

std::optional<AreaHandle> SelectionMask::handleAt(QPointF point) const {
    if (!m_context || m_context->selection()->state() != Selection::State::finished) return {};
    const QRectF area = m_context->selection()->area();
    // Later knobs lie over earlier ones.
    for (auto it = kAreaHandles.rbegin(); it != kAreaHandles.rend(); ++it)
        if (kKnob.rect(handleCentre(*it, area)).contains(point)) return *it;
    return {};
}

void SelectionMask::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_context) return;
    const QPointF p = event->position();
    if (const auto handle = handleAt(p)) {
        m_model.handlePressed(*handle, p);
        return;
    }
    m_maskDragging = true;
    m_dragStart = p;
    m_model.dragChanged({p, p});
}

void SelectionMask::mouseMoveEvent(QMouseEvent* event) {
    if (!m_context) return;
    const QPointF p = event->position();
    if (m_model.isDraggingHandle())
        m_model.handleMoved(p);
    else if (m_maskDragging)
        m_model.dragChanged({m_dragStart, p});
}

void SelectionMask::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_context) return;
    const QPointF p = event->position();
    if (m_model.isDraggingHandle()) {
        m_model.handleReleased(p);
    } else if (m_maskDragging) {
        m_maskDragging = false;
        m_model.dragEnded();
    }
}

void SelectionMask::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) confirm();
}

void SelectionMask::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        confirm();
        return;
    case Qt::Key_Escape:
        cancel();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SelectionMask::confirm() {
    if (m_done || !m_context) return;
    m_done = true;
    closeMaskPanel();
    if (m_appCtx) m_appCtx->setIsSelecting(false);
    if (m_model.cropToArea() && m_appCtx) openPaletteLater(m_appCtx, m_context);
}

void SelectionMask::cancel() {
    if (m_done) return;
    m_done = true;
    closeMaskPanel();
    if (m_appCtx) m_appCtx->setIsSelecting(false);
}
