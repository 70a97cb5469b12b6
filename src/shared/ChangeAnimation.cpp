/*
 * One file-scope optional holds the current spring; each scope object saves it when built and
 * restores it when destroyed, so scopes nest.
 */
#include "shared/ChangeAnimation.h"

namespace {
std::optional<SpringSpec> g_current;
}

std::optional<SpringSpec> currentChangeAnimation() {
    return g_current;
}

AnimatedChange::AnimatedChange(const SpringSpec& spring) : m_previous(g_current) {
    g_current = spring;
}

AnimatedChange::~AnimatedChange() {
    g_current = m_previous;
}

UnanimatedChange::UnanimatedChange() : m_previous(g_current) {
    g_current.reset();
}

UnanimatedChange::~UnanimatedChange() {
    g_current = m_previous;
}
