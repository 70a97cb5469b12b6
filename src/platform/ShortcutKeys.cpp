#include "platform/ShortcutKeys.h"

#include <QKeyEvent>
#include <QtGui/private/qkeymapper_p.h>

bool ShortcutKeys::matches(QKeyEvent* event, const QKeySequence& shortcut) {
    if (!event || shortcut.count() != 1) return false;
    const int wanted = shortcut[0].toCombined();
    // Every key the press can stand for on this layout, as the shortcut map asks the keyboard.
    const QList<int> possible = QKeyMapper::possibleKeys(event);
    for (int combined : possible)
        if ((combined & ~int(Qt::KeypadModifier | Qt::GroupSwitchModifier)) == wanted) return true;
    return false;
}
