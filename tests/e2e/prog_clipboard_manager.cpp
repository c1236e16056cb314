// A stand-in for the desktop's clipboard manager, for the end-to-end test that
// copied text outlives the program that copied it. It owns CLIPBOARD_MANAGER;
// asked to SAVE_TARGETS, it reads the clipboard's text from its owner, takes
// the clipboard itself and serves that text as UTF8_STRING from then on.
// Prints "ready" once it owns the manager selection and "kept <bytes>" after
// each save. Runs until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

namespace {

Display* display;
Window window;
Atom clipboard, manager, saveTargets, utf8, incr, property;

void reply(const XSelectionRequestEvent& request, Atom answered) {
    XSelectionEvent event{};
    event.type = SelectionNotify;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = answered;
    event.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&event));
    XFlush(display);
}

// Reads the property the owner filled, in pieces when it answers with INCR.
std::string read_answer() {
    std::string text;
    bool incremental = false;
    for (;;) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, property, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format, &count,
                           &after, &data);
        const bool announce = type == incr;
        if (data) {
            if (!announce) text.append(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        if (announce) {
            incremental = true;
        } else if (!incremental || count == 0) {
            return text;
        }
        XEvent event;
        do
            XNextEvent(display, &event);
        while (!(event.type == PropertyNotify && event.xproperty.atom == property &&
                 event.xproperty.state == PropertyNewValue));
    }
}

}  // namespace

int main() {
    display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                           CopyFromParent, CWEventMask, &attributes);
    clipboard = XInternAtom(display, "CLIPBOARD", False);
    manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    saveTargets = XInternAtom(display, "SAVE_TARGETS", False);
    utf8 = XInternAtom(display, "UTF8_STRING", False);
    incr = XInternAtom(display, "INCR", False);
    property = XInternAtom(display, "KEPT", False);
    XSetSelectionOwner(display, manager, window, CurrentTime);
    XFlush(display);
    std::printf("ready\n");
    std::fflush(stdout);

    std::string kept;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent request = event.xselectionrequest;
        if (request.selection == manager && request.target == saveTargets) {
            XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
            XFlush(display);
            XEvent answer;
            do
                XNextEvent(display, &answer);
            while (answer.type != SelectionNotify);
            kept = answer.xselection.property != None ? read_answer() : std::string();
            std::printf("kept %zu\n", kept.size());
            std::fflush(stdout);
            XSetSelectionOwner(display, clipboard, window, CurrentTime);
            reply(request, request.property);
        } else if (request.selection == clipboard && request.target == utf8) {
            XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(kept.data()), int(kept.size()));
            reply(request, request.property);
        } else {
            reply(request, None);
        }
    }
}
