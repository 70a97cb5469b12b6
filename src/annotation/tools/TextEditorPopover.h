#pragma once

#include <QRect>

class QWidget;
class TextShape;

// The popover that edits a label's text: a multi-line editor, as wide as the label and 100
// points high, that writes every keystroke into the label. It closes on a click outside it
// or on Esc, and then tells the label's view it is no longer shown.
namespace TextEditorPopover {
// Opens it above the label, whose bounds on screen are given (global coordinates); with no
// bounds, above the pointer, which the opening click left on the label. Null when no widgets
// can be shown.
QWidget* open(TextShape* text, QWidget* parent, const QRect& labelOnScreen = QRect());
} // namespace TextEditorPopover
