// The palette's image area keeps what lies beneath the annotations as a bitmap and paints from
// it: the pixels must be those of drawing everything, the bitmap must be made again exactly
// when what it holds changes, and a shape's change repaints only where the shape was and is.
#include "../common/Shots.h"
#include "code/CodeSource.h"
#include "code/CodeView.h"
#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/DrawableBlur.h"
#include "document/DrawableRect.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "palette/CanvasRenderer.h"
#include "palette/ImageView.h"
#include "palette/PaletteWindow.h"
#include "platform/Spring.h"
#include "shared/KeptPaint.h"
#include "shared/Panels.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QGraphicsDropShadowEffect>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QtTest>
#include <functional>

namespace {

using Setup = std::function<void(ImagePaletteContext*)>;
using Change = std::function<void(ImagePaletteContext*, const ShapePtr&)>;

ShapePtr addRect(ImagePaletteContext* ctx, const QRectF& rect) {
    auto shape = std::make_shared<DrawableRect>(
        ctx->undoManager(), rect, new DrawableColor(Qt::red, DrawableColorType::stroke));
    ctx->addShape(shape);
    return shape;
}

// A palette in its window as the app shows it, without an inspector; it owns its document.
struct Palette {
    CanvasPanel* window = nullptr;
    ImagePalette* root = nullptr;
    ImageView* view = nullptr;
    ImagePaletteContext* ctx = nullptr;

    // `keeps`: whether its view paints through what it keeps, or draws everything each time.
    explicit Palette(bool keeps, Source* source = nullptr) {
        ctx = new ImagePaletteContext(QStringLiteral("kept test"),
                                      source ? source : detailedShot(500, 320),
                                      QDateTime::currentDateTime());
        ctx->setPaletteSize({330, 240});
        root = new ImagePalette(ctx, nullptr);
        window = makeCanvasWindow(ctx->windowID(), root);
        window->setFixedSize(root->size());
        view = root->imageView();
        view->setKeepsLayer(keeps);
    }
    ~Palette() { delete window; }

    // The palette drawn into a bitmap at `factor` device pixels per point, as its window is.
    QImage render(double factor, const QRegion& part = {}, QImage onto = {}) const {
        if (onto.isNull()) {
            onto = QImage((QSizeF(window->size()) * factor).toSize(),
                          QImage::Format_ARGB32_Premultiplied);
            onto.fill(Qt::transparent);
        }
        onto.setDevicePixelRatio(factor);
        // A part lands where it lies in the palette.
        window->render(&onto, part.boundingRect().topLeft(), part);
        return onto;
    }
};

// Where two drawings differ, for the failure message.
QString difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return QStringLiteral("sizes differ");
    int count = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++count;
                where |= QRect(x, y, 1, 1);
            }
    return QStringLiteral("%1 pixels differ within (%2, %3) %4 x %5")
        .arg(count)
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height());
}

// How far two drawings are apart seen from afar: the mean difference, in levels of a channel,
// of their 8 x 8 pixel blocks' averages. A bitmap scaled for a passing frame differs from a
// drawing at that scale pixel by pixel, not block by block; one drawn in the wrong place does.
double blockDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    constexpr int block = 8;
    double total = 0;
    int blocks = 0;
    for (int by = 0; by + block <= a.height(); by += block)
        for (int bx = 0; bx + block <= a.width(); bx += block) {
            int sum[2][4] = {};
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x)
                    for (int i = 0; i < 2; ++i) {
                        const QRgb c = (i ? b : a).pixel(x, y);
                        sum[i][0] += qRed(c);
                        sum[i][1] += qGreen(c);
                        sum[i][2] += qBlue(c);
                        sum[i][3] += qAlpha(c);
                    }
            for (int c = 0; c < 4; ++c)
                total += std::abs(sum[0][c] - sum[1][c]) / double(block * block);
            blocks += 4;
        }
    return blocks ? total / blocks : 0;
}

// Where the first drawing is see-through and the second opaque: a hole, not the edge of an
// outline drawn a little differently.
QRect seeThroughDifference(const QImage& a, const QImage& b) {
    QRect where;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (qAlpha(a.pixel(x, y)) < 32 && qAlpha(b.pixel(x, y)) > 200)
                where |= QRect(x, y, 1, 1);
    return where;
}

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Change)

class TestKeptLayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setSpringAnimationsEnabled(false); }

    void keptPixelsAreTheDrawnOnes_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<double>("factor");
        const QList<std::pair<const char*, Setup>> compositions{
            {"shadow, radius, inset, padding",
             [](ImagePaletteContext* ctx) {
                 ctx->canvasManager()->setPadding(30.5);
                 BackgroundManager* backgrounds = ctx->canvasManager()->backgroundManager();
                 backgrounds->setBackgroundView(backgrounds->background(QStringLiteral("7")));
                 ctx->device()->setShadowRadius(14);
                 ctx->device()->setAllCornerRadii(17);
                 ctx->device()->setInset(9.3);
             }},
            {"laptop",
             [](ImagePaletteContext* ctx) {
                 ctx->canvasManager()->setDevice(
                     makeDevice(Devices::MacBookPro2023, ctx->source()));
                 ctx->canvasManager()->setPadding(20);
                 ctx->device()->setShadowRadius(10);
             }},
            {"blur area",
             [](ImagePaletteContext* ctx) {
                 ctx->canvasManager()->setPadding(25);
                 ctx->addShape(std::make_shared<DrawableBlur>(ctx->undoManager(),
                                                              QRectF(60.3, 40.6, 90, 50), nullptr));
             }},
            {"crop mode",
             [](ImagePaletteContext* ctx) {
                 ctx->canvasManager()->setPadding(25);
                 ctx->canvasManager()->setIsCropping(true);
             }},
            {"code card", [](ImagePaletteContext*) {}},
        };
        for (const auto& [name, setup] : compositions)
            for (const double factor : {1.0, 1.3, 2.0})
                QTest::addRow("%s at %g", name, factor) << setup << factor;
    }

    // Through what is kept, a palette's pixels are those drawn from scratch: whole, and after a
    // shape moved and only a part around it was painted again.
    void keptPixelsAreTheDrawnOnes() {
        QFETCH(Setup, setup);
        QFETCH(double, factor);
        const bool card = QByteArray(QTest::currentDataTag()).startsWith("code card");
        QString code;
        for (int i = 0; i < 12; ++i)
            code += QStringLiteral("let value%1 = f(%1); // Ågjy\n").arg(i);
        // Twins: one paints through what it keeps, the other draws everything each time.
        Palette kept(true, card ? static_cast<Source*>(new CodeSource(code)) : nullptr);
        Palette scratch(false, card ? static_cast<Source*>(new CodeSource(code)) : nullptr);
        QList<ShapePtr> shapes;
        for (Palette* palette : {&kept, &scratch}) {
            setup(palette->ctx);
            if (card) {
                CanvasRenderer::previewShown(palette->ctx->device());
                const QFuture<void> task = CodeView::of(palette->ctx->device())->highlighting();
                QVERIFY(QTest::qWaitFor([&] { return task.isFinished(); }, 60000));
            }
            shapes << addRect(palette->ctx, QRectF(30.2, 20.7, 70, 40));
        }
        QCoreApplication::processEvents();

        QImage drawn = kept.render(factor);
        QCOMPARE(kept.view->keptLayerMakes(), 1);
        QImage expected = scratch.render(factor);
        QVERIFY2(drawn == expected, qPrintable(difference(drawn, expected)));

        // Only a part around the moved shape painted again, over the last drawing.
        for (const ShapePtr& shape : std::as_const(shapes))
            shape->setRect(QRectF(41.6, 27.1, 70, 40));
        const QRect part = kept.view->canvasToView()
                               .mapRect(QRectF(30.2, 20.7, 82, 47))
                               .adjusted(-12, -12, 12, 12)
                               .toAlignedRect();
        drawn = kept.render(factor, part, drawn);
        kept.render(factor); // the part was painted through what is kept, which is still there
        QCOMPARE(kept.view->keptLayerMakes(), 1);
        expected = scratch.render(factor);
        QVERIFY2(drawn == expected, qPrintable(difference(drawn, expected)));
    }

    // A part painted again at a corner of the palette keeps the annotations within its rounded
    // outline, as everything drawn does; away from the corners the outline is a rectangle.
    void aPartAtACornerKeepsToTheOutline_data() {
        QTest::addColumn<double>("factor");
        for (const double factor : {1.0, 1.3})
            QTest::addRow("at %g", factor) << factor;
    }

    void aPartAtACornerKeepsToTheOutline() {
        QFETCH(double, factor);
        Palette kept(true), scratch(false);
        QList<ShapePtr> shapes;
        for (Palette* palette : {&kept, &scratch}) {
            // Zoomed in until the picture fills the view to its corners.
            palette->ctx->canvasManager()->setCanvasScale(4);
            QCoreApplication::processEvents();
            const QTransform toCanvas = palette->view->canvasToView().inverted();
            shapes << addRect(palette->ctx, toCanvas.mapRect(QRectF(1, 1, 40, 30)));
        }
        QCoreApplication::processEvents();
        QImage drawn = kept.render(factor);
        for (Palette* palette : {&kept, &scratch})
            shapes.takeFirst()->setRect(
                palette->view->canvasToView().inverted().mapRect(QRectF(-1, 0, 42, 30)));
        drawn = kept.render(factor, QRect(0, 0, 60, 50), drawn);
        const QImage expected = scratch.render(factor);
        QVERIFY2(drawn == expected, qPrintable(difference(drawn, expected)));
    }

    void keptBitmapIsMadeAgainOnlyWhenItsContentChanges_data() {
        QTest::addColumn<Setup>("change");
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("madeAgain");
        const auto rect = [](ImagePaletteContext* ctx) {
            return ctx->shapeManager()->shapeSet().begin().value();
        };
        QTest::newRow("nothing") << Setup([](ImagePaletteContext*) {}) << 1.0 << false;
        QTest::newRow("a shape drawn")
            << Setup([](ImagePaletteContext* ctx) { addRect(ctx, QRectF(5, 5, 30, 30)); }) << 1.0
            << false;
        QTest::newRow("a shape moved") << Setup([rect](ImagePaletteContext* ctx) {
            rect(ctx)->setRect({50, 60, 40, 20});
        }) << 1.0 << false;
        QTest::newRow("a shape selected") << Setup([rect](ImagePaletteContext* ctx) {
            ctx->shapeManager()->setSelectedShape(rect(ctx));
        }) << 1.0 << false;
        QTest::newRow("background") << Setup([](ImagePaletteContext* ctx) {
            BackgroundManager* backgrounds = ctx->canvasManager()->backgroundManager();
            backgrounds->setBackgroundView(backgrounds->background(QStringLiteral("3")));
        }) << 1.0 << true;
        QTest::newRow("padding") << Setup([](ImagePaletteContext* ctx) {
            ctx->canvasManager()->setPadding(44);
        }) << 1.0 << true;
        QTest::newRow("shadow") << Setup([](ImagePaletteContext* ctx) {
            ctx->device()->setShadowRadius(3);
        }) << 1.0 << true;
        QTest::newRow("corner radius")
            << Setup([](ImagePaletteContext* ctx) { ctx->device()->setAllCornerRadii(4); }) << 1.0
            << true;
        QTest::newRow("zoom") << Setup([](ImagePaletteContext* ctx) {
            ctx->canvasManager()->setCanvasScale(0.8);
        }) << 1.0 << true;
        QTest::newRow("pan") << Setup([](ImagePaletteContext* ctx) {
            ctx->canvasManager()->setXform(QTransform::fromTranslate(7, 3));
        }) << 1.0 << true;
        QTest::newRow("a blur area drawn") << Setup([](ImagePaletteContext* ctx) {
            ctx->addShape(std::make_shared<DrawableBlur>(ctx->undoManager(), QRectF(10, 10, 40, 30),
                                                         nullptr));
        }) << 1.0 << true;
        QTest::newRow("factor") << Setup([](ImagePaletteContext*) {}) << 2.0 << true;
    }

    void keptBitmapIsMadeAgainOnlyWhenItsContentChanges() {
        QFETCH(Setup, change);
        QFETCH(double, factor);
        QFETCH(bool, madeAgain);
        Palette kept(true), scratch(false);
        for (Palette* palette : {&kept, &scratch}) {
            palette->ctx->canvasManager()->setPadding(20);
            palette->ctx->device()->setShadowRadius(12);
            palette->ctx->device()->setAllCornerRadii(12);
            addRect(palette->ctx, QRectF(20, 20, 60, 40));
        }
        QCoreApplication::processEvents();
        kept.render(1);
        const int made = kept.view->keptLayerMakes();
        for (Palette* palette : {&kept, &scratch})
            change(palette->ctx);
        QCoreApplication::processEvents();
        const QImage drawn = kept.render(factor);
        QCOMPARE(kept.view->keptLayerMakes() - made, madeAgain ? 1 : 0);
        const QImage expected = scratch.render(factor);
        QVERIFY2(drawn == expected, qPrintable(difference(drawn, expected)));
    }

    // The frames of an easing zoom or pan are drawn from two bitmaps: the frame it starts from
    // and one made for where it ends, each with the annotations over it, and nothing is drawn
    // anew; each frame looks like drawing it from scratch, and at rest the palette is exactly
    // that.
    void anEasingIsDrawnFromTheBitmapsOfItsStartAndEnd_data() {
        QTest::addColumn<double>("zoomedFirst");
        QTest::addColumn<Setup>("ease");
        QTest::newRow("zoom in") << 1.0 << Setup([](ImagePaletteContext* ctx) {
            CanvasManager* canvas = ctx->canvasManager();
            canvas->zoom(canvas->canvasScale() * 1.25, 1.25);
        });
        QTest::newRow("zoom out") << 1.0 << Setup([](ImagePaletteContext* ctx) {
            CanvasManager* canvas = ctx->canvasManager();
            canvas->zoom(canvas->canvasScale() * 0.8, 0.8);
        });
        QTest::newRow("scroll") << 3.0 << Setup([](ImagePaletteContext*) {});
    }

    void anEasingIsDrawnFromTheBitmapsOfItsStartAndEnd() {
        QFETCH(double, zoomedFirst);
        QFETCH(Setup, ease);
        const bool scroll = zoomedFirst != 1.0;
        constexpr double factor = 1.3;
        Palette kept(true), scratch(false);
        for (Palette* palette : {&kept, &scratch}) {
            palette->ctx->canvasManager()->setPadding(20);
            palette->ctx->device()->setShadowRadius(12);
            addRect(palette->ctx, QRectF(20, 20, 60, 40));
            CanvasManager* canvas = palette->ctx->canvasManager();
            canvas->setCanvasScale(canvas->canvasScale() * zoomedFirst);
            palette->view->setHovering(true);
        }
        QCoreApplication::processEvents();
        // Selected, so its frame is drawn over it too.
        for (Palette* palette : {&kept, &scratch})
            palette->ctx->selectShape(
                palette->ctx->shapeManager()->shapeSet().values().constFirst());
        kept.render(factor);
        const int made = kept.view->keptLayerMakes(), eased = kept.view->easedLayerMakes(),
                  anew = kept.view->drawnAnew();
        // The twin drawn from scratch where a frame has the canvas.
        const auto alignScratch = [&] {
            CanvasManager* canvas = scratch.ctx->canvasManager();
            canvas->setCanvasScale(kept.view->displayedScale());
            const QTransform want = kept.view->canvasToView(), has = scratch.view->canvasToView();
            const QTransform x = canvas->xform();
            canvas->setXform(QTransform::fromTranslate(x.dx() + want.dx() - has.dx(),
                                                       x.dy() + want.dy() - has.dy()));
            QCoreApplication::processEvents();
        };
        int frames = 0;
        {
            setSpringAnimationsEnabled(true);
            const auto plainAgain = qScopeGuard([] { setSpringAnimationsEnabled(false); });
            ease(kept.ctx);
            if (scroll) kept.view->handleScroll(QPointF(0, -60), false); // a wheel notch or two
            QElapsedTimer clock;
            clock.start();
            for (;;) {
                const bool easing = kept.view->easing();
                const QImage frame = kept.render(factor);
                if (!easing || clock.elapsed() > 5000) break;
                alignScratch();
                const QImage expected = scratch.render(factor);
                const double off = blockDifference(frame, expected);
                QVERIFY2(off < 10, qPrintable(QStringLiteral("frame %1 at %2: %3 levels off")
                                                 .arg(frames)
                                                 .arg(kept.view->displayedScale())
                                                 .arg(off)));
                // Nor a hole where a bitmap's see-through corner landed, nor paint beyond the
                // palette's outline.
                const QRect holes = seeThroughDifference(frame, expected) |
                                    seeThroughDifference(expected, frame);
                QVERIFY2(holes.isEmpty(),
                         qPrintable(QStringLiteral("frame %1: see-through within (%2, %3) %4 x %5")
                                        .arg(frames)
                                        .arg(holes.x())
                                        .arg(holes.y())
                                        .arg(holes.width())
                                        .arg(holes.height())));
                ++frames;
                QTest::qWait(10);
            }
        }
        QVERIFY(frames >= 2); // it eased
        QCOMPARE(kept.view->drawnAnew() - anew, 0);
        QCOMPARE(kept.view->keptLayerMakes() - made, 1);
        // The annotations: drawn once where the easing starts and once where it ends, not at
        // every frame.
        QCOMPARE(kept.view->easedLayerMakes() - eased, 2);
        alignScratch();
        const QImage drawn = kept.render(factor);
        const QImage expected = scratch.render(factor);
        QVERIFY2(drawn == expected, qPrintable(difference(drawn, expected)));
    }

    // A zoom that has arrived stays: the swings of its spring's overshoot past the moment its
    // canvas came within half a pixel of the end show nothing, and would cost a frame each.
    void aZoomThatArrivedStays() {
        Palette palette(true);
        palette.ctx->canvasManager()->setPadding(20);
        palette.render(1.3);
        setSpringAnimationsEnabled(true);
        const auto plainAgain = qScopeGuard([] { setSpringAnimationsEnabled(false); });
        CanvasManager* canvas = palette.ctx->canvasManager();
        canvas->zoom(canvas->canvasScale() * 2, 2); // far enough for the overshoot to show
        auto* spring = palette.view->findChild<QVariantAnimation*>(QStringLiteral("spring:zoom"));
        QVERIFY(spring);
        spring->pause();
        // Stepped through by the millisecond, as no frame clock would.
        bool arrived = false;
        for (int t = 0; t <= spring->duration(); ++t) {
            spring->setCurrentTime(t);
            arrived = arrived || !palette.view->easing();
            QVERIFY2(!arrived || !palette.view->easing(),
                     qPrintable(QStringLiteral("easing again at %1 ms").arg(t)));
        }
        QVERIFY(arrived);
        QCOMPARE(palette.view->displayedScale(), canvas->canvasScale());
    }

    // Every frame of a zoom, its overshoot's too, lands where one of its two bitmaps reaches:
    // the end bitmap scaled by a hair short of the view's edge is stretched to it, not left
    // with a sliver that would draw the whole canvas anew. Stepped by the millisecond, as no
    // frame clock would, past the column beside the view that the outline reaches around.
    void noFrameOfAZoomIsDrawnAnew_data() {
        QTest::addColumn<double>("by");
        QTest::addColumn<double>("factor");
        for (const double factor : {1.0, 1.3}) {
            QTest::addRow("in at %g", factor) << 1.25 << factor;
            QTest::addRow("out at %g", factor) << 0.8 << factor;
        }
    }

    void noFrameOfAZoomIsDrawnAnew() {
        QFETCH(double, by);
        QFETCH(double, factor);
        // A long code card: its far corners are far from its centre, and its spring swings on
        // past the view's last pixel for a while before they come within half a pixel of the
        // end.
        QString code;
        for (int i = 0; i < 300; ++i)
            code += QStringLiteral("let value%1 = f(%1);\n").arg(i);
        Palette palette(true, new CodeSource(code));
        palette.view->setHovering(true);
        CanvasManager* canvas = palette.ctx->canvasManager();
        palette.render(factor);
        const int anew = palette.view->drawnAnew();
        setSpringAnimationsEnabled(true);
        const auto plainAgain = qScopeGuard([] { setSpringAnimationsEnabled(false); });
        canvas->zoom(canvas->canvasScale() * by, by);
        auto* spring = palette.view->findChild<QVariantAnimation*>(QStringLiteral("spring:zoom"));
        QVERIFY(spring);
        spring->pause();
        int frames = 0;
        // At a 60 Hz frame clock's pace: a frame may land past the end by more than half a
        // pixel, on the overshoot.
        for (int t = 0; t <= spring->duration() && palette.view->easing(); t += 16, ++frames) {
            spring->setCurrentTime(t);
            palette.render(factor);
            QVERIFY2(palette.view->drawnAnew() == anew,
                     qPrintable(QStringLiteral("drawn anew at %1 ms, scale %2 for %3")
                                    .arg(t)
                                    .arg(palette.view->displayedScale())
                                    .arg(canvas->canvasScale())));
        }
        QVERIFY(frames > 10);
    }

    // The close button's shadow is kept with it: drawn once for its look, not at each paint
    // beneath it (every frame of a zoom), and as Qt's own effect draws it.
    void theCloseButtonsShadowIsKept_data() {
        QTest::addColumn<double>("factor");
        for (const double factor : {1.0, 1.3, 2.0})
            QTest::addRow("at %g", factor) << factor;
    }

    void theCloseButtonsShadowIsKept() {
        QFETCH(double, factor);
        Palette palette(true);
        palette.view->setHovering(true);
        QCoreApplication::processEvents();
        auto* close = palette.root->findChild<QAbstractButton*>(QStringLiteral("closeButton"));
        QVERIFY(close && close->isVisibleTo(palette.window));
        auto* kept = dynamic_cast<KeptDropShadow*>(close->graphicsEffect());
        QVERIFY(kept);
        const QRect around = QRect(close->mapTo(palette.window, QPoint()), close->size())
                                 .adjusted(-6, -6, 6, 6);
        const auto drawn = [&] {
            const QImage all = palette.render(factor);
            return all.copy(QRectF(QRectF(around).topLeft() * factor, QSizeF(around.size()) * factor)
                                .toAlignedRect());
        };
        const QImage up = drawn();
        const int made = kept->makes();
        QVERIFY(made >= 1);
        QCOMPARE(drawn(), up);
        QCOMPARE(kept->makes(), made);

        close->setDown(true);
        const QImage down = drawn();
        QCOMPARE(kept->makes(), made + 1);
        QVERIFY(down != up);

        // Qt's own effect, drawn at every paint.
        auto* plain = new QGraphicsDropShadowEffect;
        plain->setBlurRadius(kept->blurRadius());
        plain->setOffset(kept->offset());
        plain->setColor(kept->color());
        close->setGraphicsEffect(plain);
        const QImage expected = drawn();
        int off = 0;
        for (int y = 0; y < down.height(); ++y)
            for (int x = 0; x < down.width(); ++x) {
                const QRgb a = down.pixel(x, y), b = expected.pixel(x, y);
                off = std::max({off, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        QVERIFY2(off <= 2, qPrintable(QStringLiteral("%1 levels off").arg(off)));
    }

    // A change of the annotations asks for where it happened to be painted, not the canvas,
    // and what reaches the screen is then what drawing everything gives.
    void aShapeChangeRepaintsOnlyWhereItHappened_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QList<QRectF>>("places");
        const QRectF at(40, 30, 60, 40), to(90, 70, 60, 40), other(150, 20, 50, 30);
        QTest::newRow("moved") << Change([=](ImagePaletteContext*, const ShapePtr& shape) {
            shape->setRect(to);
        }) << QList<QRectF>{at, to};
        QTest::newRow("added") << Change([=](ImagePaletteContext* ctx, const ShapePtr&) {
            addRect(ctx, other);
        }) << QList<QRectF>{other};
        QTest::newRow("removed") << Change([](ImagePaletteContext* ctx, const ShapePtr& shape) {
            ctx->removeShape(shape);
        }) << QList<QRectF>{at};
        QTest::newRow("selected") << Change([](ImagePaletteContext* ctx, const ShapePtr& shape) {
            ctx->selectShape(shape);
        }) << QList<QRectF>{at};
        QTest::newRow("added and selected")
            << Change([=](ImagePaletteContext* ctx, const ShapePtr&) {
                   ctx->selectShape(addRect(ctx, other));
               })
            << QList<QRectF>{other};
    }

    void aShapeChangeRepaintsOnlyWhereItHappened() {
        QFETCH(Change, change);
        QFETCH(QList<QRectF>, places);
        Palette palette(true);
        palette.ctx->canvasManager()->setPadding(20);
        const ShapePtr shape = addRect(palette.ctx, QRectF(40, 30, 60, 40));
        palette.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(palette.window));
        QCoreApplication::processEvents();

        struct PaintRecorder : QObject {
            QRegion painted;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint)
                    painted += static_cast<QPaintEvent*>(event)->region();
                return false;
            }
        } recorder;
        palette.view->installEventFilter(&recorder);
        change(palette.ctx, shape);
        QTRY_VERIFY(!recorder.painted.isEmpty());
        QCoreApplication::processEvents();

        const QTransform toView = palette.view->canvasToView();
        for (const QRectF& place : places) {
            const QRect inView = toView.mapRect(place).toAlignedRect();
            QVERIFY2((QRegion(inView) - recorder.painted).isEmpty(),
                     qPrintable(QStringLiteral("(%1, %2) %3 x %4 not repainted")
                                    .arg(inView.x())
                                    .arg(inView.y())
                                    .arg(inView.width())
                                    .arg(inView.height())));
        }
        // Within the canvas: the controls over it (toolbar, zoom picker) paint as they show.
        const QRect canvas = palette.view->canvasRectInView().toAlignedRect();
        qint64 repainted = 0;
        for (const QRect& r : recorder.painted& canvas)
            repainted += qint64(r.width()) * r.height();
        QVERIFY2(repainted * 2 < qint64(canvas.width()) * canvas.height(),
                 qPrintable(QStringLiteral("%1 of the canvas's %2 pixels repainted")
                                .arg(repainted)
                                .arg(qint64(canvas.width()) * canvas.height())));
        // The canvas's pixels on screen, as painted part by part, against painting all of it now.
        const double factor = palette.window->devicePixelRatioF();
        const QRect onScreen(
            QPointF(palette.view->mapTo(palette.window, canvas.topLeft()) * factor).toPoint(),
            (QSizeF(canvas.size()) * factor).toSize());
        const auto pixels = [&](const QPixmap& from) {
            return from.toImage().copy(onScreen).convertToFormat(
                QImage::Format_ARGB32_Premultiplied);
        };
        const QImage shown = pixels(palette.window->screen()->grabWindow(palette.window->winId()));
        const QImage whole = pixels(palette.window->grab());
        QVERIFY2(shown == whole, qPrintable(difference(shown, whole)));
    }
};

QTEST_MAIN(TestKeptLayer)
#include "tst_palette_kept.moc"
