// Preloaded into a test (LD_PRELOAD), this makes its X server seem to have no Shape extension,
// as some servers have none: xcb answers every caller of this process that the extension is not
// there, libxcb itself included, which then closes the connection on any Shape request as it
// does on a server that lacks the extension. Xvfb has no option to leave Shape out.
#include <xcb/xcb.h>
#include <xcb/xcbext.h> // what an extension is: its name

#include <dlfcn.h>

#include <cstring>

extern "C" __attribute__((visibility("default"))) const xcb_query_extension_reply_t*
xcb_get_extension_data(xcb_connection_t* c, xcb_extension_t* extension) {
    using Lookup = const xcb_query_extension_reply_t* (*)(xcb_connection_t*, xcb_extension_t*);
    static const auto real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "xcb_get_extension_data"));
    if (extension && extension->name && std::strcmp(extension->name, "SHAPE") == 0) {
        static const xcb_query_extension_reply_t absent{}; // present = 0
        return &absent;
    }
    return real ? real(c, extension) : nullptr;
}
