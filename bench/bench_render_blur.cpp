// Times the Gaussian helper on a 5K shot: a whole-shot blur (sigma 10 points at 2x, opaque
// edges), a large shadow (sigma 24 points at 2x, transparent edges), and the shot redacted
// under one blur area, small and large. Then a blur area dragged out over a 3840 x 2160 shot (2
// pixels a point) with another area already on it: each step of the drag redraws the whole canvas
// as the palette's view does (fitted into a 1400 x 900 view), and once the drag ends the canvas is
// rendered for a file at 2x.
#include "document/CanvasManager.h"
#include "document/DrawableBlur.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "palette/CanvasRenderer.h"
#include "platform/GaussianBlur.h"
#include "platform/Spring.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A screen of text-like detail: rows of dark strokes on a light gradient.
QImage busyShot(int width, int height) {
    QImage shot(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&shot);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(230, 236, 245));
    g.setColorAt(1, QColor(250, 244, 225));
    p.fillRect(shot.rect(), g);
    for (int y = 20; y + 24 < height; y += 40)
        for (int x = 20 + (y / 40 % 3) * 7; x + 14 < width; x += 22)
            p.fillRect(x, y, 6 + (x * 7 + y) % 9, 24, QColor(40, 40, 60));
    return shot;
}

struct Timing {
    double mean = 0;
    double worst = 0;
};

// Drags a blur area out from `from`, growing it by `growth` points a step, and times each
// step's repaint of the whole canvas into `view`.
Timing dragOut(ImagePaletteContext& ctx, QImage& view, QPointF from, QSizeF start, QSizeF growth,
               int steps) {
    const CanvasManager* canvas = ctx.canvasManager();
    const double fit =
        std::min(view.width() / canvas->canvasWidth(), view.height() / canvas->canvasHeight());
    std::vector<double> times;
    for (int i = 0; i < steps; ++i) {
        const QRectF rect(
            from, QSizeF(start.width() + i * growth.width(), start.height() + i * growth.height()));
        QElapsedTimer t;
        t.start();
        ctx.shapeManager()->setDrawingShape(
            std::make_shared<DrawableBlur>(ctx.undoManager(), rect, nullptr));
        QPainter painter(&view);
        painter.scale(fit, fit);
        CanvasRenderer::render(painter, &ctx, CanvasRenderer::Options{});
        painter.end();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    ctx.shapeManager()->setDrawingShape(nullptr);
    Timing timing;
    // The first step pays for the caches a drag starts from; a drag's frames are the rest.
    for (size_t i = 1; i < times.size(); ++i) {
        timing.mean += times[i] / double(times.size() - 1);
        timing.worst = std::max(timing.worst, times[i]);
    }
    return timing;
}

void dragBench() {
    ImageSource* source = new ImageSource(busyShot(3840, 2160));
    source->setScaleFactor(2);
    ImagePaletteContext ctx(QStringLiteral("bench"), source, QDateTime::currentDateTime());
    const QPointF origin = ctx.canvasManager()->shotRect().topLeft();
    ShapeSet set;
    const ShapePtr fixed = std::make_shared<DrawableBlur>(
        ctx.undoManager(), QRectF(origin + QPointF(100, 100), QSizeF(400, 60)), nullptr);
    set.insert(fixed->id(), fixed);
    ctx.shapeManager()->setShapeSet(set);

    QImage view(1400, 900, QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::white);
    GaussianBlur::clearCache();
    {
        // What a repaint costs with nothing changing: the floor of a drag's step.
        const double fit = std::min(view.width() / ctx.canvasManager()->canvasWidth(),
                                    view.height() / ctx.canvasManager()->canvasHeight());
        double total = 0;
        for (int i = 0; i < 21; ++i) {
            QElapsedTimer t;
            t.start();
            QPainter painter(&view);
            painter.scale(fit, fit);
            CanvasRenderer::render(painter, &ctx, CanvasRenderer::Options{});
            painter.end();
            if (i > 0) total += double(t.nsecsElapsed()) / 1e6;
        }
        std::printf("3840x2160 repaint on screen, one area, nothing changing: mean %.1f ms\n",
                    total / 20);
    }
    const Timing small =
        dragOut(ctx, view, origin + QPointF(300, 400), QSizeF(40, 20), QSizeF(6, 2), 60);
    std::printf("3840x2160 drag, small area (to 394x138 pt) on screen: mean %.1f ms, worst "
                "%.1f ms a step\n",
                small.mean, small.worst);
    const Timing large =
        dragOut(ctx, view, origin + QPointF(60, 60), QSizeF(600, 300), QSizeF(20, 12), 60);
    std::printf("3840x2160 drag, large area (to 1780x1008 pt) on screen: mean %.1f ms, worst "
                "%.1f ms a step\n",
                large.mean, large.worst);

    // The drag's last area stays, and the canvas is saved.
    const ShapePtr dragged = std::make_shared<DrawableBlur>(
        ctx.undoManager(), QRectF(origin + QPointF(300, 400), QSizeF(394, 138)), nullptr);
    set.insert(dragged->id(), dragged);
    ctx.shapeManager()->setShapeSet(set);
    for (const char* when : {"first", "again"}) {
        QElapsedTimer t;
        t.start();
        const QImage file = CanvasRenderer::renderImage(&ctx, 2).image;
        std::printf("3840x2160 export at 2x with two areas, %s: %.1f ms\n", when,
                    double(t.nsecsElapsed()) / 1e6);
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    setSpringAnimationsEnabled(false);
    if (app.arguments().contains(QStringLiteral("drag"))) {
        // The drag alone, for a profiler.
        dragBench();
        return 0;
    }
    QImage shot(5120, 2880, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&shot);
    QLinearGradient g(0, 0, 5120, 2880);
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(1, Qt::yellow);
    p.fillRect(shot.rect(), g);
    p.end();

    struct Case {
        const char* name;
        double sigma;
        GaussianBlur::Edges edges;
    } cases[] = {{"blur area, sigma 20 px, opaque", 20, GaussianBlur::Edges::opaque},
                 {"shadow, sigma 48 px, transparent", 48, GaussianBlur::Edges::transparent}};
    for (const Case& c : cases) {
        qint64 best = -1;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            QImage out = GaussianBlur::blur(shot, c.sigma, c.edges);
            const qint64 ms = t.elapsed();
            if (best < 0 || ms < best) best = ms;
            Q_UNUSED(out);
        }
        std::printf("5120x2880 %s: best of 5 %lld ms\n", c.name, static_cast<long long>(best));
    }
    QElapsedTimer t;
    t.start();
    GaussianBlur::cachedBlur(shot, 20, GaussianBlur::Edges::opaque);
    const qint64 first = t.restart();
    GaussianBlur::cachedBlur(shot, 20, GaussianBlur::Edges::opaque);
    std::printf("cached: first %lld ms, again %lld ms\n", static_cast<long long>(first),
                static_cast<long long>(t.elapsed()));

    // A blur area being dragged out changes every frame, so each frame makes its patch anew:
    // a small area at the smallest radius, and one over most of the shot, whose blur grows
    // with it (half its shorter side as radius).
    struct Area {
        const char* name;
        QRect part;
        double sigma;
    } areas[] = {{"area 400x120 px, sigma 20 px", QRect(800, 600, 400, 120), 20},
                 {"area 4000x2400 px, sigma 600 px", QRect(500, 200, 4000, 2400), 600}};
    for (const Area& a : areas) {
        qint64 best = -1;
        for (int i = 0; i < 5; ++i) {
            GaussianBlur::clearCache();
            QElapsedTimer frame;
            frame.start();
            const QImage redacted = GaussianBlur::redacted(shot, {{a.part, a.sigma}});
            const qint64 ms = frame.elapsed();
            if (best < 0 || ms < best) best = ms;
            Q_UNUSED(redacted);
        }
        std::printf("5120x2880 %s: best of 5 %lld ms\n", a.name, static_cast<long long>(best));
    }

    dragBench();
    return 0;
}
