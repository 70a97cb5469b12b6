// Main-thread costs of the palette model on a 5K shot (5120 x 2880 pixels at scale 2):
//  - the theme colour of a new shot (run for every opened palette and every crop);
//  - a confirmed crop with 200 annotations on the canvas (cut, theme colour, source swap,
//    re-layout, annotations kept on the content), then its undo;
//  - one padding slider step with 200 annotations (the live change while dragging).
// Prints the median and the worst of each over the runs.
#include "document/CanvasManager.h"
#include "document/DominantColor.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/UndoManager.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

void report(const char* what, QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s median %7.3f ms   worst %7.3f ms   (%lld runs)\n", what,
                ms.at(ms.size() / 2), ms.last(), static_cast<long long>(ms.size()));
}

QImage shot() {
    QImage image(5120, 2880, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(240, 240, 245));
    QPainter p(&image);
    for (int i = 0; i < 60; ++i)
        p.fillRect(QRect((i * 397) % 4800, (i * 211) % 2600, 300, 200),
                   QColor::fromHsv(i * 6 % 360, 180, 200));
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QImage image = shot();

    QList<double> colours;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer t;
        t.start();
        const auto c = dominantColor(image);
        colours.append(t.nsecsElapsed() / 1e6);
        if (!c) return 1;
    }
    report("dominant colour of a 5K shot", colours);

    QList<double> crops, undos, padding;
    for (int i = 0; i < 20; ++i) {
        auto* source = new ImageSource(image);
        source->setScaleFactor(2);
        ImagePaletteContext ctx("canvas bench", source, QDateTime::currentDateTime());
        for (int s = 0; s < 200; ++s)
            ctx.addShape(std::make_shared<DrawableShape>(
                ctx.undoManager(), QRectF(s * 10, s * 5, 40, 30), new DrawableColor(Qt::red)));
        ctx.undoManager()->removeAllActions();

        QElapsedTimer t;
        t.start();
        ctx.confirmCrop(QRectF(100, 80, 1800, 1000));
        crops.append(t.nsecsElapsed() / 1e6);
        ctx.undoManager()->closeGroup();
        t.restart();
        ctx.undoManager()->undo();
        undos.append(t.nsecsElapsed() / 1e6);

        const ShapePositions snapshot = ctx.shapePositions();
        const QSizeF size = ctx.canvasManager()->canvasSize();
        t.restart();
        ctx.applyPadding(snapshot, 120 + i, size.width(), size.height());
        padding.append(t.nsecsElapsed() / 1e6);
    }
    report("crop with 200 annotations", crops);
    report("undo of that crop", undos);
    report("padding step, 200 annotations", padding);
    return 0;
}
