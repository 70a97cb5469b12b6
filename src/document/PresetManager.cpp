/*
 * Holds the palette's selected preset and signals only on a real change.
 */
#include "document/PresetManager.h"

#include "document/Preset.h"

void PresetManager::setPreset(Preset* value) {
    if (m_preset == value) return;
    m_preset = value;
    Q_EMIT presetChanged();
}
