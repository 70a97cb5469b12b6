// Times one repaint of a selected shape's frame (outline, knobs and soft shadow), as a drag
// repaints it on every pointer move, at several zooms of a large shape.
#include "annotation/core/AnnotationLayer.h"
#include "annotation/core/FrameController.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage shot(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::gray);
    ImagePaletteContext ctx("canvas bench", new ImageSource(shot), QDateTime());
    AnnotationLayer::registerViewFactory(
        &DrawableShape::staticMetaObject, [](ImagePaletteContext* c, const ShapePtr& s) {
            auto* view = new ShapeView(c, s);
            new FrameController(view, new Memo(view), 10, FrameController::roundedRectangle);
            return view;
        });
    AnnotationLayer layer(&ctx, nullptr);
    auto shape =
        std::make_shared<DrawableShape>(ctx.undoManager(), QRectF(100, 100, 800, 500), nullptr);
    ctx.addShape(shape);
    ctx.selectShape(shape);

    QImage target(2560, 1600, QImage::Format_ARGB32_Premultiplied);
    // A move keeps the frame's size (its shadow is reused); a corner drag changes it.
    for (bool resizing : {false, true}) {
        for (double zoom : {1.0, 4.0, 16.0}) {
            qint64 best = -1;
            for (int i = 0; i < 20; ++i) {
                shape->setRect(resizing ? QRectF(100, 100, 800 + i, 500)
                                        : QRectF(100 + i, 100, 800, 500));
                target.fill(Qt::transparent);
                QPainter p(&target);
                p.scale(zoom, zoom);
                p.translate(-50, -50);
                QElapsedTimer t;
                t.start();
                layer.paintOverlays(p);
                const qint64 us = t.nsecsElapsed() / 1000;
                if (best < 0 || us < best) best = us;
            }
            std::printf("800x500 pt frame, %s, zoom %.0f: best of 20 %lld us\n",
                        resizing ? "resizing" : "moving", zoom, static_cast<long long>(best));
        }
    }
    return 0;
}
