#pragma once

#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>

// The tool dock's popover flags for one palette. Each flag is its popover's two-way state:
// a tap in the dock sets it, dismissing the popover clears it. The host keeps the dock shown
// while any popover is open. A popover goes by a name: the colour button's is colorPicker, a
// tool's popover of variants takes the tool's name in the dock's tool set.
class ToolbarState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static inline const QString colorPicker = QStringLiteral("colorPicker");

    QSizeF offset() const { return m_offset; }
    double opacity() const { return m_opacity; }
    QSizeF polygenOffset() const { return m_polygenOffset; }

    bool isShown(const QString& popover) const { return m_shown.contains(popover); }
    void setShown(const QString& popover, bool value);
    bool showColorPickerPopover() const { return isShown(colorPicker); }
    void setShowColorPickerPopover(bool value) { setShown(colorPicker, value); }

    bool isAnyPopoverShown() const { return !m_shown.isEmpty(); }

Q_SIGNALS:
    // A popover's flag changed; popoversChanged follows.
    void shownChanged(const QString& popover);
    // Emitted with any flag's change.
    void popoversChanged();

private:
    QSizeF m_offset{0, 75};
    double m_opacity = 0;
    QSet<QString> m_shown;
    QSizeF m_polygenOffset{0, 10};
};
