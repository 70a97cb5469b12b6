// What the user hid stays hidden and every annotation stays on what it marked, in the exported
// image, through any sequence of canvas changes and their undo and redo.
#include "annotation/core/ShapeManager.h"
#include "annotation/tools/DrawableBlur.h"
#include "annotation/tools/DrawableRect.h"
#include "backgrounds/Device.h"
#include "canvas/CanvasManager.h"
#include "palette/CanvasRenderer.h"
#include "palette/ImagePaletteContext.h"
#include "palette/Source.h"
#include "platform/Spring.h"
#include "platform/UndoManager.h"
#include "presets/Preset.h"

#include <QtTest>
#include <memory>

namespace {

// These are both the size of the source image and the size the helpers below scale against.
constexpr int shotWidth = 400;
constexpr int shotHeight = 300;

// A checkerboard of 4 x 4 pixel squares, coarse enough to stay legible where a weak blur or a
// shot drawn enlarged (the laptop's screen) leaves it readable, fine enough for radius 10 of
// blur to even it out. A pixel left sharp shows strong contrast with its neighbours even when
// the canvas puts the shot at a fraction of a pixel.
std::unique_ptr<ImagePaletteContext> makeCheckerPalette() {
    // A pixel is white when x / 4 + y / 4 is odd. For example, (5, 2) gives 1 + 0 and is white,
    // while (5, 5) gives 2 and is black.
    QImage image(shotWidth, shotHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < shotHeight; ++y)
        for (int x = 0; x < shotWidth; ++x)
            image.setPixel(x, y, (x / 4 + y / 4) % 2 ? 0xffffffff : 0xff000000);
    return std::make_unique<ImagePaletteContext>(QStringLiteral("canvas redaction"),
                                                 new ImageSource(image),
                                                 QDateTime::currentDateTime());
}

// A canvas rectangle in points of the shot (the source), wherever and however large the
// frame shows the shot.
QRectF inShot(const ImagePaletteContext& ctx, const QRectF& r) {
    // shotRect is where the shot sits on the canvas. Dividing the source size by it turns canvas
    // units into source pixels; for example, a shot shown 800 wide gives sx = 400 / 800 = 0.5.
    const QRectF shot = ctx.canvasManager()->shotRect();
    const double sx = ctx.source()->width() / shot.width();
    const double sy = ctx.source()->height() / shot.height();
    return {(r.x() - shot.x()) * sx, (r.y() - shot.y()) * sy, r.width() * sx, r.height() * sy};
}

// Largest grey difference in the 5 x 5 pixels around p.
int localContrast(const QImage& image, QPoint p) {
    int lo = 255, hi = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            // The point must lie at least two pixels inside the image so that all 25 samples
            // exist.
            const int g = qGray(image.pixel(p + QPoint(dx, dy)));
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
    return hi - lo;
}

// Pending events are handled first, and then the undo manager's current group is closed before the
// next operation.
void endEvent(ImagePaletteContext& ctx) {
    QCoreApplication::processEvents();
    ctx.undoManager()->closeGroup();
}

// Each name from the data table becomes one call on the context. The number after "inset " or
// "padding " is read with mid(), so "padding 40" gives 40.0. The old value and the canvas size
// taken before the change are passed along with the new value.
void apply(ImagePaletteContext& ctx, const QString& op) {
    CanvasManager* canvas = ctx.canvasManager();
    const QSizeF size = canvas->canvasSize();
    if (op == QLatin1String("crop mode")) {
        canvas->setIsCropping(true);
    } else if (op == QLatin1String("laptop")) {
        ctx.chooseDevice(Devices::MacBookPro2023);
    } else if (op == QLatin1String("none")) {
        ctx.chooseDevice(Devices::None);
    } else if (op.startsWith(QLatin1String("inset "))) {
        ctx.setInset(ctx.shapePositions(), op.mid(6).toDouble(), ctx.device()->inset(),
                     size.width(), size.height());
    } else if (op.startsWith(QLatin1String("padding "))) {
        ctx.setPadding(ctx.shapePositions(), op.mid(8).toDouble(), canvas->padding(),
                       size.width(), size.height());
    } else if (op == QLatin1String("ratio 16:9")) {
        ctx.setAspectRatio(AspectRatio::custom(16, 9));
    } else if (op == QLatin1String("ratio 9:16")) {
        ctx.setAspectRatio(AspectRatio::custom(9, 16));
    } else if (op == QLatin1String("frame radii and shadow")) {
        Device* d = ctx.device();
        // Each of these undoable setters takes the new value first and then the current one.
        Device::setAllCornerRadiiWithUndo(d, ctx.undoManager(), 40, d->topLeadingRadius());
        Device::setShadowRadiusWithUndo(d, ctx.undoManager(), 20, d->shadowRadius());
        ctx.setInsetRadiusWithUndo(30, d->insetRadius());
    } else if (op == QLatin1String("preset")) {
        // One preset changes padding, inset, radius and aspect ratio at once.
        Preset preset;
        preset.setPadding(30);
        preset.setInset(20);
        preset.setRadius(0);
        preset.setAspectRatio(AspectRatio::custom(1, 1));
        ctx.applyPreset(&preset);
    } else {
        // A name the table misspells fails the test instead of quietly doing nothing.
        QFAIL(qPrintable(QStringLiteral("unknown operation ") + op));
    }
    endEvent(ctx);
}

} // namespace

class TestRedaction : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With spring animations off, each change lands at once, so the geometry read right after an
    // operation is final.
    void initTestCase() { setSpringAnimationsEnabled(false); }

    // Each row is a sequence of canvas operations to apply before checking; the empty row checks
    // the canvas as first set up.
    void exportKeepsRedactionsAndAnnotationsOnTheShot_data() {
        QTest::addColumn<QStringList>("operations");
        QTest::newRow("overlapping blur areas") << QStringList{};
        QTest::newRow("crop mode on") << QStringList{QStringLiteral("crop mode")};
        QTest::newRow("laptop and back, inset 0")
            << QStringList{QStringLiteral("laptop"), QStringLiteral("none")};
        QTest::newRow("laptop and back, inset 15")
            << QStringList{QStringLiteral("inset 15"), QStringLiteral("laptop"),
                           QStringLiteral("none")};
        QTest::newRow("laptop, cropping") << QStringList{QStringLiteral("crop mode"),
                                                          QStringLiteral("laptop")};
        QTest::newRow("laptop with ratio")
            << QStringList{QStringLiteral("ratio 16:9"), QStringLiteral("laptop")};
        QTest::newRow("inset, padding, ratio")
            << QStringList{QStringLiteral("inset 15"), QStringLiteral("padding 40"),
                           QStringLiteral("ratio 9:16"), QStringLiteral("inset 0")};
        QTest::newRow("inset with radii and shadow")
            << QStringList{QStringLiteral("inset 15"), QStringLiteral("frame radii and shadow")};
        QTest::newRow("preset") << QStringList{QStringLiteral("preset")};
        QTest::newRow("preset then crop mode")
            << QStringList{QStringLiteral("padding 5"), QStringLiteral("preset"),
                           QStringLiteral("crop mode")};
    }
    void exportKeepsRedactionsAndAnnotationsOnTheShot() {
        QFETCH(QStringList, operations);
        auto ctx = makeCheckerPalette();
        // The shapes are placed relative to the shot's top-left on the canvas. The two blurs cover
        // 40..160 by 40..120 and 100..220 by 80..160, so they overlap in 100..160 by 80..120. The
        // mark covers 260..320 by 180..230.
        const QPointF shot = ctx->canvasManager()->shotRect().topLeft();
        // Two blur areas whose overlap is hidden too, and a marked spot.
        const QList<QRectF> blurRects{QRectF(shot + QPointF(40, 40), QSizeF(120, 80)),
                                      QRectF(shot + QPointF(100, 80), QSizeF(120, 80))};
        ShapeSet set;
        QList<ShapePtr> blurs;
        for (const QRectF& r : blurRects) {
            blurs << std::make_shared<DrawableBlur>(ctx->undoManager(), r, nullptr);
            set.insert(blurs.last()->id(), blurs.last());
        }
        const ShapePtr mark = std::make_shared<DrawableRect>(
            ctx->undoManager(), QRectF(shot + QPointF(260, 180), QSizeF(60, 50)),
            new DrawableColor(Qt::red, DrawableColorType::fill));
        set.insert(mark->id(), mark);
        ctx->shapeManager()->setShapeSet(set);
        // Each rectangle is stored in source pixels, so moving or scaling the shot on the canvas
        // does not count as drift; only moving relative to the shot does.
        QHash<QString, QRectF> before;
        for (const ShapePtr& shape : set)
            before.insert(shape->id(), inShot(*ctx, shape->rect()));

        // The check runs after the operations, after all undos and after all redos. It asks that
        // every shape sits where it started on the shot, that the exported image is smooth under
        // the blurs, that it is sharp elsewhere, and that it is red under the mark.
        const auto check = [&](const char* when) {
            for (const ShapePtr& shape : set) {
                const QRectF now = inShot(*ctx, shape->rect());
                const QRectF was = before.value(shape->id());
                const double drift = std::max({std::abs(now.left() - was.left()),
                                               std::abs(now.top() - was.top()),
                                               std::abs(now.right() - was.right()),
                                               std::abs(now.bottom() - was.bottom())});
                QVERIFY2(drift < 1e-6, when);
            }
            const CanvasRenderer::Rendering export_ = CanvasRenderer::renderImage(ctx.get(), 1);
            QVERIFY2(!export_.image.isNull(), when);
            const QImage& image = export_.image;
            const QRectF shotOnCanvas = ctx->canvasManager()->shotRect();
            // Only the part of a blur area that lies over the shot shows the checkerboard. A 3
            // pixel margin keeps each 5 x 5 contrast window inside the area, and points are
            // sampled every 2 pixels.
            for (const ShapePtr& blur : blurs) {
                // A point's neighbours must lie under the area too: keep a margin.
                const QRectF area =
                    blur->rect().intersected(shotOnCanvas).adjusted(3, 3, -3, -3);
                for (double y = area.top(); y <= area.bottom(); y += 2)
                    for (double x = area.left(); x <= area.right(); x += 2) {
                        const QPoint p{int(x), int(y)};
                        // An unblurred checker has a contrast of 255, so anything above 40 counts
                        // as left readable.
                        if (localContrast(image, p) > 40)
                            QFAIL(qPrintable(QStringLiteral("%1: sharp at %2,%3 (contrast %4)")
                                                 .arg(when)
                                                 .arg(p.x())
                                                 .arg(p.y())
                                                 .arg(localContrast(image, p))));
                    }
            }
            // Outside the areas the shot stays sharp, so the check above can fail.
            const QPointF sharp = shotOnCanvas.topLeft() +
                                  QPointF(shotOnCanvas.width() * 0.1, shotOnCanvas.height() * 0.85);
            // This 10 x 10 window starts 10% across and 85% down the shot (40, 255 in source
            // pixels). That is outside both blurs, which reach at most 55% across and 53% down,
            // and outside the mark, which spans 65% to 80% across. The window is wider than a
            // checker square, so an edge falls inside it.
            int sharpest = 0;
            for (int dy = 0; dy < 10; ++dy)
                for (int dx = 0; dx < 10; ++dx)
                    sharpest = std::max(sharpest,
                                        localContrast(image, sharp.toPoint() + QPoint(dx, dy)));
            QVERIFY2(sharpest > 100, when);
            // The mark's centre must still show its red fill, with no blur or frame drawn over it.
            const QColor marked = image.pixelColor(mark->rect().center().toPoint());
            QVERIFY2(marked.red() > 200 && marked.green() < 60, when);
        };

        for (const QString& op : operations)
            apply(*ctx, op);
        check("after the sequence");
        // Every recorded step is undone, and then every undone step is redone, so the sequence is
        // checked in both directions.
        while (ctx->undoManager()->canUndo())
            ctx->undoManager()->undo();
        check("after undo");
        while (ctx->undoManager()->canRedo())
            ctx->undoManager()->redo();
        check("after redo");
    }
};

QTEST_MAIN(TestRedaction)
#include "tst_window_redaction.moc"
