#pragma once

#include <QMenu>

// A menu whose items' shortcuts act while it is open. Qt hands an action's shortcut to it only
// through a window the action is shown in (a menu bar, a tool bar): a menu that pops up on its
// own, as the tray's does, is no such window, and its keys would be labels only. Here a key
// pressed in the open menu, or in an open submenu made as a ShortcutMenu with the menu as its
// parent, chooses the enabled item of the whole menu that carries it as its shortcut: the menu
// closes and the item is triggered, as when it is clicked. A key held from before the menu
// opened, which only repeats into it, chooses nothing. With the menu closed the keys do
// nothing: they are its items' keys, not the application's.
class ShortcutMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;

    // The item of this menu or of its submenus whose shortcut `event` presses, if any.
    QAction* actionForKey(QKeyEvent* event) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The menu this one was opened from, up to the first; itself for the first.
    ShortcutMenu* topMenu();
};
