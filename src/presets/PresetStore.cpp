/*
 * Keeps one list of presets per model container, found again as a direct child of that container,
 * loaded once and sorted with later creation times first. Insert and remove change both the list
 * and the stored rows, then emit presetsChanged.
 */
#include "presets/PresetStore.h"

#include "document/Preset.h"
#include "platform/ModelContainer.h"

#include <algorithm>

namespace {
// A guarded pointer, so shared() turns null again once the store is destroyed.
QPointer<PresetStore>& sharedStore() {
    static QPointer<PresetStore> store;
    return store;
}
} // namespace

PresetStore::PresetStore(ModelContainer* container) : QObject(container), m_container(container) {
    if (const auto loaded = Preset::fetchAll(container, this)) m_presets = *loaded;
    sort();
}

PresetStore* PresetStore::forContainer(ModelContainer* container) {
    if (!container) return nullptr;
    if (auto* existing = container->findChild<PresetStore*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new PresetStore(container);
}

PresetStore* PresetStore::shared() {
    return sharedStore();
}

void PresetStore::setSharedContainer(ModelContainer* container) {
    // A null container gives no store, so shared() becomes null.
    sharedStore() = forContainer(container);
}

void PresetStore::sort() {
    std::stable_sort(m_presets.begin(), m_presets.end(), [](const Preset* a, const Preset* b) {
        return a->createdTime() > b->createdTime();
    });
}

bool PresetStore::insert(Preset* preset) {
    if (!preset || m_presets.contains(preset)) return false;
    preset->setParent(this);
    const bool stored = Preset::insert(m_container, preset);
    // Ahead of any preset made in the same instant: the newest stands first.
    m_presets.prepend(preset);
    sort();
    Q_EMIT presetsChanged();
    return stored;
}

void PresetStore::remove(Preset* preset) {
    if (!preset || !m_presets.removeOne(preset)) return;
    Preset::remove(preset);
    Q_EMIT presetsChanged();
    // Freed only after the signal, so listeners still holding the pointer can read it while they
    // run.
    preset->deleteLater();
}
