/*
 * Tests device frame geometry, clamping and undo, then the background catalogue and background
 * undo. Devices are built on an ImageSource or taken from an ImagePaletteContext; their size,
 * width-to-height ratio, inset, inset radius and corner radii are checked after plain setters,
 * which leave no undo step, and after the WithUndo variants, which take a new value and the value
 * to go back to. corners() reads the radii as top leading, top trailing, bottom trailing, bottom
 * leading, and all() gives four equal values to compare against.
 */
#include "../common/Shots.h"
#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "platform/UndoManager.h"
#include "shared/NamedColors.h"

#include <QtTest>

namespace {
QList<double> corners(const Device* d) {
    return {d->topLeadingRadius(), d->topTrailingRadius(), d->btmTrailingRadius(),
            d->btmLeadingRadius()};
}

QList<double> all(double v) {
    return {v, v, v, v};
}
} // namespace

class TestFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newDeviceDefaults() {
        ImageSource source(QImage(800, 600, QImage::Format_ARGB32));
        NoDevice device(&source);
        QCOMPARE(device.width(), 800.0);
        QCOMPARE(device.height(), 600.0);
        QCOMPARE(device.inset(), 0.0);
        QCOMPARE(device.insetRadius(), 10.0);
        QCOMPARE(corners(&device), all(10));
        QCOMPARE(device.shadowRadius(), 5.0);
        QCOMPARE(device.whRatio(), 800.0 / 600.0);

        // The laptop frame keeps its own 2173x1286 size on an 800x600 source.
        MacBookPro2023 laptop(&source);
        QCOMPARE(laptop.width(), 2173.0);
        QCOMPARE(laptop.height(), 1286.0);
        QCOMPARE(laptop.whRatio(), 2173.0 / 1286.0);
    }

    void negativeValuesAreStoredAsZero() {
        ImageSource source(QImage(80, 60, QImage::Format_ARGB32));
        NoDevice d(&source);
        // Each setter is given a value below zero; all must read back as 0.
        d.setInset(-5);
        d.setShadowRadius(-1);
        d.setInsetRadius(-3);
        d.setTopLeadingRadius(-1);
        d.setBtmLeadingRadius(-1);
        d.setBtmTrailingRadius(-1);
        d.setTopTrailingRadius(-1);
        QCOMPARE(d.inset(), 0.0);
        QCOMPARE(d.shadowRadius(), 0.0);
        QCOMPARE(d.insetRadius(), 0.0);
        QCOMPARE(corners(&d), all(0));
        // Setting 7 first shows that a negative value overwrites an existing radius with 0 rather
        // than being ignored.
        d.setAllCornerRadii(7);
        d.setAllCornerRadii(-2);
        QCOMPARE(corners(&d), all(0));
    }

    void sourceAndInsetKeepRatio() {
        ImageSource a(QImage(80, 60, QImage::Format_ARGB32));
        ImageSource b(QImage(100, 20, QImage::Format_ARGB32));
        NoDevice d(&a);
        // With inset 10 the ratio counts the inset on both sides: (80 + 20) / (60 + 20) = 100/80.
        d.setInset(10);
        QCOMPARE(d.whRatio(), 100.0 / 80.0);
        d.setSource(&b);
        // width() stays the source width without the inset, while the ratio becomes (100 + 20) /
        // (20 + 20).
        QCOMPARE(d.width(), 100.0);
        QCOMPARE(d.whRatio(), 120.0 / 40.0);
        // Scale 2 halves the source to 50x10, so the ratio becomes (50 + 20) / (10 + 20).
        b.setScaleFactor(2);
        QCOMPARE(d.whRatio(), 70.0 / 30.0);
    }

    void insetRadius_data() {
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("insetRadius");
        QTest::addColumn<double>("corner");
        // Corners follow inset radius minus inset: 30 − 12 = 18; 30 − 40 falls below zero and
        // gives 0; a negative inset radius is stored as 0.
        QTest::newRow("concentric") << 12.0 << 30.0 << 30.0 << 18.0;
        QTest::newRow("inset beyond radius") << 40.0 << 30.0 << 30.0 << 0.0;
        QTest::newRow("negative") << 0.0 << -4.0 << 0.0 << 0.0;
    }
    void insetRadius() {
        QFETCH(double, inset);
        QFETCH(double, x);
        ImagePaletteContext ctx("canvas", shot(80, 60), QDateTime::currentDateTime());
        ctx.device()->setInset(inset);
        ctx.setInsetRadius(x);
        QTEST(ctx.device()->insetRadius(), "insetRadius");
        QFETCH(double, corner);
        QCOMPARE(corners(ctx.device()), all(corner));
        // setInsetRadius changes the device without an undo step.
        QVERIFY(!ctx.undoManager()->canUndo());
    }

    void insetRadiusUndoChain() {
        ImagePaletteContext ctx("canvas", shot(80, 60), QDateTime::currentDateTime());
        UndoManager* undo = ctx.undoManager();
        ctx.device()->setInset(4);
        // With inset 4, going from inset radius 10 to 30 takes the corners from 6 to 26.
        ctx.setInsetRadiusWithUndo(30, 10);
        undo->closeGroup();
        QCOMPARE(ctx.device()->insetRadius(), 30.0);
        QCOMPARE(corners(ctx.device()), all(26));
        undo->undo();
        QCOMPARE(ctx.device()->insetRadius(), 10.0);
        QCOMPARE(corners(ctx.device()), all(6));
        undo->redo();
        QCOMPARE(ctx.device()->insetRadius(), 30.0);
        QCOMPARE(corners(ctx.device()), all(26));
        // A second undo after redo shows the step can be reused.
        undo->undo();
        QCOMPARE(ctx.device()->insetRadius(), 10.0);
        QCOMPARE(corners(ctx.device()), all(6));
    }

    void cornerAndShadowUndoActOnTheEditedDevice() {
        ImagePaletteContext ctx("canvas", shot(80, 60), QDateTime::currentDateTime());
        UndoManager* undo = ctx.undoManager();
        Device* edited = ctx.device();
        // One slider drag: live plain changes, then one undo step from start to end.
        for (double v : {12.0, 18.0, 25.0})
            edited->setAllCornerRadii(v);
        // These register steps from 10 to 25 and from 5 to 12; closed in one group they count as
        // one.
        Device::setAllCornerRadiiWithUndo(edited, undo, 25, 10);
        Device::setShadowRadiusWithUndo(edited, undo, 12, 5);
        undo->closeGroup();
        QCOMPARE(undo->undoCount(), 1);

        // Switching the frame registers nothing and starts from the defaults.
        ctx.canvasManager()->setDevice(makeDevice(Devices::MacBookPro2023, ctx.source()));
        QCOMPARE(undo->undoCount(), 1);
        // The new device starts at the default corners 10 and shadow 5.
        QCOMPARE(corners(ctx.device()), all(10));
        QCOMPARE(ctx.device()->shadowRadius(), 5.0);

        // Undo and redo change the edited device, not the one now in the context, whose shadow
        // stays at 5.
        undo->undo();
        QCOMPARE(corners(edited), all(10));
        QCOMPARE(edited->shadowRadius(), 5.0);
        undo->redo();
        QCOMPARE(corners(edited), all(25));
        QCOMPARE(edited->shadowRadius(), 12.0);
        QCOMPARE(ctx.device()->shadowRadius(), 5.0);
    }

    void catalogue() {
        BackgroundManager manager;
        // The two counts differ by two, matching the picture ids 23 and 24, which the loop expects
        // to have no preview but to appear in imageNames.
        QCOMPARE(manager.gradientPreviews().size(), 35);
        QCOMPARE(manager.backgrounds().size(), 37);
        for (const QString& id : BackgroundManager::catalogueIds()) {
            const bool picture = id == "23" || id == "24";
            QCOMPARE(manager.preview(id).has_value(), !picture);
            QVERIFY2(manager.background(id), qPrintable(id));
            QCOMPARE(manager.background(id)->id(), id);
            QCOMPARE(BackgroundManager::imageNames().contains(id), picture);
        }
        // These ids are outside the catalogue and must give neither a preview nor a background.
        for (const QString id : {"25", "100", "113", ""}) {
            QVERIFY(!manager.preview(id));
            QVERIFY(!manager.background(id));
        }
        // 22, 23 and 24 map to their own view classes, 7 to a plain BgView.
        QVERIFY(qobject_cast<BgView22*>(manager.background("22")));
        QVERIFY(qobject_cast<BgView23*>(manager.background("23")));
        QVERIFY(qobject_cast<BgView24*>(manager.background("24")));
        QVERIFY(qobject_cast<BgView*>(manager.background("7")));
        // Looking up "0" returns the shared default object, unlike the manager's initial view
        // checked below.
        QCOMPARE(manager.background("0"), BackgroundManager::defaultBackground());
        QCOMPARE(manager.preview("0")->colors, QList<QColor>{QColor(0, 0, 0, 0)});
        QCOMPARE(manager.preview("1")->colors,
                 (QList<QColor>{QColor(0xff, 0x9a, 0x9e), QColor(0xfa, 0xd0, 0xc4)}));
        QCOMPARE(manager.preview("11")->colors.first(), QColor(0xef, 0xef, 0xbb));
        QCOMPARE(manager.preview("13")->colors.size(), 10);
        QCOMPARE(manager.preview("112")->colors, QList<QColor>{NamedColors::brown()});
        QCOMPARE(manager.preview("101")->colors, QList<QColor>{QColor(0, 0, 0)});
        // A new canvas shows a fresh, empty "0", not the shared default object.
        QCOMPARE(manager.backgroundView()->id(), QString("0"));
        QVERIFY(manager.backgroundView() != BackgroundManager::defaultBackground());
    }

    void backgroundSelectionUndoRedo() {
        ImagePaletteContext ctx("canvas", shot(80, 60), QDateTime::currentDateTime());
        BackgroundManager* bg = ctx.canvasManager()->backgroundManager();
        UndoManager* undo = ctx.undoManager();
        // Kept as a pointer so the second undo can be checked to restore this very object, not
        // just an equal id.
        CustomBackground* initial = bg->backgroundView();
        ctx.selectBackground(bg->background("5"));
        undo->closeGroup();
        ctx.selectBackground(bg->background("13"));
        undo->closeGroup();
        undo->undo();
        QCOMPARE(bg->backgroundView()->id(), QString("5"));
        undo->undo();
        QCOMPARE(bg->backgroundView(), initial);
        undo->redo();
        QCOMPARE(bg->backgroundView()->id(), QString("5"));
        undo->redo();
        QCOMPARE(bg->backgroundView()->id(), QString("13"));

        // The same background again is still one step; nothing selects the default.
        ctx.selectBackground(bg->background("13"));
        undo->closeGroup();
        // Three steps: 5, 13 and the repeat of 13.
        QCOMPARE(undo->undoCount(), 3);
        // Passing nullptr selects the shared default background object.
        ctx.selectBackground(nullptr);
        undo->closeGroup();
        QCOMPARE(bg->backgroundView(), BackgroundManager::defaultBackground());
        undo->undo();
        QCOMPARE(bg->backgroundView()->id(), QString("13"));
    }
};

QTEST_MAIN(TestFrame)
#include "tst_document_frame.moc"
