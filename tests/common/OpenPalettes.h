#pragma once

// The palettes a test's process has open, and the document behind one: what the command
// tests look at after a capture or an open from the clipboard.
#include "document/ImagePaletteContext.h"
#include "palette/PaletteWindow.h"
#include "shared/Panels.h"
#include <QApplication>
#include <QList>

namespace TestPalettes {

inline QList<CanvasPanel*> palettes() {
    QList<CanvasPanel*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<CanvasPanel*>(w); panel && !panel->isClosed())
            found << panel;
    return found;
}

inline ImagePaletteContext* ctxOf(QWidget* window) {
    return window->findChild<ImagePalette*>()->ctx();
}

} // namespace TestPalettes
