#pragma once

#include "shared/AppServices.h"

class AppContext;

// The real services: the context's update check, the modal alert, the default browser and the
// About page.
AppServices contextServices(AppContext* context);
