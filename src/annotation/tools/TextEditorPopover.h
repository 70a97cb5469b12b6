#pragma once

class QWidget;
class TextShape;

// The popover that edits a label's text: a multi-line editor, as wide as the label and 100
// points high, that writes every keystroke into the label. It closes on a click outside it
// or on Esc, and then tells the label's view it is no longer shown.
namespace TextEditorPopover {
// Opens it above the pointer (the click that opened it was on the label). Null when no
// widgets can be shown.
QWidget* open(TextShape* text, QWidget* parent);
} // namespace TextEditorPopover
