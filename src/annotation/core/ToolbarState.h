#pragma once

#include <QObject>
#include <QSizeF>

// The tool dock's popover flags for one palette. Each flag is its popover's two-way state:
// a tap in the dock sets it, dismissing the popover clears it. The host keeps the dock shown
// while any popover is open.
class ToolbarState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QSizeF offset() const { return m_offset; }
    double opacity() const { return m_opacity; }
    QSizeF polygenOffset() const { return m_polygenOffset; }

    bool showColorPickerPopover() const { return m_showColorPickerPopover; }
    void setShowColorPickerPopover(bool value);
    bool showRectPopover() const { return m_showRectPopover; }
    void setShowRectPopover(bool value);
    bool showCirclePopover() const { return m_showCirclePopover; }
    void setShowCirclePopover(bool value);

    bool isAnyPopoverShown() const {
        return m_showColorPickerPopover || m_showRectPopover || m_showCirclePopover;
    }

    enum class Popover { colorPicker, rect, circle };
    bool isShown(Popover popover) const;
    void setShown(Popover popover, bool value);

Q_SIGNALS:
    void showColorPickerPopoverChanged();
    void showRectPopoverChanged();
    void showCirclePopoverChanged();
    // Emitted with any of the three.
    void popoversChanged();

private:
    QSizeF m_offset{0, 75};
    double m_opacity = 0;
    bool m_showColorPickerPopover = false;
    bool m_showRectPopover = false;
    bool m_showCirclePopover = false;
    QSizeF m_polygenOffset{0, 10};
};
