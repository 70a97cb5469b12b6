/*
 * Paints a gradient swatch from a colour list, and forwards the palette's selected background to
 * the painter registered for its kind.
 */
#include "backgrounds/BackgroundView.h"

#include "backgrounds/LookPainters.h"
#include "backgrounds/LookRegistry.h"

#include <QLinearGradient>
#include <QPainter>

void paintGradientBackground(QPainter& painter, const QRectF& rect, const QList<QColor>& colors) {
    if (colors.isEmpty() || rect.isEmpty()) return;
    if (colors.size() == 1) {
        painter.fillRect(rect, colors.front());
        return;
    }
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    // Stops fall at k/(n − 1), so three colours sit at 0, 0.5 and 1; the single-colour case above
    // keeps n − 1 from being zero.
    for (qsizetype k = 0; k < colors.size(); ++k)
        gradient.setColorAt(double(k) / double(colors.size() - 1), colors[k]);
    painter.fillRect(rect, gradient);
}

void paintSelectedBackground(QPainter& painter, const QRectF& canvas,
                             const ImagePaletteContext* ctx) {
    LookRegistry::ensureRegistered();
    LookPainters::paintBackground(painter, canvas, ctx);
}
