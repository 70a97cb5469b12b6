#pragma once

#include <QObject>
#include <QPointer>

#include "document/Preset.h"

// The preset selected in one palette (none at first).
class PresetManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Null when none is selected, or when the selected preset was deleted.
    Preset* preset() const { return m_preset; }
    void setPreset(Preset* value);

Q_SIGNALS:
    void presetChanged();

private:
    QPointer<Preset> m_preset;
};
