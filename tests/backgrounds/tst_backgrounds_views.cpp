/*
 * Checks how the selected background is drawn and how the background picker behaves. Drawing tests
 * paint into a transparent image, either through renderSelected or by calling a paint function
 * directly. They then sample pixels against expected colours, alpha values or a reference image
 * built independently, with a tolerance through near. Picker tests build a Palette fixture and
 * open Backgrounds on its context. They check tile order, layout, hover scale, and the undo steps
 * that clicks leave in the context's UndoManager. Pattern geometry and the blob path are checked
 * as plain numbers.
 */
#include "../common/LayoutFixture.h"

#include "../common/Pixels.h"
#include "backgrounds/BackgroundImages.h"
#include "backgrounds/BackgroundPicker.h"
#include "backgrounds/BackgroundView.h"
#include "backgrounds/NoDeviceView.h"
#include "backgrounds/PatternBackground.h"
#include "canvas/InspectorSlots.h"
#include "canvas/PropertiesInspector.h"
#include "platform/GaussianBlur.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QtTest>

using namespace bgpresets;

namespace {
// Paints the context's selected background into the given canvas rectangle of a fully transparent
// image. Any pixel left transparent was not drawn, which is what the outside-the-canvas checks
// rely on.
QImage renderSelected(ImagePaletteContext& ctx, const QSize& size, const QRectF& canvas) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintSelectedBackground(p, canvas, &ctx);
    return image;
}

// Turns picker tiles into comparable text. A swatch gives its id, a custom tile gives "custom "
// plus its background's id, and any other tile gives "none".
QStringList tileIds(const QList<BackgroundTile*>& tiles) {
    QStringList ids;
    for (BackgroundTile* tile : tiles) {
        if (auto* swatch = qobject_cast<BackgroundButton*>(tile))
            ids << swatch->backgroundId();
        else if (auto* custom = qobject_cast<CustomBackgroundButton*>(tile))
            ids << "custom " + custom->background()->id();
        else
            ids << "none";
    }
    return ids;
}
} // namespace

class TestBackgrounds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Springs are off for every test; hoverGrowsTilesButNotTheEmptyOne reads a tile's scale right
    // after setHovered and expects the final value.
    void initTestCase() { setSpringAnimationsEnabled(false); }

    // The rows follow two rules: blob x offset = 50 + padding, and circle x offset = 125 *
    // (padding / 220 + 1). For example, padding 100 gives 150 and about 181.8; padding 220 gives
    // 270 and 250. The y offsets stay 0 and 6.
    void patternFollowsCanvas_data() {
        QTest::addColumn<double>("padding");
        QTest::addColumn<QPointF>("blobOffset");
        QTest::addColumn<QPointF>("circleOffset");
        QTest::newRow("no padding") << 0.0 << QPointF(50, 0) << QPointF(125, 6);
        QTest::newRow("padding 100")
            << 100.0 << QPointF(150, 0) << QPointF(125.0 * (100.0 / 220 + 1), 6);
        // Padding 50 doubles the blob's shift, padding 220 the circle's.
        QTest::newRow("padding 50")
            << 50.0 << QPointF(100, 0) << QPointF(125.0 * (50.0 / 220 + 1), 6);
        QTest::newRow("padding 220")
            << 220.0 << QPointF(50 * (220.0 / 50 + 1), 0) << QPointF(250, 6);
    }
    void patternFollowsCanvas() {
        QFETCH(double, padding);
        QFETCH(QPointF, blobOffset);
        QFETCH(QPointF, circleOffset);
        // The 1000 x 600 canvas is fixed, so only the offsets may change with padding; the blur
        // radii are expected to stay the same in every row.
        const PatternGeometry g = PatternGeometry::of(1000, 600, padding);
        QCOMPARE(g.blobBlurRadius, 50.0);
        QCOMPARE(g.circleBlurRadius, 80.0);
        QCOMPARE(g.blobOffset, blobOffset);
        // The circle's x comes from a division by 220, so it is compared fuzzily rather than
        // exactly.
        QVERIFY(qFuzzyCompare(g.circleOffset.x(), circleOffset.x()));
        QCOMPARE(g.circleOffset.y(), circleOffset.y());
        // Two equal shares side by side; the circle is the largest one in its share.
        QCOMPARE(g.blobFrame, QRectF(0, 0, 496, 600));
        // The two shares are 496 wide with an 8-pixel gap (496 + 8 + 496 = 1000). The circle's
        // share starts at x 504, so its centre is 248 further in and at half the height, 300.
        QCOMPARE(g.circleFrame.size(), QSizeF(496, 496));
        QCOMPARE(g.circleFrame.center(), QPointF(504 + 248, 300));
    }

    void blobPathReachesBeyondItsFrame() {
        const QPainterPath path = bakgroundView1ShapePath(QSizeF(100, 200));
        // The path's first point is fixed in absolute x but proportional to the height in y.
        QCOMPARE(path.elementAt(0).x, 48.785);
        QCOMPARE(path.elementAt(0).y, 0.33056 * 200);
        const QRectF bounds = path.boundingRect();
        // The shape spills past its frame on the left and below, down to between 1.2 and 1.35
        // times the height.
        QVERIFY(bounds.left() < 0);
        QVERIFY(bounds.bottom() > 200 * 1.2 && bounds.bottom() < 200 * 1.35);
        // Only the size counts.
        QCOMPARE(bakgroundView1ShapePath(QSizeF(100, 200)), path);
    }

    // The drawn pattern fills its canvas with white and the two colours, and draws nothing
    // outside it, however far the blurred shapes are pushed.
    void patternStaysInsideCanvas() {
        Palette palette;
        // Background 22 with padding 220, the largest padding in patternFollowsCanvas, pushes the
        // blurred shapes as far as that data goes.
        palette.ctx.selectBackground(palette.backgrounds()->background("22"));
        palette.ctx.canvasManager()->setPadding(220);
        const QRectF canvas(20, 10, 300, 180);
        const QImage image = renderSelected(palette.ctx, QSize(340, 200), canvas);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The canvas shrunk and grown by one pixel leaves a one-pixel ring along its edge
                // that is checked neither way, so antialiased edge pixels cannot fail the test.
                const bool inside =
                    canvas.adjusted(1, 1, -1, -1).contains(QPointF(x + 0.5, y + 0.5));
                const bool outside =
                    !canvas.adjusted(-1, -1, 1, 1).contains(QPointF(x + 0.5, y + 0.5));
                if (inside) QCOMPARE(qAlpha(image.pixel(x, y)), 255);
                if (outside) QCOMPARE(image.pixel(x, y), QColor(Qt::transparent).rgba());
            }
        // White shows through somewhere, and so do the shapes' colours.
        bool white = false;
        bool coloured = false;
        // Samples every fourth pixel, staying two pixels inside the canvas.
        for (int y = 12; y < 188; y += 4)
            for (int x = 22; x < 318; x += 4) {
                const QRgb px = image.pixel(x, y);
                // White means within 6 of pure white; coloured means more than 60 away from it. A
                // pixel between the two counts as neither.
                white = white || near(px, qRgb(255, 255, 255), 6);
                coloured = coloured || !near(px, qRgb(255, 255, 255), 60);
            }
        QVERIFY(white);
        QVERIFY(coloured);
    }

    void gradientAndColourBackgrounds_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("visible");
        // Id "0" is the empty background: its centre pixel must not be opaque. The other rows must
        // cover it fully.
        QTest::newRow("empty") << "0" << false;
        QTest::newRow("red") << "104" << true;
        QTest::newRow("rainbow") << "13" << true;
    }
    void gradientAndColourBackgrounds() {
        QFETCH(QString, id);
        QFETCH(bool, visible);
        Palette palette;
        palette.ctx.selectBackground(palette.backgrounds()->background(id));
        const QImage image = renderSelected(palette.ctx, QSize(100, 100), QRectF(0, 0, 100, 100));
        QCOMPARE(qAlpha(image.pixel(50, 50)) == 255, visible);
        if (id == "13") {
            // Evenly spaced stops along the diagonal: first and last colour at the corners.
            QVERIFY(near(image.pixel(0, 0), qRgb(0xff, 0, 0), 30));
            QVERIFY(near(image.pixel(99, 99), qRgb(0xbe, 0x0a, 0xff), 30));
        }
    }

    // A picture is stretched to the canvas, whatever its proportions, never cropped.
    void pictureIsStretched_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("bg23") << "23";
        QTest::newRow("bg24") << "24";
    }
    void pictureIsStretched() {
        QFETCH(QString, id);
        const QImage picture = BackgroundImages::image("bg" + id);
        QVERIFY(!picture.isNull());
        Palette palette;
        palette.ctx.selectBackground(palette.backgrounds()->background(id));
        // A 100 x 300 canvas forces proportions unlike the picture's, so a cropped or aspect-kept
        // drawing would differ from the stretched reference.
        const QImage tall = renderSelected(palette.ctx, QSize(100, 300), QRectF(0, 0, 100, 300));
        const QImage expected =
            picture.scaled(100, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The corner samples sit two pixels in from the edges and the centre sample is at the
        // middle, all compared within 24.
        for (const QPoint p :
             {QPoint(2, 2), QPoint(97, 2), QPoint(2, 297), QPoint(97, 297), QPoint(50, 150)})
            QVERIFY2(near(tall.pixel(p), expected.pixel(p), 24),
                     qPrintable(QString("at %1,%2").arg(p.x()).arg(p.y())));
    }

    // The picker's pattern tile shows both shapes of the pattern, each in its own half, on
    // white: the teal blob rising from the bottom on the left, the orange circle on the right.
    void patternTileShowsBothShapes() {
        constexpr double side = PatternGeometry::tileSide;
        // Rendered at four times the tile side so that sampling with at() uses tile coordinates
        // while the shapes are drawn large enough to sample reliably.
        constexpr int scale = 4;
        QImage image(int(side * scale), int(side * scale), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintPatternTile(p, QRectF(QPointF(0, 0), image.size()));
        p.end();
        auto at = [&](double x, double y) { return image.pixel(int(x * scale), int(y * scale)); };
        QVERIFY(near(at(1, 1), qRgb(255, 255, 255), 6));
        QVERIFY(near(at(side - 1, side - 1), qRgb(255, 255, 255), 6));
        const QRgb blob = at(6, side - 4);
        QVERIFY2(qGreen(blob) > 150 && qRed(blob) < 120, qPrintable(QColor(blob).name()));
        // 14.75 across and half-way down lies in the right half, where the circle is expected.
        const QRgb circle = at(14.75, side / 2);
        QVERIFY2(qRed(circle) > 230 && qBlue(circle) < 150, qPrintable(QColor(circle).name()));
    }

    void unknownPictureDrawsNothing() {
        // No image exists under "bg25", and painting it must leave even the centre pixel
        // transparent.
        QVERIFY(BackgroundImages::image("bg25").isNull());
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        BackgroundImages::paintStretched(p, QRectF(0, 0, 10, 10), "bg25");
        p.end();
        QCOMPARE(image.pixel(5, 5), QColor(Qt::transparent).rgba());
    }

    void pickerRows() {
        Palette palette;
        Backgrounds picker(&palette.ctx);
        // The picker has a single tab.
        QCOMPARE(picker.count(), 1);
        QCOMPARE(picker.tabText(0), QString("Color"));
        const QList<QStringList> expected{
            {"none", "custom 22", "custom 23", "custom 24", "19", "21"},
            {"13", "14", "15", "16", "17", "18"},
            {"1", "2", "3", "4", "5", "6"},
            {"7", "8", "9", "10", "11", "12"},
            {"101", "102", "103", "112", "104", "105"},
            {"106", "107", "108", "109", "110", "111"},
        };
        // Six rows of six tiles. The first row holds the empty tile, three custom tiles and two
        // swatches.
        QCOMPARE(picker.rows().size(), expected.size());
        for (int r = 0; r < expected.size(); ++r)
            QCOMPARE(tileIds(picker.rows()[r]), expected[r]);
        // The scroll area is 125 pixels high, and neither scroll bar is ever shown.
        QCOMPARE(picker.scrollArea()->height(), 125);
        QCOMPARE(picker.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(picker.scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void pickerClicksSelectWithUndo() {
        Palette palette;
        Backgrounds picker(&palette.ctx);
        picker.show();
        const QList<QList<BackgroundTile*>> rows = picker.rows();
        UndoManager* undo = palette.ctx.undoManager();
        // Each click is its own user event, and so its own undo step.
        auto click = [&](BackgroundTile* tile) {
            QTest::mouseClick(tile, Qt::LeftButton);
            undo->closeGroup();
        };
        // rows[4][3] is "112" in the order checked by pickerRows.
        click(rows[4][3]);
        QCOMPARE(palette.backgroundId(), QString("112"));
        click(rows[0][2]); // the picture "bg23"
        QVERIFY(qobject_cast<BgView23*>(palette.backgrounds()->backgroundView()));
        click(rows[0][0]); // no background
        QCOMPARE(palette.backgroundId(), QString("0"));
        // Selecting nothing while nothing shows is still a step.
        click(rows[0][0]);
        // Four clicks, including the repeated click on the empty tile, give four undo steps. The
        // first undo only takes back that repeated click, so the id is still "0".
        QCOMPARE(undo->undoCount(), 4);
        undo->undo();
        QCOMPARE(palette.backgroundId(), QString("0"));
        undo->undo();
        QVERIFY(qobject_cast<BgView23*>(palette.backgrounds()->backgroundView()));
        undo->undo();
        QCOMPARE(palette.backgroundId(), QString("112"));
    }

    void swatchWithActionDoesNotSelect() {
        Palette palette;
        int clicks = 0;
        // A swatch built with an action runs that action on select instead of selecting its
        // background, so neither the id nor the undo history changes.
        BackgroundButton swatch(&palette.ctx, "5", [&] { ++clicks; });
        swatch.select();
        QCOMPARE(clicks, 1);
        QCOMPARE(palette.backgroundId(), QString("0"));
        QCOMPARE(palette.ctx.undoManager()->undoCount(), 0);
        // An id without an object selects the empty background.
        BackgroundButton unknown(&palette.ctx, "20x");
        // Background 5 is selected first, so falling back to "0" is a visible change.
        palette.ctx.selectBackground(palette.backgrounds()->background("5"));
        unknown.select();
        QCOMPARE(palette.backgroundId(), QString("0"));
    }

    // In the inspector's header the swatch area fills the picker's frame, and every tile of
    // the first row lies wholly inside it, with room for its rim.
    void swatchGridFillsItsFrame() {
        Palette palette;
        // The inspector builds the picker through the "Backgrounds" factory slot. The factory is
        // registered here so that the inspector contains a real Backgrounds widget.
        InspectorSlots::registerFactory(QStringLiteral("Backgrounds"),
                                        [](ImagePaletteContext* ctx, QWidget* parent) {
                                            return static_cast<QWidget*>(new Backgrounds(ctx, parent));
                                        });
        // The scope guard unregisters the factory even when a QVERIFY returns early, so other
        // tests do not inherit it.
        const auto unregister = qScopeGuard(
            [] { InspectorSlots::unregisterFactory(QStringLiteral("Backgrounds")); });
        PropertiesInspector inspector(&palette.ctx);
        inspector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inspector));
        auto* picker = inspector.findChild<Backgrounds*>();
        QVERIFY(picker);
        QScrollArea* area = picker->scrollArea();
        QCOMPARE(area->height(), 125);
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        const QWidget* page = picker->findChild<QStackedWidget*>();
        // The distance from the scroll area's bottom to the stacked page's bottom, in picker
        // coordinates. It may be 0 or 1 pixel, so the area reaches the frame's bottom.
        const int band = page->mapTo(picker, QPoint(0, page->height())).y() -
                         area->mapTo(picker, QPoint(0, area->height())).y();
        QVERIFY2(band >= 0 && band <= 1, qPrintable(QString::number(band))); // none below
        const QRect shown(area->viewport()->mapTo(picker, QPoint(0, 0)), area->viewport()->size());
        const QList<BackgroundTile*> firstRow = picker->rows().first();
        for (const BackgroundTile* tile : firstRow) {
            const QRect face(tile->mapTo(picker, QPoint(0, 0)), tile->size());
            // Shrinking the viewport by one pixel at the top and bottom requires each tile to keep
            // at least one pixel of room for its rim.
            QVERIFY2(shown.adjusted(0, 1, 0, -1).contains(face),
                     qPrintable(QStringLiteral("tile at %1 in %2").arg(face.top()).arg(shown.top())));
        }
        // The tiles lie on a card of the window's colour within the tab's lighter frame: the
        // gap between the first two rows shows it from one side of the area to the other.
        const QImage pixels = picker->grab().toImage();
        // The row midway between the bottom of the first row and the top of the second, which
        // falls in the gap between them.
        const int gap =
            (firstRow.first()->mapTo(picker, QPoint(0, 0)).y() + firstRow.first()->height() +
             picker->rows()[1].first()->mapTo(picker, QPoint(0, 0)).y()) /
            2;
        // Every column of the viewport on that row must be exactly 0xefefef.
        for (int x = shown.left(); x <= shown.right(); ++x)
            QVERIFY2(pixels.pixelColor(x, gap) == QColor(0xef, 0xef, 0xef),
                     qPrintable(QStringLiteral("(%1, %2) is %3")
                                    .arg(x)
                                    .arg(gap)
                                    .arg(pixels.pixelColor(x, gap).name())));
    }

    void hoverGrowsTilesButNotTheEmptyOne() {
        Palette palette;
        Backgrounds picker(&palette.ctx);
        for (BackgroundTile* tile :
             {picker.rows()[1][0], picker.rows()[0][1], picker.rows()[0][0]}) {
            // rows[0][0] is the empty tile and must stay at scale 1 when hovered; the others grow
            // to 1.05 and all return to 1.
            const bool grows = !qobject_cast<NoBackgroundButton*>(tile);
            tile->setHovered(true);
            QCOMPARE(tile->scale(), grows ? 1.05 : 1.0);
            tile->setHovered(false);
            QCOMPARE(tile->scale(), 1.0);
        }
    }

    void frameShadowIsTheCardBlurred_data() {
        QTest::addColumn<QSizeF>("content");
        QTest::addColumn<double>("inset");
        // One value sets insetRadius; four values set the corners in the order topLeading,
        // topTrailing, btmTrailing, btmLeading.
        QTest::addColumn<QList<double>>("radii"); // the inset's, or the shot's four corners
        QTest::addColumn<double>("shadow");
        QTest::addColumn<double>("scale");
        // Moved down further than its corners are round: the top of the shadow is cut flat.
        QTest::newRow("wide card, moved past its corners")
            << QSizeF(1600, 200) << 20.0 << QList<double>{4} << 10.0 << 1.0;
        // Zero inset with four different corners, drawn at scale 1.5, checks the per-corner path
        // and scaling.
        QTest::newRow("tall shot, corners of their own")
            << QSizeF(200, 1400) << 0.0 << QList<double>{0, 24, 8, 60} << 0.5 << 1.5;
    }

    // The frame's shadow is the framed card's shape moved down, cut off where the card lies,
    // and blurred, all along its sides however long they are.
    void frameShadowIsTheCardBlurred() {
        QFETCH(QSizeF, content);
        QFETCH(double, inset);
        QFETCH(QList<double>, radii);
        QFETCH(double, shadow);
        QFETCH(double, scale);
        NoDeviceLook look;
        look.content = content;
        look.inset = inset;
        look.shadowRadius = shadow;
        if (radii.size() == 1) {
            look.insetRadius = radii[0];
        } else {
            look.topLeading = radii[0];
            look.topTrailing = radii[1];
            look.btmTrailing = radii[2];
            look.btmLeading = radii[3];
        }
        look.cardColor = Qt::transparent; // the shadow alone
        const QSizeF framed(content.width() + 2 * inset, content.height() + 2 * inset);
        // Three sigmas of the blur plus 10 pixels around the framed card, so the blurred shadow's
        // tail stays inside the image.
        const double margin = 3 * sigmaForBlurRadius(look.shadowBlurRadius()) + 10;
        // The image is in device pixels: the logical size times the scale.
        const QSize pixels = ((framed + QSizeF(2 * margin, 2 * margin)) * scale).toSize();

        QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            p.scale(scale, scale);
            // paintNoDevice is given the framed card's centre, which places the card at (margin,
            // margin) like the reference below.
            paintNoDevice(p, QPointF(margin, margin) + QPointF(framed.width(), framed.height()) / 2,
                          look);
        }

        const QRectF card(QPointF(margin, margin), framed);
        const QList<double> r =
            radii.size() == 1 ? QList<double>{radii[0], radii[0], radii[0], radii[0]} : radii;
        QPainterPath moved;
        // The card moved down by the shadow offset. Intersecting with it keeps only the part of
        // the card's shape that the moved rectangle covers.
        moved.addRect(card.translated(0, look.shadowOffset()));
        QImage truth(pixels, QImage::Format_ARGB32_Premultiplied);
        truth.fill(Qt::transparent);
        {
            QPainter p(&truth);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(scale, scale);
            // The reference is black at the shadow's opacity, in the shape cornerRoundedRect gives
            // the card, cut by the moved rectangle.
            p.fillPath(cornerRoundedRect(card, r[0], r[1], r[2], r[3]).intersected(moved),
                       QColor::fromRgbF(0, 0, 0, look.shadowOpacity()));
        }
        // The blur runs on device pixels, so the sigma is multiplied by the same scale as the
        // painting.
        truth = GaussianBlur::blur(truth, sigmaForBlurRadius(look.shadowBlurRadius()) * scale,
                                   GaussianBlur::Edges::transparent);

        int worst = 0;
        QPoint where;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const int d = std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(truth.pixel(x, y)));
                if (d > worst) {
                    worst = d;
                    where = QPoint(x, y);
                }
            }
        // A non-zero centre proves the reference is not empty, so two blank images cannot pass.
        QVERIFY(qAlpha(truth.pixel(pixels.width() / 2, pixels.height() / 2)) > 0);
        // The largest alpha difference anywhere may be at most 4 levels; its place is reported on
        // failure.
        QVERIFY2(worst <= 4, qPrintable(QStringLiteral("%1 levels off at (%2, %3)")
                                            .arg(worst)
                                            .arg(where.x())
                                            .arg(where.y())));
    }
};

QTEST_MAIN(TestBackgrounds)
#include "tst_backgrounds_views.moc"
