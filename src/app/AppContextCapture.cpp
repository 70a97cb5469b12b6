// Screen-capture commands and the selection masks.
#include "app/AppContext.h"

void AppContext::captureArea() {}
void AppContext::captureWindow() {}
void AppContext::captureFullScreen() {}
void AppContext::showAreaMask(SelectionContext*) {}
void AppContext::showWindowMask(SelectionContext*) {}
