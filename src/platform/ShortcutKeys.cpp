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

    // A symbol the layout puts on a shifted level (the comma on a Russian one) when Shift only
    // chose it; a key whose symbol Shift leaves alone, or only capitalises, keeps its Shift.
    const bool shiftedSymbol = key == int(wanted.key()) &&
                               !wantedModifiers.testFlag(Qt::ShiftModifier) &&
                               pressed == (wantedModifiers | Qt::ShiftModifier);
    // A letter of a layout that is not Latin stands for the key's letter in a Latin one beside it.
    const bool nonLatinLetter = isNonLatinCharacter(key) && pressed == wantedModifiers;
    if (!shiftedSymbol && !nonLatinLetter) return false;
    // Only these ask the keyboard map, a round trip to the server.
    const quint32 symbol = X11KeyGrabber::keysymForKey(int(wanted.key()));
    const std::optional<X11KeyGrabber::KeyOnMap> onMap =
        symbol ? X11KeyGrabber::keyOnMap(event->nativeScanCode(), event->nativeModifiers())
               : std::nullopt;
    if (!onMap) return false;
    if (shiftedSymbol) return !X11KeyGrabber::sameSymbol(onMap->unshifted, symbol);
    return onMap->latin && X11KeyGrabber::sameSymbol(onMap->latin, symbol);
}
