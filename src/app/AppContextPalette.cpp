// Opening a palette window for a capture result.
#include "app/AppContext.h"

void AppContext::openPalette(SelectionContext*) {}
