// The area mask's drag and knob logic, the crop, and the mask's confirm and cancel, offscreen.
#include "app/AppContext.h"
#include "app/MaskPanel.h"
#include "capture/AreaSelection.h"
#include "capture/SelectionContext.h"
#include "capture/SelectionMask.h"
#include "platform/ModelContainer.h"

#include <QTemporaryDir>
#include <QtTest>

// Registered so the data-driven tests below can put these enum types in QTest columns and fetch
// them.
Q_DECLARE_METATYPE(Selection::State)
Q_DECLARE_METATYPE(Selection::Mode)
Q_DECLARE_METATYPE(Knob)

namespace {
// A press at `from`, moves through `path`, a release: the mask's drag as the widget feeds it.
void drag(SelectionMaskModel& model, QPointF from, const QList<QPointF>& path) {
    // The press itself arrives as a drag of zero length from `from` to `from`; each later point
    // keeps `from` as the start.
    model.dragChanged({from, from});
    for (QPointF p : path)
        model.dragChanged({from, p});
    model.dragEnded();
}

// 40 x 30 pixels, each pixel's red and green channels its own coordinates.
QImage coordinateImage() {
    // Pixel (x, y) is qRgb(x, y, 0), so any pixel of a crop tells where in the source it came
    // from: a crop starting at (6, 4) reads qRgb(6, 4, 0) at its own (0, 0).
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, 0));
    return image;
}
} // namespace

class TestCaptureSelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void maskDrag_data();
    void maskDrag();
    void handles_data();
    void handles();
    void handleClickChangesNothing();
    void cropRect_data();
    void cropRect();
    void cropToArea();
    void confirmAndCancel();
    void failedPreparationShowsNoMask();
};

void TestCaptureSelection::maskDrag_data() {
    QTest::addColumn<Selection::State>("state");
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QList<QPointF>>("path");
    QTest::addColumn<QRectF>("expectedArea");
    QTest::addColumn<Selection::State>("expectedState");
    QTest::addColumn<Selection::Mode>("expectedMode");

    using S = Selection::State;
    using M = Selection::Mode;
    // An empty rectangle stands for no area; `finished` is the area the first drags produce, from
    // (100, 50) to (300, 200).
    const QRectF none(0, 0, 0, 0);
    const QRectF finished(100, 50, 200, 150);
    QTest::newRow("click without motion")
        << S::ready << none << QPointF(10, 10) << QList<QPointF>{} << none << S::ready << M::window;
    // A press and a single move leave everything as it was: the gesture only arms on that move and
    // changes the area on later ones.
    QTest::newRow("one move only arms")
        << S::ready << none << QPointF(10, 10) << QList<QPointF>{{50, 50}} << none << S::ready
        << M::window;
    QTest::newRow("drag down-right")
        << S::ready << none << QPointF(100, 50) << QList<QPointF>{{150, 90}, {300, 200}} << finished
        << S::finished << M::area;
    QTest::newRow("drag up-left gives the same area")
        << S::ready << none << QPointF(300, 200) << QList<QPointF>{{250, 150}, {100, 50}}
        << finished << S::finished << M::area;
    // A drag 0.5 high leaves no area, yet it has still left the ready state: the state is
    // selecting and the mode becomes area.
    QTest::newRow("horizontal drag is empty")
        << S::ready << none << QPointF(10, 10) << QList<QPointF>{{20, 10}, {200, 10.5}} << none
        << S::selecting << M::area;
    // From (150, 100) to (50, 0) the area moves by (-100, -100), from (100, 50) to (0, -50), with
    // nothing holding it on the screen.
    QTest::newRow("drag inside a finished area moves it, past the screen")
        << S::finished << finished << QPointF(150, 100) << QList<QPointF>{{151, 100}, {50, 0}}
        << QRectF(0, -50, 200, 150) << S::finished << M::area;
    // A press at x 300, the area's right edge, counts as outside: a new area from (300, 100) to
    // (320, 130) replaces the old one.
    QTest::newRow("drag from the right edge starts anew")
        << S::finished << finished << QPointF(300, 100) << QList<QPointF>{{310, 110}, {320, 130}}
        << QRectF(300, 100, 20, 30) << S::finished << M::area;
    QTest::newRow("drag outside a finished area starts anew")
        << S::finished << finished << QPointF(10, 10) << QList<QPointF>{{12, 12}, {30, 40}}
        << QRectF(10, 10, 20, 30) << S::finished << M::area;
}

void TestCaptureSelection::maskDrag() {
    QFETCH(Selection::State, state);
    QFETCH(QRectF, area);
    QFETCH(QPointF, from);
    QFETCH(QList<QPointF>, path);

    SelectionContext ctx(nullptr);
    ctx.selection()->setArea(area);
    ctx.selection()->setState(state);
    // Rows starting ready stay in window mode, which is why the click rows expect window mode
    // afterwards.
    if (state != Selection::State::ready) ctx.selection()->setMode(Selection::Mode::area);
    SelectionMaskModel model(&ctx);
    drag(model, from, path);

    QTEST(ctx.selection()->area(), "expectedArea");
    QTEST(ctx.selection()->state(), "expectedState");
    QTEST(ctx.selection()->mode(), "expectedMode");
    // Whatever the drag did, ending it clears the remembered area and puts the gesture back to
    // inactive.
    QCOMPARE(model.lastArea(), QRectF(0, 0, 0, 0));
    QCOMPARE(model.progress(), GestureProgress::inactive);
}

void TestCaptureSelection::handles_data() {
    QTest::addColumn<QRectF>("start");
    QTest::addColumn<Knob>("handle");
    QTest::addColumn<QPointF>("drag");
    QTest::addColumn<QRectF>("expected");

    const QRectF a(100, 50, 200, 100); // maxX 300, maxY 150
    // The left knob moved by 250 lands at 350, past the right edge at 300, so the edges swap: x
    // 300, width 50; the knob's vertical move of 7 is ignored.
    QTest::newRow("left past the right edge turns over")
        << a << Knob::left << QPointF(250, 7) << QRectF(300, 50, 50, 100);
    QTest::newRow("right inward") << a << Knob::right << QPointF(-50, 0)
                                  << QRectF(100, 50, 150, 100);
    QTest::newRow("right past the left edge")
        << a << Knob::right << QPointF(-260, 0) << QRectF(40, 50, 60, 100);
    QTest::newRow("top down by the height")
        << a << Knob::top << QPointF(3, 100) << QRectF(100, 150, 200, 0);
    QTest::newRow("top past the bottom")
        << a << Knob::top << QPointF(0, 130) << QRectF(100, 150, 200, 30);
    QTest::newRow("bottom past the top")
        << a << Knob::bottom << QPointF(0, -120) << QRectF(100, 30, 200, 20);
    // The corner moves to (50, 20) and passes the fixed opposite corner (100, 50), giving (50, 20,
    // 50, 30).
    QTest::newRow("bottom-right past top-left")
        << a << Knob::bottomRight << QPointF(-250, -130) << QRectF(50, 20, 50, 30);
    QTest::newRow("top-left inward")
        << a << Knob::topLeft << QPointF(20, 10) << QRectF(120, 60, 180, 90);
    QTest::newRow("top-right outward")
        << a << Knob::topRight << QPointF(10, -10) << QRectF(100, 40, 210, 110);
    QTest::newRow("bottom-left outward")
        << a << Knob::bottomLeft << QPointF(-10, 10) << QRectF(90, 50, 210, 110);
    const QRectF flat(100, 50, 200, 0);
    // With zero height the dragged edge keeps its side: the left knob still sets x, to 350, with
    // width 50 to the old right edge, and the right knob at 40 leaves x at 100 with width 60.
    QTest::newRow("flat area: left does not turn over")
        << flat << Knob::left << QPointF(250, 0) << QRectF(350, 50, 50, 0);
    QTest::newRow("flat area: right does not turn over")
        << flat << Knob::right << QPointF(-260, 0) << QRectF(100, 50, 60, 0);
}

void TestCaptureSelection::handles() {
    QFETCH(QRectF, start);
    QFETCH(Knob, handle);
    QFETCH(QPointF, drag);
    QFETCH(QRectF, expected);

    SelectionContext ctx(nullptr);
    ctx.selection()->setMode(Selection::Mode::area);
    ctx.selection()->setState(Selection::State::finished);
    ctx.selection()->setArea(start);
    SelectionMaskModel model(&ctx);
    // The press lands on the knob's own centre, so the moves below are the knob's translation
    // itself.
    const QPointF knob = knobCentre(handle, start);
    model.handlePressed(handle, knob);
    // Two small steps first: the knob's drag arms on them, then follows the whole translation.
    model.handleMoved(knob + QPointF(1, 1));
    model.handleMoved(knob + drag / 2);
    // Mid-gesture, lastArea still reports the rectangle the gesture started from.
    QCOMPARE(model.lastArea(), start);
    model.handleMoved(knob + drag);
    model.handleReleased(knob + drag);
    QCOMPARE(ctx.selection()->area(), expected);
    QCOMPARE(ctx.selection()->state(), Selection::State::finished);
    QCOMPARE(model.lastArea(), QRectF(0, 0, 0, 0));
}

void TestCaptureSelection::handleClickChangesNothing() {
    SelectionContext ctx(nullptr);
    const QRectF area(100, 50, 200, 100);
    ctx.selection()->setState(Selection::State::finished);
    ctx.selection()->setArea(area);
    SelectionMaskModel model(&ctx);
    // A press, one move of (40, 40) and a release: one move does not arm the knob drag, so the
    // area is unchanged.
    model.handlePressed(Knob::bottomRight, {300, 150});
    model.handleMoved({340, 190});
    model.handleReleased({340, 190});
    QCOMPARE(ctx.selection()->area(), area);
}

void TestCaptureSelection::cropRect_data() {
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("expected");

    // On a 2560 x 1600 picture.
    QTest::newRow("scale 2") << QRectF(100, 50, 200, 80) << 2.0 << QRect(200, 100, 400, 160);
    // 10.25 to 15.75 across and 10.75 to 15.75 down both become 10 to 16, a 6 by 6 rectangle.
    QTest::newRow("fractions widen to whole pixels")
        << QRectF(10.25, 10.75, 5.5, 5) << 1.0 << QRect(10, 10, 6, 6);
    // x from -50 to 50 is cut at 0 and y from 1500 to 1700 at the picture's 1600, leaving (0,
    // 1500, 50, 100).
    QTest::newRow("partly off the image")
        << QRectF(-50, 1500, 100, 200) << 1.0 << QRect(0, 1500, 50, 100);
    // Both a zero-width area and one wholly past the 2560-pixel width give a null rectangle.
    QTest::newRow("empty area") << QRectF(10, 10, 0, 40) << 1.0 << QRect();
    QTest::newRow("wholly off the image") << QRectF(3000, 10, 40, 40) << 1.0 << QRect();
}

void TestCaptureSelection::cropRect() {
    QFETCH(QRectF, area);
    QFETCH(double, scale);
    QTEST(cropPixelRect(area, scale, QSize(2560, 1600)), "expected");
    // The size label puts two spaces on each side of the x.
    QCOMPARE(areaSizeLabel(320, 200), QStringLiteral("320  x  200"));
}

void TestCaptureSelection::cropToArea() {
    SelectionContext ctx(nullptr);
    // A frozen full-screen picture at scale 2, so the points set below double into pixels.
    auto frozen = std::make_shared<CaptureResult>(coordinateImage(), 2.0f);
    ctx.setFullScreenResult(frozen);
    SelectionMaskModel model(&ctx);

    // Still in window mode: nothing was dragged, nothing opens, the picture stays whole.
    QVERIFY(!model.cropToArea());
    QCOMPARE(frozen->image->size(), QSize(40, 30));
    QVERIFY(!ctx.result());

    ctx.selection()->setMode(Selection::Mode::area);
    ctx.selection()->setArea(QRectF(3, 2, 5, 4)); // points; pixels (6, 4, 10, 8)
    QCOMPARE(model.capturedPixelSize(), QSize(10, 8));
    QVERIFY(model.cropToArea());
    QCOMPARE(ctx.result(), frozen); // the same object, cropped in place
    QCOMPARE(frozen->image->size(), QSize(10, 8));
    QCOMPARE(frozen->image->pixel(0, 0), qRgb(6, 4, 0));
    // The crop's last pixel (9, 7) is source (6 + 9, 4 + 7) = (15, 11).
    QCOMPARE(frozen->image->pixel(9, 7), qRgb(15, 11, 0));

    SelectionContext empty(nullptr);
    empty.setFullScreenResult(std::make_shared<CaptureResult>(coordinateImage(), 1.0f));
    empty.selection()->setMode(Selection::Mode::area);
    SelectionMaskModel emptyModel(&empty);
    // An empty area in area mode still counts as a crop: it returns true and the result exists,
    // but with no image.
    QVERIFY(emptyModel.cropToArea());
    QVERIFY(!empty.result()->image); // an empty crop gives no image, so no palette
}

void TestCaptureSelection::confirmAndCancel() {
    QTemporaryDir dir;
    AppContext app(ModelContainer::open(dir.filePath("s.sqlite"), nullptr), nullptr);
    QList<QImage> opened;
    // Images are recorded here instead of a palette being opened; only results that carry an image
    // count.
    setPaletteOpenerForTesting([&](AppContext*, SelectionContext* ctx) {
        if (ctx->result() && ctx->result()->image) opened.append(*ctx->result()->image);
    });

    auto makeMask = [&] {
        auto* ctx = new SelectionContext(&app);
        ctx->setFullScreenResult(std::make_shared<CaptureResult>(coordinateImage(), 1.0f));
        auto* mask = new SelectionMask(&app, ctx);
        mask->resize(40, 31);
        mask->show();
        app.setIsSelecting(true);
        return mask;
    };

    // Esc: nothing opens, the flag clears, the frozen picture is untouched.
    SelectionMask* mask = makeMask();
    QTest::keyClick(mask, Qt::Key_Escape);
    QVERIFY(!app.isSelecting());
    // Lets anything queued by the key press run before checking that nothing was opened.
    QCoreApplication::processEvents();
    QVERIFY(opened.isEmpty());
    delete mask;

    // Return before any drag: the mask goes, nothing opens.
    mask = makeMask();
    QTest::keyClick(mask, Qt::Key_Return);
    QVERIFY(!app.isSelecting());
    QCoreApplication::processEvents();
    QVERIFY(opened.isEmpty());
    delete mask;

    // A real drag with the mouse, then a double click anywhere: the framed pixels open.
    mask = makeMask();
    // A press at (5, 4), two small moves, then (15, 12): at scale 1 the area is (5, 4, 10, 8).
    QTest::mousePress(mask, Qt::LeftButton, {}, QPoint(5, 4));
    QTest::mouseMove(mask, QPoint(6, 5));
    QTest::mouseMove(mask, QPoint(8, 7));
    QTest::mouseMove(mask, QPoint(15, 12));
    QTest::mouseRelease(mask, Qt::LeftButton, {}, QPoint(15, 12));
    QCOMPARE(mask->model().context()->selection()->area(), QRectF(5, 4, 10, 8));
    QCOMPARE(mask->model().context()->selection()->state(), Selection::State::finished);
    // The double click at (30, 25) lies outside the area and still confirms it.
    QTest::mouseDClick(mask, Qt::LeftButton, {}, QPoint(30, 25));
    QVERIFY(!app.isSelecting());
    // The opener may be reached after the double click returns, so the count is awaited.
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.first(), coordinateImage().copy(5, 4, 10, 8));
    delete mask;
    // The hook captures `opened` by reference, so it is cleared before `opened` goes out of scope.
    setPaletteOpenerForTesting({});
}

void TestCaptureSelection::failedPreparationShowsNoMask() {
    QTemporaryDir dir;
    AppContext app(ModelContainer::open(dir.filePath("s.sqlite"), nullptr), nullptr);
    // Nothing was found or frozen: no mask, and the next capture is not locked out.
    for (bool windowRoad : {false, true}) {
        app.setIsSelecting(true);
        // The context is never prepared, so it has no full-screen result and no windows; the
        // QPointer turns null once the context is deleted.
        QPointer<SelectionContext> ctx = new SelectionContext(&app);
        windowRoad ? app.showWindowMask(ctx) : app.showAreaMask(ctx);
        QVERIFY(!app.isSelecting());
        QVERIFY(!findWindowByIdentifier(kMaskIdentifier));
        // Each road must dispose of the context, and the deletion may come later, hence the wait.
        QTRY_VERIFY(!ctx);
    }
}

QTEST_MAIN(TestCaptureSelection)
#include "tst_capture_selection.moc"
