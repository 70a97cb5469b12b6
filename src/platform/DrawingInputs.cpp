/*
 * Keeps the current inputs and the running maker's stop flag in thread-locals. Scope installs
 * inputs and restores the previous ones when it ends. image reads the kept hash first, notes
 * makers while gathering, and otherwise makes and keeps. makeAll installs its stop flag only while
 * it runs.
 */
#include "platform/DrawingInputs.h"

#include <algorithm>
#include <utility>

namespace {
thread_local DrawingInputs* currentInputs = nullptr;
// What the maker running on this thread looks at to know it is to stop; null for none.
thread_local const std::atomic<bool>* stopOfMaker = nullptr;
} // namespace

// Saves what was current, so nested scopes unwind in reverse order.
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
    if (const auto hit = inputs->m_images.constFind(key); hit != inputs->m_images.constEnd()) {
        // A kept null image is one its maker could not make, so asking for it fails the drawing.
        if (hit->isNull()) inputs->m_failed = true;
        return *hit;
    }
    if (inputs->m_gathering) {
        // A linear scan keeps each key once, in the order first asked.
        const bool noted = std::any_of(inputs->m_missing.cbegin(), inputs->m_missing.cend(),
                                       [&](const Missing& m) { return m.key == key; });
        if (!noted) inputs->m_missing.append({key, make});
        return {};
    }
    QImage made = make();
    // A stopped maker's result is neither kept nor counted as a failure.
    if (!stopRequested()) {
        inputs->keep(key, made);
        if (made.isNull()) inputs->m_failed = true;
    }
    return made;
}

void DrawingInputs::fail() {
    if (currentInputs) currentInputs->m_failed = true;
}

bool DrawingInputs::stopRequested() {
    return stopOfMaker && stopOfMaker->load(std::memory_order_relaxed);
}

QList<QImage> DrawingInputs::makeAll(const QList<Maker>& makers, const std::atomic<bool>& stop) {
    // The outer flag is restored afterwards, so a makeAll nested inside a maker leaves it intact.
    const std::atomic<bool>* outer = std::exchange(stopOfMaker, &stop);
    QList<QImage> made;
    for (const Maker& make : makers) {
        // Checked before each maker, so none starts once stop is set.
        if (stop.load()) break;
        made << make();
    }
    stopOfMaker = outer;
    return made;
}

void DrawingInputs::gather() {
    m_gathering = true;
    m_missing.clear();
}

QList<DrawingInputs::Missing> DrawingInputs::takeMissing() {
    return std::exchange(m_missing, {});
}

void DrawingInputs::keep(const QString& key, const QImage& image) {
    m_images.insert(key, image);
}

void DrawingInputs::clear() {
    m_images.clear();
    m_missing.clear();
    m_gathering = false;
    m_failed = false;
}
