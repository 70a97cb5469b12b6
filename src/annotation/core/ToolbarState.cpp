#include "annotation/core/ToolbarState.h"

// Setting a flag to its current value returns early, so no signal fires without a change.
void ToolbarState::setShown(const QString& popover, bool value) {
    if (isShown(popover) == value) return;
    if (value)
        m_shown.insert(popover);
    else
        m_shown.remove(popover);
    Q_EMIT shownChanged(popover);
    Q_EMIT popoversChanged();
}
