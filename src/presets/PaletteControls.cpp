/*
 * Points PresetStore at the given container, then registers the three inspector controls by name
 * with InspectorSlots and sets the palette's inspector factory. The store must be set first,
 * because the PresetCtrl factory reads PresetStore::shared() every time it builds a control.
 */
#include "presets/PaletteControls.h"

#include "backgrounds/BackgroundPicker.h"
#include "canvas/InspectorSlots.h"
#include "canvas/PropertiesInspector.h"
#include "document/Device.h"
#include "palette/PaletteWindow.h"
#include "presets/AspectRatioPanel.h"
#include "presets/PresetCtrl.h"
#include "presets/PresetStore.h"

void installPaletteControls(ModelContainer* container) {
    PresetStore::setSharedContainer(container);
    InspectorSlots::registerFactory(QStringLiteral("Backgrounds"),
                                    [](ImagePaletteContext* ctx, QWidget* parent) -> QWidget* {
                                        return new Backgrounds(ctx, parent);
                                    });
    InspectorSlots::registerFactory(QStringLiteral("PresetCtrl"),
                                    [](ImagePaletteContext* ctx, QWidget* parent) -> QWidget* {
                                        // Every palette's preset row gets the same shared store,
                                        // so all of them list the same presets.
                                        return new PresetCtrl(ctx, PresetStore::shared(), parent);
                                    });
    InspectorSlots::registerFactory(QStringLiteral("AspectRatioPanel"),
                                    [](ImagePaletteContext* ctx, QWidget* parent) -> QWidget* {
                                        return new AspectRatioPanel(ctx, parent);
                                    });
    // The column beside the canvas is the properties inspector that holds these controls.
    ImagePalette::setInspectorFactory([](ImagePaletteContext* ctx, QWidget* parent) -> QWidget* {
        return new PropertiesInspector(ctx, parent);
    });
}
