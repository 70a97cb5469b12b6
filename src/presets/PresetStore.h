#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "platform/ModelContainer.h"
class Preset;

// The live list of stored presets, newest first, shared by every palette: one object per
// preset, so a rename or an update in one palette shows in all of them, and an insert or a
// delete changes every popover at once.
class PresetStore : public QObject {
    Q_OBJECT
public:
    // The list of the store; made (and loaded) on first use, lives as long as the store.
    static PresetStore* forContainer(ModelContainer* container);
    // The application's store, once set; null before.
    static PresetStore* shared();
    static void setSharedContainer(ModelContainer* container);

    QList<Preset*> presets() const { return m_presets; }
    ModelContainer* container() const { return m_container; }

    // Adopts the preset and writes its row. A failed write keeps it listed for this session
    // and returns false.
    bool insert(Preset* preset);
    // Deletes the row and drops the preset from the list; the object goes later.
    void remove(Preset* preset);

Q_SIGNALS:
    void presetsChanged();

private:
    explicit PresetStore(ModelContainer* container);
    void sort();

    QPointer<ModelContainer> m_container;
    QList<Preset*> m_presets;
};
