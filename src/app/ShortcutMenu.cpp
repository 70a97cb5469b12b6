#include "app/ShortcutMenu.h"

#include "platform/ShortcutKeys.h"

#include <QKeyEvent>

namespace {

QAction* findAction(const QMenu* menu, QKeyEvent* event) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled()) continue;
        if (const QMenu* submenu = action->menu()) {
            if (QAction* found = findAction(submenu, event)) return found;
            continue;
        }
        for (const QKeySequence& shortcut : action->shortcuts())
            if (ShortcutKeys::matches(event, shortcut)) return action;
    }
    return nullptr;
}

} // namespace

QAction* ShortcutMenu::actionForKey(QKeyEvent* event) const {
    return findAction(this, event);
}

ShortcutMenu* ShortcutMenu::topMenu() {
    ShortcutMenu* top = this;
    while (auto* up = qobject_cast<ShortcutMenu*>(top->parentWidget()))
        top = up;
    return top;
}

void ShortcutMenu::keyPressEvent(QKeyEvent* event) {
    ShortcutMenu* top = topMenu();
    QAction* action = event->isAutoRepeat() ? nullptr : top->actionForKey(event);
    if (!action) {
        QMenu::keyPressEvent(event);
        return;
    }
    event->accept();
    // Closed first, submenus with it, as a click on the item closes it before the item acts: a
    // window the item brings up comes up over no menu.
    top->hide();
    action->trigger();
}
