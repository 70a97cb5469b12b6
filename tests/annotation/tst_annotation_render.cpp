// What the annotation kinds look like on the rendered canvas. Each check renders the canvas
// with and without the annotation and looks at what changed.
#include "../common/ToolsFixture.h"

#include "../common/Pixels.h"
#include "annotation/tools/TextShape.h"
#include "document/DrawableArrow.h"
#include "document/DrawableCircle.h"
#include "document/DrawableLine.h"
#include "document/DrawableRect.h"
#include "document/DrawableText.h"
#include "document/ShapeManager.h"
#include "palette/CanvasRenderer.h"
#include "shared/NamedColors.h"

#include <QPainter>
#include <QtTest>

namespace {

// onScreen: as the canvas view draws it, with selection marks; otherwise as a file gets it.
QImage render(const ImagePaletteContext& ctx, bool onScreen = false) {
    // The image covers the whole canvas, not just the shot, so tests use canvas coordinates offset
    // by Scene::shot(). A transparent fill makes the untouched areas of two renders compare equal.
    const CanvasManager* canvas = ctx.canvasManager();
    QImage image(int(canvas->canvasWidth()), int(canvas->canvasHeight()),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CanvasRenderer::Options options;
    // This option is pinned to 1.0 so the colour checks below do not depend on its default.
    options.drawingShapeOpacity = 1.0;
    // Selection overlays are drawn only in the on-screen render; the default call gives the
    // saved-file rendering.
    options.overlays = onScreen;
    CanvasRenderer::render(painter, &ctx, options);
    return image;
}

// The shot's pixel colour (no annotation), for "unchanged" checks.
struct Scene {
    // The shot is 400×300 mid grey. Member order matters: empty is rendered from ctx during
    // construction, so ctx must be declared first.
    std::unique_ptr<ImagePaletteContext> ctx = makePalette(400, 300, QColor(128, 128, 128));
    QImage empty = render(*ctx);
    // Canvas coordinates of the shot's top-left corner.
    QPointF shot() const {
        const CanvasManager* c = ctx->canvasManager();
        // The shot is centred on the canvas. For example, a 600×500 canvas puts its top-left at
        // (100,100).
        return {(c->canvasWidth() - 400) / 2, (c->canvasHeight() - 300) / 2};
    }
    bool unchanged(const QImage& image, QPointF p) const {
        // The pixel is compared exactly with the annotation-free render, so any antialiasing,
        // shadow or halo at p counts as a change.
        return image.pixel(p.toPoint()) == empty.pixel(p.toPoint());
    }
    ShapePtr add(const BrushPtr& brush, QPointF from, QPointF to) {
        // Both drag ends are given relative to the shot and moved into canvas coordinates. The
        // brush builds the shape from the drag, and addShape puts it on the canvas.
        const ShapePtr shape = brush->onDrag(ctx.get(), nullptr, drag(shot() + from, shot() + to));
        ctx->addShape(shape);
        return shape;
    }
};

} // namespace

class TestToolRender : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rectAndEllipseStayInsideTheirRect_data() {
        // The four rows cover both shape kinds, each as an outline and as a fill.
        QTest::addColumn<bool>("ellipse");
        QTest::addColumn<bool>("filled");
        QTest::newRow("outline rect") << false << false;
        QTest::newRow("filled rect") << false << true;
        QTest::newRow("outline ellipse") << true << false;
        QTest::newRow("filled ellipse") << true << true;
    }
    void rectAndEllipseStayInsideTheirRect() {
        QFETCH(bool, ellipse);
        QFETCH(bool, filled);
        Scene s;
        s.ctx->canvasManager()->setColor(NamedColors::blue());
        const auto type = filled ? DrawableColorType::fill : DrawableColorType::stroke;
        const BrushPtr brush = ellipse ? BrushPtr(std::make_shared<CircleBrush>(type))
                                       : BrushPtr(std::make_shared<RectBrush>(type));
        // The rect spans shot coordinates 100..200 across and 100..180 down. So 101.5 is just
        // inside the top border, while 97.5 and 202.5 are 2.5 outside the top and right edges.
        s.add(brush, {100, 100}, {200, 180});
        const QImage image = render(*s.ctx);
        const QPointF o = s.shot();
        // The border's outer edge is the rect's edge; only a faint shadow may pass it.
        QVERIFY(near(image.pixel((o + QPointF(150, 101.5)).toPoint()), NamedColors::blue(), 12,
                     PixelChannels::rgb));
        QVERIFY(s.unchanged(image, o + QPointF(150, 97.5)));
        QVERIFY(s.unchanged(image, o + QPointF(202.5, 140)));
        // The centre (150,140) is painted only when the shape is filled.
        const QRgb centre = image.pixel((o + QPointF(150, 140)).toPoint());
        QVERIFY(filled ? near(centre, NamedColors::blue(), 12, PixelChannels::rgb)
                       : s.unchanged(image, o + QPointF(150, 140)));
        // The corner of the rect lies outside an ellipse.
        const bool cornerPainted = !s.unchanged(image, o + QPointF(102, 102));
        QCOMPARE(cornerPainted, !ellipse);
    }

    void selectionHaloShowsOnScreenButNeverInASavedImage() {
        Scene s;
        // The arrow runs along y 150 and the line along y 250, both across most of the 400-wide
        // shot.
        const ShapePtr arrow = s.add(std::make_shared<ArrowBrush>(), {50, 150}, {350, 150});
        const ShapePtr line = s.add(std::make_shared<LineBrush>(), {50, 250}, {350, 250});
        // These test points sit 6 below the arrow and 9 below the line, off the drawn stroke but
        // where a halo would reach.
        const QPointF besideArrow = s.shot() + QPointF(100, 156);
        const QPointF besideLine = s.shot() + QPointF(100, 259);
        const QPointF onArrow = s.shot() + QPointF(100, 150);
        for (const ShapePtr& shape : {arrow, line}) {
            s.ctx->selectShape(shape);
            QImage image = render(*s.ctx, true);
            const QPointF beside = shape == arrow ? besideArrow : besideLine;
            // With overlays on, the selected shape changes the pixel beside it.
            QVERIFY(!s.unchanged(image, beside));
            // A file never shows the selection, whether or not a save is under way.
            image = render(*s.ctx);
            QVERIFY(s.unchanged(image, beside));
            // The arrow stays drawn in red, the colour used when no setColor is made, whichever
            // shape is selected.
            QVERIFY(
                near(image.pixel(onArrow.toPoint()), NamedColors::red(), 12, PixelChannels::rgb));
        }
        // With nothing selected, even the on-screen render leaves both test points untouched.
        s.ctx->deselectShape();
        const QImage image = render(*s.ctx, true);
        QVERIFY(s.unchanged(image, besideArrow));
        QVERIFY(s.unchanged(image, besideLine));
    }

    void arrowHeadAtTheEnd() {
        Scene s;
        s.add(std::make_shared<ArrowBrush>(), {50, 150}, {350, 150});
        const QImage image = render(*s.ctx);
        const QPointF o = s.shot();
        // The head spreads below the shaft near the tip: 8 below the shaft at x 320, 30 before the
        // end at 350, is red, while the same offset at x 80 near the start is untouched.
        QVERIFY(near(image.pixel((o + QPointF(320, 158)).toPoint()), NamedColors::red(), 12,
                     PixelChannels::rgb));
        QVERIFY(s.unchanged(image, o + QPointF(80, 158)));
    }

    void labelTextOnItsBackground() {
        Scene s;
        s.ctx->canvasManager()->setColor(NamedColors::yellow());
        const ShapePtr label =
            TextBrush().onTap(s.ctx.get(), nullptr, s.shot() + QPointF(200, 100));
        s.ctx->addShape(label);
        const QImage image = render(*s.ctx);
        const QRectF box(label->rect().topLeft(),
                         QSizeF(200, TextShape::labelHeight("Edit with click", 200)));
        // Black background inside the rounded corners, yellow glyphs on it.
        QVERIFY(near(image.pixel((box.topLeft() + QPointF(4, box.height() / 2)).toPoint()),
                     NamedColors::black(), 12, PixelChannels::rgb));
        // This counts near-yellow pixels with a looser tolerance of 40, since glyph edges blend
        // into the black. More than 20 means text was drawn.
        int yellow = 0;
        for (int x = int(box.left()); x < int(box.right()); ++x)
            for (int y = int(box.top()); y < int(box.bottom()); ++y)
                if (near(image.pixel(x, y), NamedColors::yellow(), 40, PixelChannels::rgb))
                    ++yellow;
        QVERIFY(yellow > 20);
    }
};

// Generates main(), which creates the application and runs each private slot of TestToolRender.
QTEST_MAIN(TestToolRender)
#include "tst_annotation_render.moc"
