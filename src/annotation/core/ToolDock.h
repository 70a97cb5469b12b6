#pragma once

#include "annotation/core/ToolbarState.h"
#include "document/Brush.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class ImagePaletteContext;
class QAction;
class DockActions;
class ToolDockColorPicker;

// The tools the dock offers, besides the select tool.
enum class DockTool { rect, circle, line, arrow, blur, text };

// How the dock recognises the current tool of a kind (by its class) and makes a new one with
// a red colour of the given type.
struct DockToolKind {
    std::function<bool(const Brush*)> is;
    std::function<BrushPtr(DrawableColorType)> make;
};
using DockToolSet = std::array<DockToolKind, 6>;

// The floating bar at the bottom of a palette's canvas area: select tool, rectangle and
// ellipse (each as outline or filled, chosen in a popover), line, arrow, blur and text tools,
// the colour button, the crop switch (plain frame around an image shot only) and the save and
// copy buttons. It keeps no tool state of its own: the current tool is the palette's, and its
// popover flags are the ToolbarState's. It also carries the palette's undo and redo shortcuts.
class ToolDock : public QWidget {
    Q_OBJECT
public:
    // `tools` are the kinds the dock offers (the application's are standardDockTools). The
    // save and copy buttons are taken from `actions` (which stays their owner's logic); a state
    // is made when none is given.
    ToolDock(ImagePaletteContext* ctx, DockToolSet tools, ToolbarState* state = nullptr,
             DockActions* actions = nullptr, QWidget* parent = nullptr);
    ~ToolDock() override;

    ToolbarState* state() const { return m_state; }
    ImagePaletteContext* ctx() const;

    void chooseSelectTool();
    // Line and arrow: a new tool with a red fill colour.
    void chooseNewTool(DockTool tool);
    // Blur, rectangle and ellipse: a new tool with a red colour of the given type.
    void chooseNewToolOfColorType(DockTool tool, DrawableColorType type);
    void chooseTextTool();
    void openPopover(ToolbarState::Popover popover);
    void toggleCropping();

    // Whether the current tool is of that kind (and colour type).
    bool isCurrent(DockTool tool) const;
    bool isCurrent(DockTool tool, DrawableColorType type) const;
    // The colour of an active glyph (the current annotation colour) or a dim one.
    QColor iconColor(bool active) const;
    QColor dimColor() const;
    bool hasCropButton() const;

    QWidget* popover(ToolbarState::Popover popover) const;
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildPopovers();
    void nameTools();
    void watchModels();
    void watchSelection();
    void refresh();
    void syncPopover(ToolbarState::Popover popover);

    QPointer<ImagePaletteContext> m_ctx;
    ToolbarState* m_state = nullptr;
    DockToolSet m_tools;
    QList<QWidget*> m_items;
    QWidget* m_rectGlyph = nullptr;
    QWidget* m_circleGlyph = nullptr;
    QWidget* m_cropDivider = nullptr;
    QWidget* m_cropButton = nullptr;
    ToolDockColorPicker* m_colorPicker = nullptr;
    QWidget* m_rectPopover = nullptr;
    QWidget* m_circlePopover = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
    QMetaObject::Connection m_selectionColor;
    QMetaObject::Connection m_brushType;
};
