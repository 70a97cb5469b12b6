/*
 * Checks what an image palette hosts: a column with a properties inspector, and a cropping mask
 * over its image view that exists only while the canvas manager is cropping. A drag on the mask is
 * checked against the area it records in canvas units. Confirming ends cropping, removes the mask
 * and leaves an undo step, and pinning removes the inspector.
 */
#include "../common/CanvasFixture.h"

#include "canvas/CroppingMask.h"
#include "canvas/PropertiesInspector.h"
#include "document/CanvasManager.h"
#include "palette/ImageView.h"
#include "palette/PaletteWindow.h"

#include <QtTest>

// The palette window hosts the inspector beside the image area and the crop overlay over it.
class TestPaletteHosting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inspectorAndCropOverlay() {
        auto owned = makePalette(600, 400);
        ImagePaletteContext* ctx = owned.release(); // the palette owns its context
        fitPaletteSize(ctx, 900, 700);
        ImagePalette palette(ctx, nullptr);
        palette.show();

        QVERIFY(palette.inspectorColumn());
        QVERIFY(palette.inspectorColumn()->findChild<PropertiesInspector*>());

        ImageView* view = palette.imageView();
        QVERIFY(!view->findChild<CroppingMask*>());
        ctx->canvasManager()->setIsCropping(true);
        auto* mask = view->findChild<CroppingMask*>();
        QVERIFY(mask);
        QVERIFY(mask->isVisible());
        // The overlay maps the shot through the view's own canvas transform.
        const QPointF shotCorner = view->canvasToView().map(ctx->canvasManager()->contentOrigin());
        // Starts the drag 20 canvas units right of and below the content origin, scaled into view
        // pixels, so the recorded area should begin at (20, 20).
        const QPoint press = (shotCorner + QPointF(20, 20) * view->displayedScale()).toPoint();
        QCOMPARE(mask->geometry(), view->rect());
        QTest::mousePress(mask, Qt::LeftButton, {}, press);
        QTest::mouseMove(mask, press + QPoint(10, 10));
        QTest::mouseMove(mask, press + QPoint(50, 40));
        QTest::mouseMove(mask, press + QPoint(100, 80));
        QTest::mouseRelease(mask, Qt::LeftButton, {}, press + QPoint(100, 80));
        const QRectF area = mask->state()->area();
        QVERIFY(std::abs(area.x() - 20) < 1 && std::abs(area.y() - 20) < 1);
        // The drag spans 100 view pixels across, so its width in canvas units is 100 over the
        // displayed scale; the one-unit slack absorbs the rounding of toPoint.
        QVERIFY(std::abs(area.width() - 100 / view->displayedScale()) < 1);

        mask->confirm();
        QVERIFY(!ctx->canvasManager()->isCropping());
        // Posted deferred deletions are flushed so that the confirmed mask has left the view's
        // children before the lookup.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!view->findChild<CroppingMask*>());
        QCOMPARE(ctx->undoManager()->canUndo(), true);

        ctx->setIsPinned(true);
        QVERIFY(!palette.inspectorColumn()); // a pinned palette shows no inspector
    }
};

QTEST_MAIN(TestPaletteHosting)
#include "tst_canvas_palette.moc"
