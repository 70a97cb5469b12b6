#include "platform/DrawingInputs.h"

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

QImage DrawingInputs::image(const QString& key, const std::function<QImage()>& make) {
    DrawingInputs* inputs = currentInputs;
    if (!inputs) return make();
    if (const auto hit = inputs->m_images.constFind(key); hit != inputs->m_images.constEnd())
        return *hit;
    QImage made = make();
    if (!made.isNull()) inputs->m_images.insert(key, made);
    return made;
}
