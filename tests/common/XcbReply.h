#pragma once

// An xcb reply (or anything else xcb hands over to be freed with free()), freed when it goes.
#include <cstdlib>
#include <memory>

struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, XcbFree>;
