#include "platform/DrawingInputs.h"

#include <algorithm>
#include <utility>

namespace {
thread_local DrawingInputs* currentInputs = nullptr;
} // namespace

DrawingInputs::Scope::Scope(DrawingInputs* inputs) : m_previous(currentInputs) {
    currentInputs = inputs;
}

DrawingInputs::Scope::~Scope() {
    currentInputs = m_previous;
}

DrawingInputs* DrawingInputs::current() {
    return currentInputs;
}

QImage DrawingInputs::image(const QString& key, const Maker& make) {
    DrawingInputs* inputs = currentInputs;
    if (!inputs) return make();
    if (const auto hit = inputs->m_images.constFind(key); hit != inputs->m_images.constEnd())
        return *hit;
    if (inputs->m_gathering) {
        const bool noted = std::any_of(inputs->m_missing.cbegin(), inputs->m_missing.cend(),
                                       [&](const Missing& m) { return m.key == key; });
        if (!noted) inputs->m_missing.append({key, make});
        return {};
    }
    QImage made = make();
    if (!made.isNull()) inputs->keep(key, made);
    return made;
}

void DrawingInputs::gather() {
    m_gathering = true;
    m_missing.clear();
}

QList<DrawingInputs::Missing> DrawingInputs::takeMissing() {
    m_gathering = false;
    return std::exchange(m_missing, {});
}

void DrawingInputs::keep(const QString& key, const QImage& image) {
    m_images.insert(key, image);
}

void DrawingInputs::clear() {
    m_images.clear();
    m_missing.clear();
    m_gathering = false;
}
