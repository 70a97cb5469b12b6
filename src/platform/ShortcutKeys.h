#pragma once

#include <QKeySequence>

class QKeyEvent;

// Whether a key press is the one-chord `shortcut` on the user's keyboard layout, as read from
// the press and the X keyboard map: a comma typed with Shift (as on a Russian layout) is Ctrl+,
// all the same, a Cyrillic key stands for the Latin letter of its place when the layouts hold
// one, and a key of the number pad is its plain key. A shortcut of more than one chord never
// matches: one key press cannot tell it.
namespace ShortcutKeys {
bool matches(QKeyEvent* event, const QKeySequence& shortcut);
}
