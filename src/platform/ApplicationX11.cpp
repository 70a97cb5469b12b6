/*
 * Finds Qt's X11 native interface, or null without a GUI application or X11.
 */
#include "platform/ApplicationX11.h"

QNativeInterface::QX11Application* applicationX11() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}
