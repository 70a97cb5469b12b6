// The knob drag state machine, the knob reshaping rules and the knob's drawing.
#include "annotation/core/FrameOperator.h"
#include "document/OnlySupportGesture.h"
#include "shared/KnobReshape.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

// QFETCH of the moves column needs QList<QPointF> registered as a metatype.
Q_DECLARE_METATYPE(QList<QPointF>)

class TestCaptureGesture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each _data slot supplies rows for the slot of the same name.
    void callbacksFollowUpdates_data();
    void callbacksFollowUpdates();
    void stateResetsForNextDrag();
    void cancelCallsNothing();
    void cornerRules_data();
    void cornerRules();
    void knobRules_data();
    void knobRules();
    void knobDrawsWhiteDisc();
};

// Records every callback as a letter: S(tarted), C(hanged), E(nded).
struct Recorder {
    // One letter per callback, in call order, compared as a whole string.
    QString log;
    // The translation of each value, in the same order as log.
    QList<QSizeF> translations;
    // All gestures allowed, then three callbacks: started, changed and ended. The first two also
    // get a progress value and a transaction, and each asserts the progress it expects, so a
    // started call arriving as changed fails the test. The ended callback gets only the value.
    OnlySupportGesture gesture{GestureMask::all,
                               [this](const DragValue& v, GestureProgress p, GestureTransaction&) {
                                   QCOMPARE(p, GestureProgress::started);
                                   log += 'S';
                                   translations << v.translation();
                               },
                               [this](const DragValue& v, GestureProgress p, GestureTransaction&) {
                                   QCOMPARE(p, GestureProgress::changed);
                                   log += 'C';
                                   translations << v.translation();
                               },
                               [this](const DragValue& v) {
                                   log += 'E';
                                   translations << v.translation();
                               }};
};

void TestCaptureGesture::callbacksFollowUpdates_data() {
    QTest::addColumn<QList<QPointF>>("moves");
    QTest::addColumn<QString>("log");
    QTest::addColumn<GestureProgress>("stateBeforeRelease");

    // A press and release with no move only ends: no S, and the state is still started at release.
    // The first move fires started, not changed, and every further move fires C, so one move gives
    // SE and three give SCCE.
    QTest::newRow("click without motion") << QList<QPointF>{} << "E" << GestureProgress::started;
    QTest::newRow("one move") << QList<QPointF>{{12, 10}} << "SE" << GestureProgress::changed;
    QTest::newRow("three moves") << QList<QPointF>{{12, 10}, {15, 10}, {20, 5}} << "SCCE"
                                 << GestureProgress::changed;
}

void TestCaptureGesture::callbacksFollowUpdates() {
    QFETCH(QList<QPointF>, moves);
    QFETCH(QString, log);
    QFETCH(GestureProgress, stateBeforeRelease);

    Recorder r;
    r.gesture.press({10, 10});
    for (QPointF p : moves)
        r.gesture.move(p);
    // Checked before release, since release returns the state to inactive.
    QCOMPARE(r.gesture.state, stateBeforeRelease);
    // Releases at the last move, or at the press point when there was none.
    r.gesture.release(moves.isEmpty() ? QPointF(10, 10) : moves.last());
    QCOMPARE(r.log, log);
    QCOMPARE(r.gesture.state, GestureProgress::inactive);
    // Every value carries the translation from the press, never from the previous update.
    if (!moves.isEmpty())
        QCOMPARE(r.translations.last(), QSizeF(moves.last().x() - 10, moves.last().y() - 10));
}

void TestCaptureGesture::stateResetsForNextDrag() {
    Recorder r;
    r.gesture.press({0, 0});
    r.gesture.move({5, 5});
    r.gesture.release({5, 5});
    // The second drag must be armed afresh: its first move starts it again.
    r.gesture.press({100, 100});
    r.gesture.move({90, 100});
    r.gesture.move({80, 100});
    r.gesture.release({80, 100});
    QCOMPARE(r.log, QStringLiteral("SESCE"));
    // Index 2 is the second drag's first move: 90 − 100 = −10 from its own press at (100, 100),
    // not from the first drag.
    QCOMPARE(r.translations.at(2), QSizeF(-10, 0));
    // Moves and releases without a press belong to no drag.
    r.gesture.move({1, 1});
    r.gesture.release({1, 1});
    QCOMPARE(r.log, QStringLiteral("SESCE"));
}

void TestCaptureGesture::cancelCallsNothing() {
    Recorder r;
    r.gesture.press({0, 0});
    r.gesture.move({5, 5});
    // After cancel the state is inactive, so the later release fires no E.
    r.gesture.cancel();
    r.gesture.release({9, 9});
    QCOMPARE(r.log, QStringLiteral("S"));
    QCOMPARE(r.gesture.state, GestureProgress::inactive);
}

using Rule = QRectF (*)(qreal, qreal, const QRectF&);
// QFETCH of the rule column needs the function pointer type registered.
Q_DECLARE_METATYPE(Rule)

void TestCaptureGesture::cornerRules_data() {
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<QPointF>("drag");
    QTest::addColumn<QRectF>("expected");

    // Each rule takes the drag's x and y and the starting rectangle, and moves only its own
    // corner.
    const Rule tl = topLeadingResize, tr = topTrailingResize, br = btmTrailingResize,
               bl = btmLeadingResize;
    // All from (10, 10, 100, 80): minX 10, minY 10, maxX 110, maxY 90.
    QTest::newRow("top-left inward") << tl << QPointF(30, 20) << QRectF(40, 30, 70, 60);
    // The left edge lands at 10 + 150 = 160, past 110, so the result spans 110 to 160, width 50,
    // with y untouched.
    QTest::newRow("top-left past right edge") << tl << QPointF(150, 0) << QRectF(110, 10, 50, 80);
    // y reaches 10 + 80 = 90, equal to maxY, giving height 0 at y 90, while x alone flips to span
    // 110 to 160.
    QTest::newRow("top-left zero height, x flips alone")
        << tl << QPointF(150, 80) << QRectF(110, 90, 50, 0);
    QTest::newRow("top-left past both") << tl << QPointF(120, 100) << QRectF(110, 90, 20, 20);
    // The corner goes to (−20, −10), past the fixed (10, 10), so the result starts there with size
    // 30x20.
    QTest::newRow("bottom-right past top-left")
        << br << QPointF(-130, -100) << QRectF(-20, -10, 30, 20);
    QTest::newRow("bottom-right outward") << br << QPointF(5, 7) << QRectF(10, 10, 105, 87);
    QTest::newRow("top-right inward") << tr << QPointF(-20, 30) << QRectF(10, 40, 80, 50);
    QTest::newRow("top-right past left and bottom")
        << tr << QPointF(-110, 90) << QRectF(0, 90, 10, 10);
    QTest::newRow("bottom-left inward") << bl << QPointF(20, -30) << QRectF(30, 10, 80, 50);
    QTest::newRow("bottom-left past right and top")
        << bl << QPointF(110, -90) << QRectF(110, 0, 10, 10);
    // x reaches 10 + 100 = 110, equal to maxX, so the width is 0.
    QTest::newRow("bottom-left to zero width") << bl << QPointF(100, 0) << QRectF(110, 10, 0, 80);
}

void TestCaptureGesture::cornerRules() {
    QFETCH(Rule, rule);
    QFETCH(QPointF, drag);
    QFETCH(QRectF, expected);
    QCOMPARE(rule(drag.x(), drag.y(), QRectF(10, 10, 100, 80)), expected);
}

Q_DECLARE_METATYPE(Knob)
Q_DECLARE_METATYPE(SideFlip)

void TestCaptureGesture::knobRules_data() {
    QTest::addColumn<Knob>("knob");
    QTest::addColumn<SideFlip>("sideFlip");
    QTest::addColumn<QRectF>("start");
    QTest::addColumn<QSizeF>("drag");
    QTest::addColumn<QRectF>("expected");

    // Rows that hold for both the crop overlay and the capture mask.
    struct Row {
        const char* name;
        Knob knob;
        QSizeF drag;
        QRectF expected;
    };
    const QRectF a(100, 50, 200, 100); // right 300, bottom 150
    // Top-left past both edges: drag (250, 130) moves the corner to (350, 180), past (300, 150),
    // so the result starts at (300, 150) with size 50x30. Side knobs ignore the other axis, as the
    // 99 in left inward shows.
    const Row both[] = {
        {"top-left inward", Knob::topLeft, {20, 10}, {120, 60, 180, 90}},
        {"top-left past both edges", Knob::topLeft, {250, 130}, {300, 150, 50, 30}},
        {"left inward, height ignored", Knob::left, {30, 99}, {130, 50, 170, 100}},
        {"left past the right edge", Knob::left, {250, 7}, {300, 50, 50, 100}},
        {"left onto the right edge", Knob::left, {200, 0}, {300, 50, 0, 100}},
        {"bottom-left outward", Knob::bottomLeft, {-10, 10}, {90, 50, 210, 110}},
        {"bottom-left past both edges", Knob::bottomLeft, {250, -130}, {300, 20, 50, 30}},
        {"bottom inward", Knob::bottom, {5, -40}, {100, 50, 200, 60}},
        {"bottom past the top edge", Knob::bottom, {5, -120}, {100, 30, 200, 20}},
        {"bottom-right outward", Knob::bottomRight, {10, 20}, {100, 50, 210, 120}},
        {"bottom-right past both edges", Knob::bottomRight, {-250, -130}, {50, 20, 50, 30}},
        {"right inward", Knob::right, {-50, 0}, {100, 50, 150, 100}},
        {"right past the left edge", Knob::right, {-260, 3}, {40, 50, 60, 100}},
        {"top-right outward", Knob::topRight, {10, -10}, {100, 40, 210, 110}},
        {"top-right past both edges", Knob::topRight, {-250, 130}, {50, 150, 50, 30}},
        {"top inward", Knob::top, {3, 40}, {100, 90, 200, 60}},
        {"top onto the bottom edge", Knob::top, {0, 100}, {100, 150, 200, 0}},
        {"top past the bottom edge", Knob::top, {0, 130}, {100, 150, 200, 30}},
    };
    // Each shared row is added twice, once per SideFlip mode, with the mode in its name.
    for (SideFlip mode : {SideFlip::always, SideFlip::whileTall}) {
        const char* suffix = mode == SideFlip::always ? "always" : "while tall";
        for (const Row& r : both)
            QTest::addRow("%s (%s)", r.name, suffix) << r.knob << mode << a << r.drag << r.expected;
    }

    // A flat area: the side knobs turn it over only for the crop overlay; corners and the top
    // and bottom knobs turn it over for both.
    const QRectF flat(100, 50, 200, 0);
    using F = SideFlip;
    QTest::newRow("flat, left past the right edge, always")
        << Knob::left << F::always << flat << QSizeF(250, 0) << QRectF(300, 50, 50, 0);
    // With whileTall the left knob on a flat area ends at x 350 instead of the 300 that always
    // gives.
    QTest::newRow("flat, left past the right edge, while tall")
        << Knob::left << F::whileTall << flat << QSizeF(250, 0) << QRectF(350, 50, 50, 0);
    QTest::newRow("flat, right past the left edge, always")
        << Knob::right << F::always << flat << QSizeF(-260, 0) << QRectF(40, 50, 60, 0);
    // Likewise the right knob keeps x 100 instead of moving to 40.
    QTest::newRow("flat, right past the left edge, while tall")
        << Knob::right << F::whileTall << flat << QSizeF(-260, 0) << QRectF(100, 50, 60, 0);
    for (F mode : {F::always, F::whileTall}) {
        // int(mode) keeps the two rows' names distinct.
        QTest::addRow("flat, top-left past the right edge (%d)", int(mode))
            << Knob::topLeft << mode << flat << QSizeF(250, 0) << QRectF(300, 50, 50, 0);
        // The top edge at 50 dragged down 30 passes the bottom at 50, so the area turns over to
        // span 50 to 80, height 30, in both modes.
        QTest::addRow("flat, top turns over (%d)", int(mode))
            << Knob::top << mode << flat << QSizeF(0, 30) << QRectF(100, 50, 200, 30);
    }
}

void TestCaptureGesture::knobRules() {
    QFETCH(Knob, knob);
    QFETCH(SideFlip, sideFlip);
    QFETCH(QRectF, start);
    QFETCH(QSizeF, drag);
    QFETCH(QRectF, expected);
    // One function serves both users; sideFlip picks the side-knob behaviour.
    const QRectF got = reshapeWithKnob(knob, drag, start, sideFlip);
    // Exactly, not with QRectF's fuzzy equality: both users must get the very same numbers.
    QCOMPARE((QList<qreal>{got.x(), got.y(), got.width(), got.height()}),
             (QList<qreal>{expected.x(), expected.y(), expected.width(), expected.height()}));
}

void TestCaptureGesture::knobDrawsWhiteDisc() {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so it ends before the pixels are read.
        QPainter p(&image);
        FrameOperator{20, 20}.paint(p, {20, 20});
    }
    // Pixels 0 and 8 above (20, 20) are opaque white, while 12 above and about 12.7 away
    // diagonally at (11, 11) are fully transparent.
    QCOMPARE(image.pixel(20, 20), qRgba(255, 255, 255, 255));
    QCOMPARE(image.pixel(20, 12), qRgba(255, 255, 255, 255));
    QCOMPARE(qAlpha(image.pixel(20, 8)), 0);
    QCOMPARE(qAlpha(image.pixel(11, 11)), 0); // outside the disc, inside its square
    // The hit test accepts (4, 0) and rejects (5, 5), about 7.07 away, against (0, 0).
    QVERIFY((FrameOperator{12, 12}.contains({0, 0}, {4, 0})));
    QVERIFY(!(FrameOperator{12, 12}.contains({0, 0}, {5, 5})));
}

QTEST_MAIN(TestCaptureGesture)
#include "tst_document_gesture.moc"
