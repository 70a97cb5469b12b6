/*
 * Creates the single broadcaster on first use and keeps it for the rest of the process.
 */
#include "document/CanvasNotifications.h"

CanvasNotifications* CanvasNotifications::instance() {
    static CanvasNotifications* const shared = new CanvasNotifications;
    return shared;
}
