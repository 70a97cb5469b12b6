#pragma once

// The palettes a test's process has open, and the document behind one: what the command
// tests look at after a capture or an open from the clipboard.
#include "document/ImagePaletteContext.h"
#include "palette/PaletteWindow.h"
#include "shared/Panels.h"
#include <QApplication>
#include <QList>
#include <QPointer>

namespace TestPalettes {

inline QList<CanvasPanel*> palettes() {
    QList<CanvasPanel*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<CanvasPanel*>(w); panel && !panel->isClosed())
            found << panel;
    return found;
}

// Deletes every palette window, closed ones too, so none outlives the case that made it.
inline void deleteAll() {
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CanvasPanel*>(w)) windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
}

inline ImagePaletteContext* ctxOf(QWidget* window) {
    return window->findChild<ImagePalette*>()->ctx();
}

} // namespace TestPalettes
