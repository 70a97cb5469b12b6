#pragma once

#include "platform/ScreenCapture.h"
#include "shared/Panels.h"

#include <QString>
#include <functional>
#include <optional>

class AppContext;
class QScreen;
class SelectionContext;

// Both selection masks live in a panel with this identifier and find it again by it.
inline const QString kMaskIdentifier = QStringLiteral("tessarin - mask");

// A borderless, see-through panel above everything, outside the window manager's control so
// it covers the whole screen, panels and docks included. It is application modal, so while it
// is open it has the keyboard even when an alert was up before it. Not yet shown.
MaskPanel* makeMaskPanel(const QString& identifier, QWidget* content);

// Puts the panel exactly over `screen`, on the X pixels of `display` (the screen as the capture
// read it) where given, shows it in front and takes the keyboard so Return and Esc reach the
// mask. An empty frame at the origin when there is no screen.
void placeMaskPanel(MaskPanel* panel, QScreen* screen, const std::optional<CaptureDisplay>& display);

// Closes the open mask panel, if there is one.
void closeMaskPanel();

// Hands a finished capture to the palette opener on the GUI thread's next turn, then lets
// the selection context go.
void openPaletteLater(AppContext* appCtx, SelectionContext* context);

// Tests observe the palette opening here instead of AppContext::openPalette; an empty
// function restores it.
void setPaletteOpenerForTesting(std::function<void(AppContext*, SelectionContext*)> opener);
