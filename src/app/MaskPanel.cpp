#include "app/MaskPanel.h"

#include "app/AppContext.h"
#include "capture/SelectionContext.h"
#include "platform/WindowBehavior.h"
#include "shared/WindowPixels.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

std::function<void(AppContext*, SelectionContext*)>& paletteOpener() {
    static std::function<void(AppContext*, SelectionContext*)> opener;
    return opener;
}

// The server refuses a grab until the window is viewable, which comes a moment after show().
void grabKeyboardWhenMapped(QPointer<MaskPanel> panel, int attemptsLeft) {
    if (!panel || panel->isClosed() || attemptsLeft <= 0) return;
    if (QWindow* window = panel->windowHandle(); window && window->setKeyboardGrabEnabled(true))
        return;
    QTimer::singleShot(10, panel,
                       [panel, attemptsLeft] { grabKeyboardWhenMapped(panel, attemptsLeft - 1); });
}

} // namespace

MaskPanel* makeMaskPanel(const QString& identifier, QWidget* content) {
    auto* panel = new MaskPanel(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                             Qt::BypassWindowManagerHint | Qt::Tool);
    panel->setIdentifier(identifier);
    makeSeeThroughWindow(panel);
    panel->setAttribute(Qt::WA_NoSystemBackground);
    panel->setMovableByBackground(false);
    // Modal, and so in front of any modal window already up (an alert): otherwise that window
    // blocks the mask, which then passes its focus, and the Esc meant for it, to the window
    // it covers.
    panel->setWindowModality(Qt::ApplicationModal);
    panel->setContent(content);
    return panel;
}

void placeMaskPanel(MaskPanel* panel, QScreen* screen, const std::optional<CaptureDisplay>& display) {
    // Exactly the screen: a mask any larger would lie over the first row or column of the
    // monitor below or beside it. Where the monitor's last row or column of pixels ends on a
    // half pixel, Qt's painters reach it only from a point more, which its X window then
    // leaves out of sight.
    QRect geometry = screen ? screen->geometry() : QRect();
    if (screen && display)
        geometry.setSize(paintedSizeOver(display->nativeGeometry.size(), screen->devicePixelRatio()));
    panel->setGeometry(geometry);
    panel->show();
    if (display) WindowBehavior::placeOnPixels(panel, display->nativeGeometry);
    panel->raise();
    panel->activateWindow();
    if (QWidget* content = panel->content()) content->setFocus(Qt::OtherFocusReason);
    grabKeyboardWhenMapped(panel, 50);
}

void closeMaskPanel() {
    if (QWidget* mask = findWindowByIdentifier(kMaskIdentifier)) mask->close();
}

void openPaletteLater(AppContext* appCtx, SelectionContext* context) {
    if (!context) return;
    // The context outlives its mask until the palette has read it.
    context->setParent(appCtx);
    QPointer<SelectionContext> guard(context);
    QTimer::singleShot(0, appCtx, [appCtx, guard] {
        if (!guard) return;
        if (paletteOpener())
            paletteOpener()(appCtx, guard);
        else
            appCtx->openPalette(guard);
        guard->deleteLater();
    });
}

void setPaletteOpenerForTesting(std::function<void(AppContext*, SelectionContext*)> opener) {
    paletteOpener() = std::move(opener);
}
