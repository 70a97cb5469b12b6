// The palette context's preset operations: the canvas layout into a preset and back.
#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/Preset.h"
#include "document/PresetManager.h"
#include "platform/UndoManager.h"
#include "shared/ChangeAnimation.h"

#include <cmath>
#include <memory>

namespace {
// Copies the canvas layout into a preset. A preset keeps one corner radius, so only the device's
// top-leading corner is read; loadPreset later writes that value to all four corners.
void fillFromCanvas(Preset* preset, const CanvasManager* canvas, const Device* device) {
    preset->setPadding(canvas->padding());
    preset->setInset(device->inset());
    preset->setInsetRadius(device->insetRadius());
    preset->setShadowRadius(device->shadowRadius());
    preset->setRadius(device->topLeadingRadius());
    preset->setBackgroundId(canvas->backgroundManager()->backgroundView()->id());
    preset->setAspectRatio(canvas->aspectRatio());
}
} // namespace

// Returns a new preset with the constructor's fresh id, default name and creation time, carrying
// the current layout. applyPreset uses it as the undo snapshot.
Preset* ImagePaletteContext::makePreset(QObject* parent) const {
    auto* preset = new Preset(parent);
    fillFromCanvas(preset, m_canvasManager, device());
    return preset;
}

// Overwrites the layout fields of the selected preset with the canvas's current values. Its id,
// name and createdTime stay as they were. Nothing happens when no preset is selected.
void ImagePaletteContext::updateCurrentPreset() {
    Preset* preset = m_presetManager->preset();
    if (!preset) return;
    const Device* d = device();
    preset->setInset(d->inset());
    preset->setPadding(m_canvasManager->padding());
    preset->setInsetRadius(d->insetRadius());
    preset->setShadowRadius(d->shadowRadius());
    preset->setRadius(d->topLeadingRadius());
    preset->setBackgroundId(m_canvasManager->backgroundManager()->backgroundView()->id());
    preset->setAspectRatio(m_canvasManager->aspectRatio());
}

// The undo step reapplies the pre-change snapshot through applyPreset itself, so undoing records a
// fresh snapshot of the canvas as it stands at that moment.
void ImagePaletteContext::applyPreset(const Preset* preset) {
    if (!preset) return;
    // The snapshot lives exactly as long as the undo step that holds it.
    std::shared_ptr<Preset> before(makePreset());
    m_undoManager->registerUndo(this, [this, before] { applyPreset(before.get()); });
    // The size and the shape rectangles are captured before anything changes, so loadPreset can
    // move the shapes by the difference once the new size is known.
    const QSizeF oldSize = m_canvasManager->canvasSize();
    const ShapePositions snapshot = shapePositions();
    withAnimation(Springs::canvas, [&] { loadPreset(preset, snapshot, oldSize); });
}

void ImagePaletteContext::loadPreset(const Preset* preset, const ShapePositions& snapshot,
                                     QSizeF oldSize) {
    if (!preset) return;
    applyAspectRatio(preset->aspectRatio());
    m_canvasManager->setPadding(preset->padding());
    Device* d = device();
    d->setInset(preset->inset());
    // The expansions depend on the framed size, which the inset just changed.
    m_canvasManager->updateMinExpandWidth();
    // Padding is set a second time, after the expansions were recomputed for the new inset, so
    // that it is applied against them.
    m_canvasManager->setPadding(preset->padding());
    // recenterShapes treats the shot as having moved by half the size change. If the canvas grows
    // from 800 to 900 wide, every shape moves 50 to the right and stays on the same spot of the
    // shot.
    const QSizeF newSize = m_canvasManager->canvasSize();
    recenterShapes(snapshot, newSize.width(), newSize.height(), oldSize.width(), oldSize.height());
    d->setInsetRadius(preset->insetRadius());
    // The preset's single radius goes to every corner.
    d->setTopLeadingRadius(preset->radius());
    d->setTopTrailingRadius(preset->radius());
    d->setBtmLeadingRadius(preset->radius());
    d->setBtmTrailingRadius(preset->radius());
    d->setShadowRadius(preset->shadowRadius());
    BackgroundManager* backgrounds = m_canvasManager->backgroundManager();
    backgrounds->setBackgroundView(backgrounds->background(preset->backgroundId()));
    // Fitting runs last, once padding, inset and aspect ratio have settled the final canvas size.
    fitCanvasInView();
}

// Returns false when no preset is selected. Otherwise it compares field by field and returns true
// at the first difference. Only the top-leading corner stands for the device's radii.
bool ImagePaletteContext::presetDiffersFromCanvas() const {
    const Preset* preset = m_presetManager->preset();
    if (!preset) return false;
    const Device* d = device();
    // The canvas keeps padding in thousandths, halves away from zero.
    const double storedPadding = std::round(preset->padding() * 1000) / 1000;
    if (m_canvasManager->padding() != storedPadding) return true;
    if (!(m_canvasManager->aspectRatio() == preset->aspectRatio())) return true;
    if (d->inset() != preset->inset()) return true;
    if (d->insetRadius() != preset->insetRadius()) return true;
    if (d->topLeadingRadius() != preset->radius()) return true;
    if (d->shadowRadius() != preset->shadowRadius()) return true;
    return m_canvasManager->backgroundManager()->backgroundView()->id() != preset->backgroundId();
}
