// Saving a 3840 x 2160 canvas (a 2x shot with shadow, padding and a blur area): rendering plus
// encoding, against the bare encoder on the same pixels, for PNG, JPEG and WebP.
#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/DrawableBlur.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "palette/CanvasRenderer.h"
#include "platform/GaussianBlur.h"
#include "platform/ImageCodecs.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <functional>

namespace {

// Runs the work `runs` times and returns the fastest wall time in milliseconds, so a run slowed by
// other load does not count. For example, times of 12, 9 and 11 ms give 9. With zero runs it
// returns -1.
qint64 bestOf(int runs, const std::function<void()>& work) {
    qint64 best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        const qint64 ms = t.elapsed();
        if (best < 0 || ms < best) best = ms;
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // This has to come before the QGuiApplication constructor, which picks the platform plugin, so
    // the bench runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // 1720 x 880 points at 2x; padding 100 makes the canvas 1920 x 1080 points.
    QImage shot(3440, 1760, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&shot);
        QLinearGradient g(0, 0, 3440, 1760);
        g.setColorAt(0, QColor(30, 40, 90));
        g.setColorAt(1, QColor(240, 200, 120));
        p.fillRect(shot.rect(), g);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(28);
        p.setFont(f);
        for (int y = 40; y < 1760; y += 44)
            p.drawText(40, y,
                       QStringLiteral("The quick brown fox jumps over the lazy dog %1").arg(y));
    }
    auto* source = new ImageSource(shot);
    source->setScaleFactor(2);
    ImagePaletteContext ctx("canvas bench", source, QDateTime::currentDateTime());
    auto* backgrounds = ctx.canvasManager()->backgroundManager();
    backgrounds->setBackgroundView(backgrounds->background("7"));
    ctx.addShape(
        std::make_shared<DrawableBlur>(ctx.undoManager(), QRectF(300, 300, 500, 200), nullptr));

    // Rendered once up front so the bare encoder times encoding alone on exactly the pixels a save
    // would produce.
    const QImage rendered = CanvasRenderer::renderImage(&ctx, 2).image;
    std::printf("canvas %d x %d pixels\n", rendered.width(), rendered.height());

    // The emptied blur cache makes the single first render compute the blur and shadow. The five
    // renders after it find them cached, and the gap between the two numbers is what the cache
    // saves.
    GaussianBlur::clearCache();
    const qint64 firstRender = bestOf(1, [&] { CanvasRenderer::renderImage(&ctx, 2); });
    const qint64 render = bestOf(5, [&] { CanvasRenderer::renderImage(&ctx, 2); });
    std::printf("render: first %lld ms (blur and shadow computed), cached best %lld ms\n",
                static_cast<long long>(firstRender), static_cast<long long>(render));

    // Each entry pairs the label printed in the table with the codec format.
    const struct {
        const char* name;
        ImageCodecs::Format format;
    } formats[] = {{"PNG", ImageCodecs::Format::png},
                   {"JPEG", ImageCodecs::Format::jpg},
                   {"WebP", ImageCodecs::Format::webp}};
    for (const auto& f : formats) {
        // Every run encodes the same `rendered` image, with no render in the timing.
        const qint64 bare = bestOf(3, [&] { ImageCodecs::encode(rendered, f.format, 2); });
        const qint64 full = bestOf(3, [&] {
            // The render sits inside the timed work, so `full` is a whole save. With bare 200 ms
            // and full 260 ms the ratio prints 1.30. It prints 0.00 when the bare encode rounds
            // down to 0 ms.
            const QImage image = CanvasRenderer::renderImage(&ctx, 2).image;
            ImageCodecs::encode(image, f.format, 2);
        });
        std::printf("%-4s bare encoder %5lld ms, render + encode %5lld ms, ratio %.2f\n", f.name,
                    static_cast<long long>(bare), static_cast<long long>(full),
                    bare > 0 ? double(full) / double(bare) : 0.0);
    }
    return 0;
}
