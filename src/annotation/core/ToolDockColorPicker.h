#pragma once

#include "annotation/core/ToolbarState.h"
#include "shared/KeptPaint.h"

#include <QColor>
#include <QPointer>
#include <QAbstractButton>

class DockPopover;
class ImagePaletteContext;

// The dock's colour button: the current annotation colour on a rainbow disc. A press opens a
// popover of thirteen swatches; a swatch recolours the selected shape (with undo) and becomes
// the colour of new annotations. Picking leaves the popover open.
class ToolDockColorPicker : public QAbstractButton {
    Q_OBJECT
public:
    ToolDockColorPicker(ImagePaletteContext* ctx, ToolbarState* state, QWidget* parent = nullptr);

    void openColorPopover();
    QWidget* popover() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void syncPopover();

    QPointer<ImagePaletteContext> m_ctx;
    QPointer<ToolbarState> m_state;
    DockPopover* m_popover = nullptr;
    KeptPaint m_kept;
};

// One swatch of the colour popover.
class ToolbarColorPickButton : public QAbstractButton {
    Q_OBJECT
public:
    ToolbarColorPickButton(ImagePaletteContext* ctx, const QColor& color,
                           QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void pick();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ImagePaletteContext> m_ctx;
    QColor m_color;
};
