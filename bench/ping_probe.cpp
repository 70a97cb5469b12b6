// How long a window leaves the window manager's ping unanswered: an X client answers
// _NET_WM_PING from its event loop, so the longest wait is the longest time its interface
// thread was away from that loop (a save that draws in one long turn shows here). Sends a
// ping every 10 ms to the window for the given seconds and prints the longest time to an
// answer (a ping still unanswered at the end counts until then). Stops early when the window
// is gone (a palette closes once its save is written).
//   bench/ping_probe WINDOW_ID SECONDS        (WINDOW_ID as xdotool prints it, or 0x...)
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WINDOW_ID SECONDS\n", argv[0]);
        return 2;
    }
    const xcb_window_t window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const double seconds = std::atof(argv[2]);
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // The answer is sent to the root window, to those that listen for its own or its
    // children's changes (clients differ in which).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS"), ping = atom(c, "_NET_WM_PING");

    std::map<uint32_t, double> waiting; // by the number a ping carries, when it was sent
    double longest = 0;
    uint32_t sent = 0, answered = 0;
    const double start = nowMs();
    double next = start;
    while (nowMs() - start < seconds * 1000) {
        if (nowMs() >= next) {
            xcb_client_message_event_t e{};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = window;
            e.type = protocols;
            e.data.data32[0] = ping;
            e.data.data32[1] = ++sent; // the timestamp field, returned as it is
            e.data.data32[2] = window;
            const xcb_void_cookie_t cookie = xcb_send_event_checked(
                c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
            waiting[sent] = nowMs();
            if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
                std::free(error);
                waiting.erase(sent--);
                break; // the window is gone
            }
            next += 10;
        }
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, std::max(0, int(next - nowMs())));
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
                if (m->type == protocols && m->data.data32[0] == ping &&
                    m->data.data32[2] == window) {
                    if (const auto it = waiting.find(m->data.data32[1]); it != waiting.end()) {
                        longest = std::max(longest, nowMs() - it->second);
                        waiting.erase(it);
                        ++answered;
                    }
                }
            }
            std::free(ev);
        }
    }
    for (const auto& [number, at] : waiting)
        longest = std::max(longest, nowMs() - at);
    std::printf("pings %u, answered %u, longest wait %.0f ms\n", sent, answered, longest);
    xcb_disconnect(c);
    return answered > 0 ? 0 : 1;
}
