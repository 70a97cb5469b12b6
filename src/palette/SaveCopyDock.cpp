/*
 * Puts save and copy buttons on a pill-shaped plate. Each SymbolButton holds a pointer to a
 * PaletteSymbols drawing function and paints it in its middle, under a halo while hovered. A click
 * calls the context's downloadCanvas or copyCanvas, and does nothing once the context is gone. The
 * canvas's busyChanged turns both buttons off while the canvas is busy.
 */
#include "palette/SaveCopyDock.h"

#include "document/ImagePaletteContext.h"
#include "palette/ImageCanvas.h"
#include "palette/PaletteSymbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

class SymbolButton : public QAbstractButton {
public:
    using Draw = void (*)(QPainter&, const QRectF&, const QColor&);
    SymbolButton(Draw draw, const QString& tip, QWidget* parent)
        : QAbstractButton(parent), m_draw(draw) {
        setToolTip(tip);
        setAccessibleName(tip);
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The halo shows only while the pointer is over an enabled button, and is twice as dark
        // while pressed.
        if (underMouse() && isEnabled()) {
            QPainterPath halo;
            halo.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
            QColor c = palette().color(QPalette::WindowText);
            c.setAlphaF(isDown() ? 0.18 : 0.09);
            p.fillPath(halo, c);
        }
        QColor ink = palette().color(QPalette::WindowText);
        ink.setAlphaF(isEnabled() ? 0.85 : 0.3);
        // A 6-point margin inside the 32-point button leaves a 20-point box, which makes the
        // symbol's unit u exactly one point.
        m_draw(p, QRectF(6, 6, 20, 20), ink);
    }

private:
    Draw m_draw;
};

} // namespace

SaveCopyDock::SaveCopyDock(ImagePaletteContext* ctx, ImageCanvas* canvas, QWidget* parent)
    : DockActions(parent), m_ctx(ctx) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(4);
    m_save = new SymbolButton(&PaletteSymbols::saveToFile, tr("Save"), this);
    m_copy = new SymbolButton(&PaletteSymbols::copyCards, tr("Copy"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_copy->setObjectName(QStringLiteral("copyButton"));
    row->addWidget(m_save);
    row->addWidget(m_copy);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        if (m_ctx) m_ctx->downloadCanvas();
    });
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        if (m_ctx) m_ctx->copyCanvas();
    });
    if (canvas) {
        // Each signal reads isBusy again; until the first signal arrives, both buttons stay
        // enabled.
        connect(canvas, &ImageCanvas::busyChanged, this, [this, canvas] {
            m_save->setEnabled(!canvas->isBusy());
            m_copy->setEnabled(!canvas->isBusy());
        });
    }
    adjustSize();
}

void SaveCopyDock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // The half-point inset puts the 1-point edge on pixel centres, and a radius of half the height
    // makes both ends semicircles.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    plate.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(plate, PaletteSymbols::material(palette().color(QPalette::Window), 235));
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.12);
    p.setPen(QPen(edge, 1));
    p.drawPath(plate);
}
