/*
 * Checks the properties inspector of an image palette: which rows and captions it shows, how its
 * controls treat the mouse wheel, the inset radius row that comes and goes with the inset, and the
 * device frame picker. Most tests build a PropertiesInspector or a lone DeviceCtrl over a fresh
 * palette. They then change controls or the palette's model and read back both the widgets and the
 * model, including its undo count. The picker tests show that choosing a frame resets effect
 * settings and adds no undo step.
 */
#include "../common/CanvasFixture.h"

#include "canvas/DeviceCtrl.h"
#include "canvas/InspectorSlots.h"
#include "canvas/PropertiesInspector.h"
#include "canvas/SliderRow.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "shared/InspectorRow.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>
#include <QtTest>

namespace {
// A palette source that is not a shot (what a code card is to the frame).
class TextSource : public Source {
public:
    // Gives only a size; the device row tests below use it as a source for which the frame picker
    // is not offered.
    double width() const override { return 300; }
    double height() const override { return 200; }
};

// Collects the texts of every QLabel below w at any depth, since findChildren searches recursively
// by default.
QStringList labelTexts(const QWidget& w) {
    QStringList texts;
    for (const QLabel* label : w.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}
} // namespace

class TestInspector : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new shot palette shows these eight captions but no inset radius row, which only exists
    // with an inset, and starts with no frame and no undo steps.
    void newShotPalette() {
        auto ctx = makePalette();
        PropertiesInspector inspector(ctx.get());
        QCOMPARE(inspector.width(), PropertiesInspector::columnWidth);
        const QStringList texts = labelTexts(inspector);
        for (const char* text :
             {"Background", "Image", "Device", "Padding", "Effect", "Inset", "Radius", "Shadow"})
            QVERIFY2(texts.contains(QLatin1String(text)), text);
        QVERIFY(!texts.contains(QStringLiteral("Inset Radius")));
        auto* effect = qobject_cast<DefaultImageInspector*>(inspector.deviceInspector());
        QVERIFY(effect);
        QVERIFY(!effect->insetRadiusCtrl());
        QCOMPARE(inspector.deviceCtrl()->selectedDeviceType(), Devices::None);
        QCOMPARE(inspector.deviceCtrl()->picker()->currentText(), QStringLiteral("None"));
        QCOMPARE(ctx->undoManager()->undoCount(), 0);
        QCOMPARE(ctx->canvasManager()->canvasSize(), QSizeF(1000, 800));
    }

    // Scrolling the column past a control never changes it: the control lets the wheel go on
    // to the scroll area. With focus the wheel is the control's.
    void wheelScrollsTheColumnUnlessAControlHasFocus() {
        auto ctx = makePalette();
        PropertiesInspector inspector(ctx.get());
        inspector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inspector));
        // In a palette the canvas has the keyboard, not a control of the column.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        auto* effect = qobject_cast<DefaultImageInspector*>(inspector.deviceInspector());
        QWidget* slider = effect->radiusCtrl()->slider();
        // Saved to show that the unfocused wheel changes nothing.
        const double radius = ctx->device()->topLeadingRadius();
        // Whether the control kept the event; one it ignores goes on to its parents.
        auto wheel = [](QWidget* target) {
            // The event is aimed at the control's centre and scrolls one notch down.
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
            return event.isAccepted();
        };
        // A slider, the padding field, another slider and the frame picker each leave the event
        // unaccepted.
        for (QWidget* target :
             QList<QWidget*>{slider, inspector.paddingCtrl()->field(),
                             effect->shadowCtrl()->slider(), inspector.deviceCtrl()->picker()})
            QVERIFY2(!wheel(target), target->metaObject()->className());
        // None of the four values moved and no undo step was recorded.
        QCOMPARE(ctx->device()->topLeadingRadius(), radius);
        QCOMPARE(ctx->canvasManager()->padding(), 100.0);
        QCOMPARE(inspector.deviceCtrl()->picker()->currentIndex(), 0);
        QCOMPARE(ctx->undoManager()->undoCount(), 0);

        // Once it has focus, the slider takes the same wheel event and changes the radius.
        slider->setFocus();
        QVERIFY(wheel(slider));
        QVERIFY(ctx->device()->topLeadingRadius() != radius);
    }

    // Every caption of the column stays on one line, whole, and the label column has one
    // width in every row.
    void captionsStayOnOneLine() {
        auto ctx = makePalette();
        ctx->device()->setInset(20); // brings the longest caption, "Inset Radius"
        PropertiesInspector inspector(ctx.get());
        inspector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inspector));
        QStringList captions;
        QSet<int> labelColumns;
        for (const QLabel* label : inspector.findChildren<QLabel*>()) {
            const QWidget* column = label->parentWidget(); // the icon over the caption
            // Only captions of slider rows and the device row are counted; other labels are
            // skipped.
            if (!qobject_cast<SliderRow*>(column->parentWidget()) &&
                !qobject_cast<DeviceCtrl*>(column->parentWidget()))
                continue;
            captions << label->text();
            const QFontMetrics metrics(label->font());
            // A label less than two line spacings high holds a single line of text.
            QVERIFY2(label->height() < 2 * metrics.lineSpacing(), qPrintable(label->text()));
            // The whole caption fits in its label width, so none of it is cut off.
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
            labelColumns << column->width();
        }
        QVERIFY(captions.contains(QStringLiteral("Inset Radius")));
        // With the inset on there are six row captions, and their label columns share one width.
        QCOMPARE(captions.size(), 6);
        QCOMPARE(labelColumns.size(), 1);
    }

    void insetRadiusRowFollowsInset() {
        auto ctx = makePalette();
        PropertiesInspector inspector(ctx.get());
        auto* effect = qobject_cast<DefaultImageInspector*>(inspector.deviceInspector());
        QVERIFY(effect);
        // An inset of 1 brings in the inset radius row.
        ctx->updateInset(1, true);
        QVERIFY(effect->insetRadiusCtrl());
        // The row reads the model as it appears: radius 10 inside an inset of 1.
        QCOMPARE(ctx->device()->topLeadingRadius(), 9.0);
        QCOMPARE(effect->insetRadiusCtrl()->tempValue(), 10.0);
        ctx->updateInset(0, true);
        // Pending deferred deletions run first; only after that are the row and its caption
        // expected to be gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!effect->insetRadiusCtrl());
        QVERIFY(!labelTexts(inspector).contains(QStringLiteral("Inset Radius")));
    }

    // Showing the inspector again (after a pin, say) leaves the corners the user set.
    void rebuiltInspectorKeepsCorners() {
        auto ctx = makePalette();
        ctx->updateInset(20, true);
        // The radii are set after the inset and before the inspector exists.
        ctx->device()->setAllCornerRadii(40);
        PropertiesInspector inspector(ctx.get());
        auto* effect = qobject_cast<DefaultImageInspector*>(inspector.deviceInspector());
        QVERIFY(effect && effect->insetRadiusCtrl());
        QCOMPARE(effect->insetRadiusCtrl()->tempValue(), 10.0);
        // Building the inspector does not rewrite the corners, even though its row shows 10.
        QCOMPARE(ctx->device()->topLeadingRadius(), 40.0);
        QCOMPARE(ctx->device()->btmLeadingRadius(), 40.0);
    }

    void choosingAFrameStartsFromDefaults() {
        auto ctx = makePalette();
        PropertiesInspector inspector(ctx.get());
        auto* effect = qobject_cast<DefaultImageInspector*>(inspector.deviceInspector());
        // These drags set inset 30 and shadow 12 through the controls, so the palette differs from
        // the defaults and has undo steps.
        effect->insetCtrl()->dragBegan();
        effect->insetCtrl()->sliderMoved(30);
        effect->insetCtrl()->dragEnded();
        effect->shadowCtrl()->dragBegan();
        effect->shadowCtrl()->sliderMoved(12);
        effect->shadowCtrl()->dragEnded();
        endEvent(*ctx);
        // Counted after the edits, so the later checks can show that the frame choice adds none.
        const int steps = ctx->undoManager()->undoCount();
        Source* shot = ctx->source();

        // Index 1 of the picker is the laptop frame here.
        inspector.deviceCtrl()->picker()->setCurrentIndex(1);
        endEvent(*ctx);
        auto* laptop = qobject_cast<MacBookPro2023*>(ctx->device());
        QVERIFY(laptop);
        QCOMPARE(laptop->source(), shot);
        // The earlier inset and shadow do not carry over: inset is 0 and shadow 5.
        QCOMPARE(laptop->inset(), 0.0);
        QCOMPARE(laptop->shadowRadius(), 5.0);
        // The canvas is the frame size plus the 100 padding on each side, 200 per dimension.
        QCOMPARE(ctx->canvasManager()->canvasSize(), QSizeF(2173 + 200, 1286 + 200));
        QVERIFY(!inspector.deviceInspector()); // the laptop brings no effect section
        QVERIFY(!labelTexts(inspector).contains(QStringLiteral("Effect")));
        QCOMPARE(ctx->undoManager()->undoCount(), steps);

        // Going back to no frame again starts from the defaults and brings a new effect section.
        inspector.deviceCtrl()->picker()->setCurrentIndex(0);
        endEvent(*ctx);
        QVERIFY(qobject_cast<NoDevice*>(ctx->device()));
        QCOMPARE(ctx->device()->inset(), 0.0);
        QCOMPARE(ctx->device()->shadowRadius(), 5.0);
        effect = qobject_cast<DefaultImageInspector*>(inspector.deviceInspector());
        QVERIFY(effect);
        // The new section is bound to the new device, not to the one it replaced.
        QCOMPARE(effect->device(), ctx->device());
        QCOMPARE(effect->shadowCtrl()->tempValue(), 5.0);
        QCOMPARE(ctx->undoManager()->undoCount(), steps);

        // Undo acts on the last undoable edit, not on the frame choice.
        ctx->undoManager()->undo();
        QVERIFY(qobject_cast<NoDevice*>(ctx->device()));
    }

    void choosingTheSelectedEntryDoesNothing() {
        auto ctx = makePalette();
        DeviceCtrl row(ctx.get());
        Device* before = ctx->device();
        // Choosing the type that is already selected keeps the same device object rather than
        // making a new one.
        row.setSelectedDeviceType(Devices::None);
        QCOMPARE(ctx->device(), before);
        // The laptop is made once; choosing it again leaves that same instance in place.
        row.setSelectedDeviceType(Devices::MacBookPro2023);
        Device* laptop = ctx->device();
        row.setSelectedDeviceType(Devices::MacBookPro2023);
        QCOMPARE(ctx->device(), laptop);
    }

    // A row made anew (the inspector comes back after unpinning) shows the palette's frame,
    // and choosing a frame while cropping ends crop mode, as Esc does.
    void pickerFollowsThePalettesFrame() {
        auto ctx = makePalette();
        {
            // This row is destroyed at the end of the scope, before a new one reads the palette.
            DeviceCtrl row(ctx.get());
            ctx->canvasManager()->setIsCropping(true);
            // Entries are found by their data, the Devices value, not by position.
            row.picker()->setCurrentIndex(row.picker()->findData(int(Devices::MacBookPro2023)));
            QVERIFY(qobject_cast<MacBookPro2023*>(ctx->device()));
            QVERIFY(!ctx->canvasManager()->isCropping());
        }
        // A new row takes the palette's current frame as its selection.
        DeviceCtrl again(ctx.get());
        QCOMPARE(again.selectedDeviceType(), Devices::MacBookPro2023);
        QCOMPARE(again.picker()->currentData().toInt(), int(Devices::MacBookPro2023));
        again.picker()->setCurrentIndex(again.picker()->findData(int(Devices::None)));
        QVERIFY(qobject_cast<NoDevice*>(ctx->device()));
        // A frame changed elsewhere shows in the picker too.
        ctx->chooseDevice(Devices::MacBookPro2023);
        QCOMPARE(again.picker()->currentData().toInt(), int(Devices::MacBookPro2023));
    }

    void notOfferedForOtherSources() {
        // A 300x200 non-image source, for a palette given a name and a creation time.
        auto* source = new TextSource;
        ImagePaletteContext ctx(QStringLiteral("canvas code"), source,
                                QDateTime::currentDateTime());
        QWidget parent;
        auto* row = new DeviceCtrl(&ctx, &parent);
        parent.show();
        // For such a source the row is neither offered nor shown, and selecting a frame through it
        // keeps NoDevice.
        QVERIFY(!row->isOffered());
        QVERIFY(!row->isVisible());
        row->setSelectedDeviceType(Devices::MacBookPro2023);
        QVERIFY(qobject_cast<NoDevice*>(ctx.device()));
    }

    void placesFilledByOtherAreas() {
        // Factories are registered before the inspector is built, and the inspector fills its
        // named places with the widgets they return.
        InspectorSlots::registerFactory(QStringLiteral("PresetCtrl"),
                                        [](ImagePaletteContext*, QWidget* parent) {
                                            return new QLabel(QStringLiteral("Preset"), parent);
                                        });
        InspectorSlots::registerFactory(QStringLiteral("AspectRatioPanel"),
                                        [](ImagePaletteContext*, QWidget* parent) {
                                            return new QLabel(QStringLiteral("Auto"), parent);
                                        });
        auto ctx = makePalette();
        PropertiesInspector inspector(ctx.get());
        // Unregistered once the inspector exists: the widgets it already made stay, and later
        // tests build inspectors without them.
        InspectorSlots::unregisterFactory(QStringLiteral("PresetCtrl"));
        InspectorSlots::unregisterFactory(QStringLiteral("AspectRatioPanel"));
        const QStringList texts = labelTexts(inspector);
        QVERIFY(texts.contains(QStringLiteral("Preset")));
        // The AspectRatioPanel widget ends up inside the padding row.
        QVERIFY(labelTexts(*inspector.paddingCtrl()).contains(QStringLiteral("Auto")));
    }
};

QTEST_MAIN(TestInspector)
#include "tst_canvas_inspector.moc"
