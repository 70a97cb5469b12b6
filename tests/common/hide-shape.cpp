// Linked into a test, this makes its X server seem to have no Shape extension when the entry
// asks for it (TESSARIN_TEST_WITHOUT_SHAPE=1), as some servers have none: xcb answers every
// caller of the test's process that the extension is not there, libxcb itself included, which
// then closes the connection on any Shape request as it does on a server that lacks the
// extension. Xvfb has no option to leave Shape out.
//
// The test executable exports this function, and an executable's own
// definition comes before any library's: every call in the process, from Qt's plugins and from
// libxcb alike, reaches it. Nothing is preloaded, so the programs the test starts (xdotool,
// xrandr, the server and the window manager before it) see the server as it is, and a build
// with AddressSanitizer, whose runtime must come first of all libraries, runs it as any other.
#include <xcb/xcb.h>
#include <xcb/xcbext.h> // what an extension is: its name

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) const xcb_query_extension_reply_t*
xcb_get_extension_data(xcb_connection_t* c, xcb_extension_t* extension) {
    using Lookup = const xcb_query_extension_reply_t* (*)(xcb_connection_t*, xcb_extension_t*);
    static const auto real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "xcb_get_extension_data"));
    static const bool hidden = [] {
        const char* asked = std::getenv("TESSARIN_TEST_WITHOUT_SHAPE");
        return asked && std::strcmp(asked, "1") == 0;
    }();
    if (hidden && extension && extension->name && std::strcmp(extension->name, "SHAPE") == 0) {
        static const xcb_query_extension_reply_t absent{}; // present = 0
        return &absent;
    }
    return real ? real(c, extension) : nullptr;
}
