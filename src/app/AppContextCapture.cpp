// Screen-capture commands and the selection masks.
#include "app/AppContext.h"

#include "app/MaskPanel.h"
#include "capture/SelectionContext.h"
#include "capture/SelectionMask.h"
#include "capture/WindowSelectionMask.h"
#include "shared/Panels.h"

#include <QApplication>
#include <QPointer>

namespace {

// A failed preparation shows no mask: a mask over nothing could only be dismissed blind, and
// capture must work again next time.
bool areaPrepared(const SelectionContext* ctx) {
    // The area mask needs the screen, the display and a frozen full-screen picture with an image;
    // lacking any one of them, the preparation counts as failed.
    const auto frozen = ctx->fullScreenResult();
    return ctx->screen() && ctx->display() && frozen && frozen->image;
}

bool windowsPrepared(const SelectionContext* ctx) {
    if (!ctx->screen() || !ctx->display()) return false;
    // Without a compositor the mask must show the frozen picture to be see-through.
    const auto backdrop = ctx->backdrop();
    return compositorRunning() || (backdrop && backdrop->image);
}

} // namespace

void AppContext::captureArea() {
    // Only one selection runs at a time: a second request is ignored until the flag is cleared,
    // which happens here on a failed preparation in showAreaMask or showWindowMask.
    if (isSelecting()) return;
    setIsSelecting(true);
    auto* ctx = new SelectionContext(this, this);
    // The context is a child of this object and may be deleted before preparation finishes; the
    // guard is then null and the callback does nothing.
    QPointer<SelectionContext> guard(ctx);
    ctx->prepareAreaSelection([this, guard] {
        if (guard) showAreaMask(guard);
    });
}

void AppContext::captureWindow() {
    if (isSelecting()) return;
    setIsSelecting(true);
    auto* ctx = new SelectionContext(this, this);
    QPointer<SelectionContext> guard(ctx);
    ctx->prepareWindowSelection([this, guard] {
        if (guard) showWindowMask(guard);
    });
}

// No mask and no isSelecting flag: the frozen full-screen picture becomes the result at once, and
// a missing picture just discards the context.
void AppContext::captureFullScreen() {
    auto* ctx = new SelectionContext(this, this);
    QPointer<SelectionContext> guard(ctx);
    ctx->prepareAreaSelection([this, guard] {
        if (!guard) return;
        guard->setResult(guard->fullScreenResult());
        if (guard->result())
            openPaletteLater(this, guard);
        else
            guard->deleteLater();
    });
}

void AppContext::showAreaMask(SelectionContext* selection) {
    // On failure the context is deleted later and the flag is cleared, so the next capture request
    // is accepted.
    if (!selection || !areaPrepared(selection)) {
        if (selection) selection->deleteLater();
        setIsSelecting(false);
        return;
    }
    auto* mask = new SelectionMask(this, selection);
    // The panel is tagged with kMaskIdentifier, which is how maskWindowIDs later finds it among
    // the top-level widgets.
    MaskPanel* panel = makeMaskPanel(kMaskIdentifier, mask);
    placeMaskPanel(panel, selection->screen(), selection->display());
}

void AppContext::showWindowMask(SelectionContext* selection) {
    if (!selection || !windowsPrepared(selection)) {
        if (selection) selection->deleteLater();
        setIsSelecting(false);
        return;
    }
    auto* mask = new WindowSelectionMask(this, selection);
    MaskPanel* panel = makeMaskPanel(kMaskIdentifier, mask);
    placeMaskPanel(panel, selection->screen(), selection->display());
}

bool AppContext::capturesCursor() const {
    // With no config the cursor is left out of the capture.
    return m_config && m_config->captureCursor();
}

QSet<quint32> AppContext::maskWindowIDs() const {
    QSet<quint32> masks;
    // Widgets with no native window yet have an internalWinId of 0 and are skipped.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (windowIdentifier(w) == kMaskIdentifier && w->internalWinId())
            masks.insert(quint32(w->internalWinId()));
    return masks;
}

void AppContext::closeMask() {
    closeMaskPanel();
}

void AppContext::deliverCapture(SelectionContext* context) {
    openPaletteLater(this, context);
}
