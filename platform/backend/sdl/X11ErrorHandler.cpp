#include "X11ErrorHandler.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace platform::sdl {

namespace {

// Read on whichever thread gets an error (the main thread for SDL's
// connection, the clipboard's thread for its own), so atomic.
std::atomic<XErrorHandler> g_previous{nullptr};
std::atomic<bool> g_installed{false};
std::atomic<Display*> g_quietDisplay{nullptr};
std::atomic<uint64_t> g_ignored{0};

// The errors a request about a window that was just destroyed can get:
// the window itself (BadWindow, BadDrawable) or, for focus and stacking
// requests on a window being unmapped, BadMatch.
bool names_gone_window(const XErrorEvent& error) {
    return error.error_code == BadWindow || error.error_code == BadDrawable || error.error_code == BadMatch;
}

// Runs inside Xlib with the connection locked: no requests on it here.
int on_x_error(Display* display, XErrorEvent* error) {
    if (display == g_quietDisplay.load()) return 0;
    if (names_gone_window(*error)) {
        [[maybe_unused]] const uint64_t before = g_ignored.fetch_add(1);
#ifndef NDEBUG
        if (before == 0) {
            std::fprintf(stderr, "X error %d ignored (request %d.%d on 0x%lx): the window is gone\n",
                         int(error->error_code), int(error->request_code), int(error->minor_code), error->resourceid);
        }
#endif
        return 0;
    }
    const XErrorHandler previous = g_previous.load();
    return previous ? previous(display, error) : 0;
}

}  // namespace

void X11ErrorHandler::Install() {
    if (g_installed.exchange(true)) return;
    g_previous = XSetErrorHandler(on_x_error);
}

void X11ErrorHandler::Uninstall() {
    if (!g_installed.exchange(false)) return;
    const XErrorHandler current = XSetErrorHandler(g_previous.load());
    // Someone installed a handler after ours and kept it: leave theirs.
    if (current != on_x_error) XSetErrorHandler(current);
}

void X11ErrorHandler::SetQuietDisplay(_XDisplay* display) { g_quietDisplay = display; }

}  // namespace platform::sdl
