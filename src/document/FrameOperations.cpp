// The palette context's frame and background edits.
#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "platform/UndoManager.h"
#include "shared/ChangeAnimation.h"

#include <QPointer>

// For example, radius 20 with inset 8 gives content corners of radius 12.
void ImagePaletteContext::setInsetRadius(double x) {
    Device* d = device();
    d->setInsetRadius(x);
    // The content's corners sit concentric inside the card's, inset points in.
    d->setAllCornerRadii(x - d->inset());
}

// The undo step calls this method with the values swapped, so undoing registers the redo; the
// change itself runs in the canvas spring.
void ImagePaletteContext::setInsetRadiusWithUndo(double newValue, double oldValue) {
    m_undoManager->registerUndo(
        this, [this, newValue, oldValue] { setInsetRadiusWithUndo(oldValue, newValue); });
    withAnimation(Springs::canvas, [&] { setInsetRadius(newValue); });
}

void ImagePaletteContext::selectBackground(CustomBackground* background) {
    // Held in a QPointer, so if that background is destroyed before undo, undo selects null.
    QPointer<CustomBackground> previous = m_canvasManager->backgroundManager()->backgroundView();
    QPointer<CustomBackground> chosen = background;
    m_undoManager->registerUndo(this, [this, previous] { selectBackground(previous); });
    withAnimation(Springs::shape, [&] { applyBackground(chosen); });
}

// Applies without an undo step; selectBackground calls it inside the shape spring.
void ImagePaletteContext::applyBackground(CustomBackground* background) {
    m_canvasManager->backgroundManager()->setBackgroundView(background);
}
