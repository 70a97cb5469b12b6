/*
 * Keeps a process-wide registry of named widget factories, created on first use; registering a
 * name again replaces its factory, and make builds a widget only for a registered, non-empty
 * factory, otherwise returning null.
 */
#include "canvas/InspectorSlots.h"

#include <QHash>

namespace InspectorSlots {
namespace {
QHash<QString, Factory>& factories() {
    static QHash<QString, Factory> all;
    return all;
}
} // namespace

void registerFactory(const QString& name, Factory factory) {
    factories().insert(name, std::move(factory));
}

void unregisterFactory(const QString& name) {
    factories().remove(name);
}

bool has(const QString& name) {
    return factories().contains(name);
}

QWidget* make(const QString& name, ImagePaletteContext* ctx, QWidget* parent) {
    const auto it = factories().constFind(name);
    if (it == factories().constEnd() || !*it) return nullptr;
    return (*it)(ctx, parent);
}
} // namespace InspectorSlots
