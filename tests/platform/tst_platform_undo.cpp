/*
 * Exercises UndoManager through Counter, whose setter registers a closure that calls set with the
 * old value, so running an undo step registers the matching redo step. The tests expect that
 * registrations made before closeGroup, or between beginUndoGrouping and endUndoGrouping, form one
 * step. They also expect that returning to the event loop closes a step, that a new edit empties
 * redo, and that an empty history ignores undo and redo. A step whose target object has been
 * deleted is expected not to run.
 */
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QtTest>

// A value whose setter registers its own inverse, the way every palette edit does.
struct Counter : QObject {
    UndoManager* undo = nullptr;
    int value = 0;
    QStringList log;
    void set(int v) {
        const int old = value;
        // Registered before value changes, so the closure captures the value being replaced;
        // inside an undo, this same call is what the tests expect to appear as the redo step.
        undo->registerUndo(this, [this, old] { set(old); });
        value = v;
        log << QString::number(v);
    }
};

class TestUndoManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void undoRegistersRedoAndBackAgain() {
        UndoManager undo;
        Counter c;
        c.undo = &undo;
        c.set(1);
        undo.closeGroup();
        c.set(2);
        undo.closeGroup();
        QCOMPARE(undo.undoCount(), 2);

        undo.undo();
        QCOMPARE(c.value, 1);
        QVERIFY(undo.canRedo());
        undo.undo();
        QCOMPARE(c.value, 0);
        QVERIFY(!undo.canUndo());
        undo.redo();
        QCOMPARE(c.value, 1);
        undo.redo();
        QCOMPARE(c.value, 2);
        QVERIFY(!undo.canRedo());
        // Undo and redo keep alternating without wearing out.
        for (int i = 0; i < 5; ++i) {
            undo.undo();
            QCOMPARE(c.value, 1);
            undo.redo();
            QCOMPARE(c.value, 2);
        }
        QCOMPARE(undo.undoCount(), 2);
    }

    void registrationsOfOneEventAreOneStepRevertedNewestFirst() {
        UndoManager undo;
        Counter c;
        c.undo = &undo;
        c.set(1);
        c.set(2);
        c.set(3);
        undo.closeGroup();
        QCOMPARE(undo.undoCount(), 1);
        // Cleared so the log holds only the sets made by the single undo step.
        c.log.clear();
        undo.undo();
        // 3 -> 2 -> 1 -> 0: the last change is reverted first.
        QCOMPARE(c.log, QStringList({"2", "1", "0"}));
        QCOMPARE(c.value, 0);
        undo.redo();
        QCOMPARE(c.value, 3);
    }

    void theEventLoopClosesTheStep() {
        UndoManager undo;
        Counter c;
        c.undo = &undo;
        c.set(1);
        // No closeGroup here: returning to the event loop is expected to end the step, giving two
        // steps.
        QCoreApplication::processEvents();
        c.set(2);
        QCoreApplication::processEvents();
        QCOMPARE(undo.undoCount(), 2);
        undo.undo();
        QCOMPARE(c.value, 1);
    }

    void explicitGroupingSpansEvents() {
        UndoManager undo;
        Counter c;
        c.undo = &undo;
        // The processEvents inside this grouping must not split it, so the two sets remain one
        // step.
        undo.beginUndoGrouping();
        c.set(1);
        QCoreApplication::processEvents();
        c.set(2);
        undo.endUndoGrouping();
        QCOMPARE(undo.undoCount(), 1);
        undo.undo();
        QCOMPARE(c.value, 0);
    }

    void aNewEditClearsRedo() {
        UndoManager undo;
        Counter c;
        c.undo = &undo;
        c.set(1);
        undo.closeGroup();
        undo.undo();
        QVERIFY(undo.canRedo());
        // The redo of set(1) is dropped, so the redo below leaves the value at 5.
        c.set(5);
        QVERIFY(!undo.canRedo());
        undo.redo();
        QCOMPARE(c.value, 5);
    }

    void emptyHistoryDoesNothing() {
        UndoManager undo;
        undo.undo();
        undo.redo();
        QVERIFY(!undo.canUndo());
        QVERIFY(!undo.canRedo());
    }

    void stepsOfADeadTargetAreSkipped() {
        UndoManager undo;
        int calls = 0;
        auto* target = new QObject;
        undo.registerUndo(target, [&] { ++calls; });
        undo.closeGroup();
        // The closure would increment calls if it ran, so a count of 0 shows the step was skipped.
        delete target;
        undo.undo();
        QCOMPARE(calls, 0);
    }
};

QTEST_GUILESS_MAIN(TestUndoManager)
#include "tst_platform_undo.moc"
