#include "backgrounds/BackgroundView.h"

#include "backgrounds/BackgroundImages.h"
#include "backgrounds/PatternBackground.h"
#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"

#include <QLinearGradient>
#include <QPainter>

void paintGradientBackground(QPainter& painter, const QRectF& rect, const QList<QColor>& colors) {
    if (colors.isEmpty() || rect.isEmpty()) return;
    if (colors.size() == 1) {
        painter.fillRect(rect, colors.front());
        return;
    }
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    for (qsizetype k = 0; k < colors.size(); ++k)
        gradient.setColorAt(double(k) / double(colors.size() - 1), colors[k]);
    painter.fillRect(rect, gradient);
}

void paintSelectedBackground(QPainter& painter, const QRectF& canvas,
                             const ImagePaletteContext* ctx) {
    const BackgroundManager* manager = ctx->canvasManager()->backgroundManager();
    const CustomBackground* selected = manager->backgroundView();
    if (qobject_cast<const BgView22*>(selected)) {
        paintPatternBackground(painter, canvas, ctx->canvasManager()->padding());
        return;
    }
    if (qobject_cast<const BgView23*>(selected) || qobject_cast<const BgView24*>(selected)) {
        BackgroundImages::paintStretched(
            painter, canvas, qobject_cast<const BgView23*>(selected) ? QStringLiteral("bg23")
                                                                     : QStringLiteral("bg24"));
        return;
    }
    if (!qobject_cast<const BgView*>(selected)) return;
    if (const auto preview = manager->preview(selected->id()))
        paintGradientBackground(painter, canvas, preview->colors);
}
