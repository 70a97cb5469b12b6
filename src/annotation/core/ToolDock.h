#pragma once

#include "annotation/core/ToolbarState.h"
#include "document/Brush.h"
#include "shared/KeptPaint.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ImagePaletteContext;
class QAction;
class DockActions;
class DockPopover;
class ToolDockColorPicker;

// What a glyph of the dock is drawn from, read from the dock as the glyph paints: whether its
// tool (or variant) is current, whether its popover is open, the colour scheme and the glyph
// colours.
struct DockGlyphLook {
    bool current = false;
    bool popoverShown = false;
    bool dark = false;
    QColor active;
    QColor dim;

    // The colour of an active glyph (the current annotation colour) or a dim one.
    QColor iconColor(bool isActive) const { return isActive ? active : dim; }
    // All of it, for a glyph kept while its look stays the same.
    QByteArray key() const {
        return QByteArray::number(int(current) | int(popoverShown) << 1 | int(dark) << 2) + ' ' +
               QByteArray::number(active.rgba64()) + ' ' + QByteArray::number(dim.rgba64());
    }
};
using DockGlyphPaint = std::function<void(QPainter&, const QRectF& box, const DockGlyphLook&)>;

// One variant of a tool (an outline or a filled shape), offered in the tool's popover.
struct DockToolVariant {
    QString name; // the option's object name
    QString toolTip;
    QSize size;
    DrawableColorType colorType;
    DockGlyphPaint paint;
};

// One tool the dock offers: its glyph, how the dock recognises the current tool as one of
// its kind (by its class), and how it makes a new one with a red colour of a given type. A
// tap on the glyph makes a new tool of `colorType`; a tool with variants opens a popover of
// them instead, and each variant makes its own.
struct DockTool {
    QString name;      // what the dock knows the tool by; its popover's flag takes the name too
    QString glyphName; // the glyph's object name
    QString toolTip;
    QSize size;
    DockGlyphPaint paint;
    std::function<bool(const Brush*)> is;
    std::function<BrushPtr(DrawableColorType)> make;
    DrawableColorType colorType = DrawableColorType::fill;
    QList<DockToolVariant> variants;
};
using DockToolSet = QList<DockTool>;

// The floating bar at the bottom of a palette's canvas area: the select tool, the glyphs of
// its tools in the order of its tool set, the colour button, the crop switch (plain frame
// around an image shot only) and the save and copy buttons. It keeps no tool state of its
// own: the current tool is the palette's, and its popover flags are the ToolbarState's. It
// also carries the palette's undo and redo shortcuts.
class ToolDock : public QWidget {
    Q_OBJECT
public:
    // `tools` are the tools the dock offers (the application's are standardDockTools). The
    // save and copy buttons are taken from `actions` (which stays their owner's logic); a state
    // is made when none is given.
    ToolDock(ImagePaletteContext* ctx, DockToolSet tools, ToolbarState* state = nullptr,
             DockActions* actions = nullptr, QWidget* parent = nullptr);
    ~ToolDock() override;

    ToolbarState* state() const { return m_state; }
    ImagePaletteContext* ctx() const;

    void chooseSelectTool();
    // Always a new tool of that name, with a red colour of the given type.
    void chooseNewToolOfColorType(const QString& tool, DrawableColorType type);
    // Sets a popover's flag (ToolbarState::colorPicker or a tool's name); never clears it.
    void openPopover(const QString& popover);
    void toggleCropping();

    // Whether the current tool is the named one (and of that colour type).
    bool isCurrent(const QString& tool) const;
    bool isCurrent(const QString& tool, DrawableColorType type) const;
    // The colour of an active glyph (the current annotation colour) or a dim one.
    QColor iconColor(bool active) const;
    QColor dimColor() const;
    // Whether the dock is drawn in a dark colour scheme.
    bool isDark() const;
    bool hasCropButton() const;

    QWidget* popover(const QString& popover) const;
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The dock's rounded plate and its shadow, as they lie in its rectangle.
    void paintPlate(QPainter& painter) const;
    KeptPaint m_plate;

    const DockTool* tool(const QString& name) const;
    DockGlyphLook glyphLook(const DockTool& tool,
                            std::optional<DrawableColorType> variant = std::nullopt) const;
    void tapTool(const DockTool& tool);
    void buildPopovers();
    void watchModels();
    void watchSelection();
    void refresh();
    void syncPopover(const QString& popover);

    QPointer<ImagePaletteContext> m_ctx;
    ToolbarState* m_state = nullptr;
    const DockToolSet m_tools;
    QList<QWidget*> m_items;
    QHash<QString, QWidget*> m_glyphs;
    QHash<QString, DockPopover*> m_popovers;
    QWidget* m_cropDivider = nullptr;
    QWidget* m_cropButton = nullptr;
    ToolDockColorPicker* m_colorPicker = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
    QMetaObject::Connection m_selectionColor;
    QMetaObject::Connection m_brushType;
};
