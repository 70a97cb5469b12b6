#include "annotation/core/ToolbarState.h"

void ToolbarState::setShowColorPickerPopover(bool value) {
    if (m_showColorPickerPopover == value) return;
    m_showColorPickerPopover = value;
    Q_EMIT showColorPickerPopoverChanged();
    Q_EMIT popoversChanged();
}

void ToolbarState::setShowRectPopover(bool value) {
    if (m_showRectPopover == value) return;
    m_showRectPopover = value;
    Q_EMIT showRectPopoverChanged();
    Q_EMIT popoversChanged();
}

void ToolbarState::setShowCirclePopover(bool value) {
    if (m_showCirclePopover == value) return;
    m_showCirclePopover = value;
    Q_EMIT showCirclePopoverChanged();
    Q_EMIT popoversChanged();
}

bool ToolbarState::isShown(Popover popover) const {
    switch (popover) {
    case Popover::colorPicker:
        return m_showColorPickerPopover;
    case Popover::rect:
        return m_showRectPopover;
    case Popover::circle:
        return m_showCirclePopover;
    }
    return false;
}

void ToolbarState::setShown(Popover popover, bool value) {
    switch (popover) {
    case Popover::colorPicker:
        setShowColorPickerPopover(value);
        break;
    case Popover::rect:
        setShowRectPopover(value);
        break;
    case Popover::circle:
        setShowCirclePopover(value);
        break;
    }
}
