/*
 * Writes window manager properties straight to the X server for windows SDL runs on X11, and
 * leaves windows on other drivers to SDL. The hints are applied in one pass: the parent through
 * SDL, then dialog type and modal state, then the Motif hints, then a flush. Two further functions
 * deal with a native window that has vanished behind SDL's back: one asks the server whether it
 * still exists, the other queues the event SDL will wait for. All of them get the display and
 * window id from the same helper.
 */
#include "SdlWindowManagerHints.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <vector>

namespace platform::sdl {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)

struct X11Window {
    Display* display = nullptr;
    ::Window window = 0;
};

// Fills out only on success; a null window or one on another video driver gives false.
bool x11_window(SDL_Window* window, X11Window* out) {
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to learn its layout, so it must be set before the
    // query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    out->display = info.info.x11.display;
    out->window = info.info.x11.window;
    return true;
}

// The Motif hints: which functions the window manager offers and which
// parts of the frame it draws.
enum : unsigned long {
    // Three separate bit sets share these numbers: 2 means decorations in the flags field, resize
    // among the functions and border among the decorations.
    kMwmHintsFunctions = 1,
    kMwmHintsDecorations = 2,
    kMwmFuncResize = 2,
    kMwmFuncMove = 4,
    kMwmFuncMinimize = 8,
    kMwmFuncMaximize = 16,
    kMwmFuncClose = 32,
    kMwmDecorBorder = 2,
    kMwmDecorResizeH = 4,
    kMwmDecorTitle = 8,
    kMwmDecorMenu = 16,
    kMwmDecorMinimize = 32,
    kMwmDecorMaximize = 64,
};

// A fixed-size window that can be closed and minimized gets functions 4 + 8 + 32 = 44 and
// decorations 2 + 8 + 16 + 32 = 58.
void set_motif_hints(const X11Window& x, const WindowManagerHints& hints) {
    unsigned long functions = kMwmFuncMove;
    unsigned long decorations = kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu;
    if (hints.resizable) {
        functions |= kMwmFuncResize;
        decorations |= kMwmDecorResizeH;
    }
    if (hints.minimizable) {
        functions |= kMwmFuncMinimize;
        decorations |= kMwmDecorMinimize;
    }
    // Maximizing changes the size, so it is offered only when resizing is too.
    if (hints.zoomable && hints.resizable) {
        functions |= kMwmFuncMaximize;
        decorations |= kMwmDecorMaximize;
    }
    if (hints.closable) functions |= kMwmFuncClose;
    // flags, functions, decorations, input mode, status
    long data[5] = {long(kMwmHintsFunctions | kMwmHintsDecorations), long(functions), long(decorations), 0, 0};
    Atom motif = XInternAtom(x.display, "_MOTIF_WM_HINTS", False);
    // Format 32 makes Xlib read an array of long, even where long has 64 bits; hence the type of
    // data.
    XChangeProperty(x.display, x.window, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(data), 5);
}

void set_dialog(const X11Window& x, bool modal) {
    Atom type = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(x.display, x.window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog),
                    1);
    if (!modal) return;
    // Before mapping the state is the property itself; SDL may have put
    // states of its own there already.
    Atom state = XInternAtom(x.display, "_NET_WM_STATE", False);
    Atom modalState = XInternAtom(x.display, "_NET_WM_STATE_MODAL", False);
    std::vector<Atom> states;
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads up to 64 atoms. A property that does not exist also returns Success, with format 0,
    // and so adds nothing to the list.
    if (XGetWindowProperty(x.display, x.window, state, 0, 64, False, XA_ATOM, &actualType, &actualFormat, &count,
                           &after, &data) == Success &&
        data) {
        if (actualFormat == 32) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; i++)
                if (atoms[i] != modalState) states.push_back(atoms[i]);
        }
        XFree(data);
    }
    // Any earlier copy was skipped above, so the modal state appears exactly once in the list that
    // replaces the property.
    states.push_back(modalState);
    XChangeProperty(x.display, x.window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), int(states.size()));
}

#endif

}  // namespace

void apply_window_manager_hints(SDL_Window* window, const WindowManagerHints& hints) {
    if (!window) return;
    // SDL sets the transient-for hint on X11 and the xdg parent on Wayland.
    if (hints.dialog && hints.parent) SDL_SetWindowModalFor(window, hints.parent);
#if defined(SDL_VIDEO_DRIVER_X11)
    X11Window x;
    // A build with X11 support may still run on Wayland; the parent set above is then all that
    // applies.
    if (!x11_window(window, &x)) return;
    if (hints.dialog) set_dialog(x, hints.parent != nullptr);
    // With all four allowed no Motif property is written, and whatever is there stays.
    if (!hints.resizable || !hints.closable || !hints.minimizable || !hints.zoomable) set_motif_hints(x, hints);
    XFlush(x.display);
#endif
}

bool native_window_exists(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    X11Window x;
    // Without an X11 handle there is nothing to ask, so the window counts as existing.
    if (!x11_window(window, &x)) return true;
    // A round trip; the BadWindow it gets when the window is gone is one
    // the process's error handler ignores.
    XWindowAttributes attributes;
    return XGetWindowAttributes(x.display, x.window, &attributes) != 0;
#else
    (void)window;
    return true;
#endif
}

void prepare_to_destroy_gone_window(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    X11Window x;
    if (!x11_window(window, &x)) return;
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.display = x.display;
    unmap.xunmap.event = x.window;
    unmap.xunmap.window = x.window;
    // Goes to the head of Xlib's local queue without involving the server, which no longer knows
    // the window.
    XPutBackEvent(x.display, &unmap);
#else
    (void)window;
#endif
}

}  // namespace platform::sdl
