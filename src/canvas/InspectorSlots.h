#pragma once

#include <QString>
#include <functional>

class ImagePaletteContext;
class QWidget;

// Places in the inspector that other areas of the palette fill with their own controls: the
// background picker ("Backgrounds"), the preset button ("PresetCtrl"), the aspect-ratio button
// of the padding row ("AspectRatioPanel") and the inspector of a code card
// ("CodeViewInspector"). A place without a registered control stays empty.
namespace InspectorSlots {
using Factory = std::function<QWidget*(ImagePaletteContext* ctx, QWidget* parent)>;

void registerFactory(const QString& name, Factory factory);
void unregisterFactory(const QString& name);
bool has(const QString& name);
// The control for the place, or null when none is registered.
QWidget* make(const QString& name, ImagePaletteContext* ctx, QWidget* parent);
} // namespace InspectorSlots
