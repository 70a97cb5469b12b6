// Popovers on a real X server without a compositor: where they go next to their anchor, and
// that only the rounded plate and its arrow cover what lies below (no black corners).
#include "platform/ScreenCapture.h"
#include "shared/PopoverFrame.h"

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>
#include "../common/ServerEvents.h"
#include "../common/X11WaitBudget.h"

class TestPopover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives an anchor rectangle, the side asked for and the side expected, all on the
    // 1920 x 1080 screen and for the 300 x 120 popover that placement() uses. For "near the
    // bottom" the anchor ends at y 1071, which leaves no 120 pixels below it. For "no room above"
    // only 20 pixels lie above the anchor.
    void placement_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<int>("preferred");
        QTest::addColumn<int>("expected");
        // The sides are carried as ints in the table and cast back to PopoverFrame::Side in
        // placement().
        const int below = int(PopoverFrame::Side::below);
        const int above = int(PopoverFrame::Side::above);
        QTest::newRow("room below") << QRect(900, 300, 40, 30) << below << below;
        // A dock near the screen's bottom edge: the popover opens above it.
        QTest::newRow("near the bottom") << QRect(900, 1042, 40, 30) << below << above;
        QTest::newRow("above preferred") << QRect(900, 500, 40, 30) << above << above;
        QTest::newRow("no room above") << QRect(900, 20, 40, 30) << above << below;
        QTest::newRow("at the right edge") << QRect(1900, 500, 20, 20) << below << below;
        QTest::newRow("at the left edge") << QRect(0, 500, 20, 20) << below << below;
    }
    void placement() {
        QFETCH(QRect, anchor);
        QFETCH(int, preferred);
        QFETCH(int, expected);
        // The screen and the size are fixed here, so this case is pure geometry and does not
        // depend on the display the test runs on.
        const QRect screen(0, 0, 1920, 1080);
        const QSize size(300, 120);
        PopoverFrame::Side side;
        // It starts at -1 so that if placement() never writes it, the range check on the arrow
        // fails.
        int arrowX = -1;
        const QPoint at = PopoverFrame::placement(anchor, size, screen,
                                                  PopoverFrame::Side(preferred), &side, &arrowX);
        QCOMPARE(int(side), expected);
        const QRect placed(at, size);
        // The whole body must stay on the screen; a failure prints the origin that was chosen.
        QVERIFY2(screen.contains(placed),
                 qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        QVERIFY(!placed.intersects(anchor));
        // The arrow points at the anchor wherever the body had to go.
        if (side == PopoverFrame::Side::below)
            QVERIFY(placed.top() > anchor.bottom());
        else
            QVERIFY(placed.bottom() < anchor.top());
        // arrowX is measured from the popover's left edge, so the screen x the arrow points at is
        // at.x() + arrowX.
        const int pointedAt = at.x() + arrowX;
        // The arrow must stay strictly between the two rounded corners.
        QVERIFY(arrowX > PopoverFrame::radius && arrowX < size.width() - PopoverFrame::radius);
        // An exact aim is required only when the anchor's centre is more than 30 pixels inside the
        // screen. At the edges (centre x 1910 or 10) the body is held on screen and the arrow is
        // kept off the corners, so it cannot reach that x.
        if (anchor.center().x() > screen.left() + 30 && anchor.center().x() < screen.right() - 30)
            QCOMPARE(pointedAt, anchor.center().x());
    }

    // A green frameless backdrop holds an anchor at its top, the popover opens on that anchor, and
    // the real screen pixels under the popover's frame are read back.
    void plateAloneCoversWhatIsBelow() {
        // With no compositor, only the window's shape can let the backdrop show through, so the
        // test needs none to be running.
        QVERIFY(!compositorRunning());
        QWidget backdrop(nullptr, Qt::FramelessWindowHint);
        backdrop.setAutoFillBackground(true);
        QPalette green = backdrop.palette();
        green.setColor(QPalette::Window, QColor(20, 200, 60));
        backdrop.setPalette(green);
        backdrop.setGeometry(100, 100, 600, 400);
        auto* anchor = new QWidget(&backdrop);
        anchor->setGeometry(280, 100, 40, 30);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, kWindowManagerBudget));

        PopoverFrame popover(&backdrop);
        auto* layout = new QVBoxLayout(&popover);
        auto* content = new QWidget(&popover);
        content->setFixedSize(200, 60);
        layout->addWidget(content);
        popover.popup(anchor);
        QVERIFY(QTest::qWaitForWindowExposed(&popover, kWindowManagerBudget));
        QVERIFY(popover.isShaped());
        QVERIFY(!popover.mask().isEmpty());
        // The mask must leave out the top-left pixel, which lies outside the rounded plate.
        QVERIFY(!popover.mask().contains(QPoint(0, 0)));
        QVERIFY(ServerEvents::settle(&popover)); // painted, and drawn by the server

        const QRect frame = popover.geometry();
        QString error;
        const QImage pixels = grabScreenArea(frame, false, &error);
        QVERIFY2(!pixels.isNull(), qPrintable(error));
        // The samples assume the arrow strip is along the top. One pixel lies just below that
        // strip in the plate's cut-away corner, and the other lies inside the strip beside the
        // arrow; both must show the backdrop's green.
        const QColor corner = pixels.pixelColor(1, PopoverFrame::arrowHeight + 1);
        const QColor besideArrow = pixels.pixelColor(4, 2);
        QCOMPARE(corner, QColor(20, 200, 60));
        QCOMPARE(besideArrow, QColor(20, 200, 60));
        // The middle of the frame is inside the plate, so it must show the popover's own window
        // colour.
        const QColor body = pixels.pixelColor(frame.width() / 2, frame.height() / 2);
        QCOMPARE(body, popover.palette().color(QPalette::Window));
    }
};

QTEST_MAIN(TestPopover)
#include "tst_x11_shared_popover.moc"
