#pragma once

#include <QGuiApplication>

// The X11 side of the application as Qt opened it (its connection, its display), or null when
// the application has no GUI or runs on another platform. A QCoreApplication is no
// QGuiApplication: qGuiApp would cast it all the same.
QNativeInterface::QX11Application* applicationX11();
