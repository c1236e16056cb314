// With the display backend up, X requests about a window that is already
// gone fail quietly instead of ending the process: a destroyed window's
// coordinates and geometry, and the focus given to a destroyed or an
// unmapped window. Prints "survived" after them. With the argument "other"
// it then makes an error of another kind (an unknown atom), which must still
// end the program the usual way. Without it, it ends by leaving such an error
// unread on the backend's own connection, as SDL's wake-ups to a window
// closed just before do: the backend's shutdown must not die of it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <Backend.h>

int main(int argc, char** argv) {
    std::string error;
    if (platform::current_backend()->Init(&error) != B_OK) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // A connection of our own: the handler is the process's, whichever
    // connection the error comes from.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    const Window root = DefaultRootWindow(display);
    const Window gone = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    const Window unmapped = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, gone);

    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, gone, root, 0, 0, &x, &y, &child);  // BadWindow
    Window geometryRoot = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, gone, &geometryRoot, &x, &y, &width, &height, &border, &depth);  // BadDrawable
    XSetInputFocus(display, unmapped, RevertToNone, CurrentTime);                          // BadMatch
    XSync(display, False);
    std::printf("survived\n");
    std::fflush(stdout);

    if (argc > 1 && std::strcmp(argv[1], "other") == 0) {
        XGetAtomName(display, Atom(0x7FFFFFF));  // BadAtom
        XSync(display, False);
        std::printf("other error ignored\n");
        return 0;
    }
    XCloseDisplay(display);

    SDL_Window* probe = SDL_CreateWindow("Probe", 0, 0, 10, 10, SDL_WINDOW_HIDDEN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!probe || !SDL_GetWindowWMInfo(probe, &info) || info.subsystem != SDL_SYSWM_X11) return 2;
    SDL_DestroyWindow(probe);
    Display* backendDisplay = info.info.x11.display;
    const Window closed = XCreateSimpleWindow(backendDisplay, root, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(backendDisplay, closed);
    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = closed;
    wake.xclient.format = 32;
    XSendEvent(backendDisplay, closed, False, NoEventMask, &wake);  // BadWindow, read at shutdown
    XFlush(backendDisplay);
    return 0;
}
