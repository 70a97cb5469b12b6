#include "platform/ShortcutKeys.h"

#include "platform/GlobalShortcutsX11.h"

#include <QKeyEvent>

namespace {
// A character outside Latin-1, as a letter of a Cyrillic or Greek layout is; Qt's keys of the
// keyboard's other keys (Escape, the arrows, ...) start above the characters.
bool isNonLatinCharacter(int key) {
    return key > 0xff && key < Qt::Key_Escape;
}
} // namespace

bool ShortcutKeys::matches(QKeyEvent* event, const QKeySequence& shortcut) {
    if (!event || shortcut.count() != 1) return false;
    const QKeyCombination wanted = shortcut[0];
    const Qt::KeyboardModifiers wantedModifiers = wanted.keyboardModifiers();
    const Qt::KeyboardModifiers pressed =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const int key = event->key();
    if (key == int(wanted.key()) && pressed == wantedModifiers) return true;

    // The rest asks the keyboard map what else the key stands for.
    const quint32 symbol = X11KeyGrabber::keysymForKey(int(wanted.key()));
    const std::optional<X11KeyGrabber::KeyOnMap> onMap =
        symbol ? X11KeyGrabber::keyOnMap(event->nativeScanCode(), event->nativeModifiers())
               : std::nullopt;
    if (!onMap) return false;
    // A symbol the layout puts on a shifted level (the comma on a Russian one): Shift only
    // chose it. A key whose symbol Shift leaves alone, or only capitalises, keeps its Shift.
    if (key == int(wanted.key()) && !wantedModifiers.testFlag(Qt::ShiftModifier) &&
        pressed == (wantedModifiers | Qt::ShiftModifier) &&
        !X11KeyGrabber::sameSymbol(onMap->unshifted, symbol))
        return true;
    // A letter of a layout that is not Latin stands for the key's letter in a Latin one beside it.
    return isNonLatinCharacter(key) && pressed == wantedModifiers && onMap->latin &&
           X11KeyGrabber::sameSymbol(onMap->latin, symbol);
}
