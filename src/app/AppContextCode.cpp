// Code capture and opening an image from the clipboard.
#include "app/AppContext.h"

void AppContext::captureCode() {}
void AppContext::openImageFromClipboard() {}
void AppContext::openCodePalette(const QString&) {}
bool AppContext::openClipboardPalette(ImageSource*) { return false; }
