// An X11 clipboard owner that misbehaves, for the paste tests:
//   prog_clipboard_owner trickle TEXT MS  sends TEXT one byte every MS ms (INCR)
//   prog_clipboard_owner garbage          answers with bytes that are not UTF-8
//   prog_clipboard_owner refuse           announces text, then refuses to send it
//   prog_clipboard_owner silent           announces text, never answers a request
// It prints "owning" once the clipboard is its own, and runs until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Progress of one INCR transfer, kept between events. The requestor and property pick out the
// deletions that belong to it, and sent is the offset in the text of the next byte to send.
struct Transfer {
    Window requestor = 0;
    Atom property = 0;
    size_t sent = 0;
    bool active = false;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string text = argc > 2 ? argv[2] : "";
    const int ms = argc > 3 ? std::atoi(argv[3]) : 900;
    if (mode != "trickle" && mode != "garbage" && mode != "refuse" && mode != "silent") {
        std::fprintf(stderr, "usage: %s trickle TEXT MS | garbage | refuse | silent\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    // XSetSelectionOwner reports no failure, so the server is asked who owns the clipboard. The
    // answer also means the claim has been handled before "owning" is printed.
    if (XGetSelectionOwner(display, clipboard) != window) return 1;
    std::printf("owning\n");
    std::fflush(stdout);

    Transfer transfer;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionClear) return 0;
        // Under INCR the reader deletes the property to ask for more. Checking for PropertyDelete
        // matters because this program's own writes raise PropertyNotify as well, with
        // PropertyNewValue.
        if (event.type == PropertyNotify && transfer.active && event.xproperty.window == transfer.requestor &&
            event.xproperty.atom == transfer.property && event.xproperty.state == PropertyDelete) {
            // The reader asks for the next piece: one byte, after a while.
            usleep(useconds_t(ms) * 1000);
            // An empty piece ends the transfer. For "AB" the first deletion, that of the INCR
            // announcement, brings A, the second B, and the third zero bytes, after which active
            // is cleared.
            const size_t n = transfer.sent < text.size() ? 1 : 0;
            XChangeProperty(display, transfer.requestor, transfer.property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data() + transfer.sent), int(n));
            transfer.sent += n;
            if (n == 0) transfer.active = false;
            XFlush(display);
            continue;
        }
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = request.property;
        // Tested before the mode, so even refuse and silent offer UTF8_STRING and differ only once
        // the text itself is requested.
        if (request.target == targets) {
            const Atom offered[] = {targets, utf8};
            XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
        } else if (mode == "silent") {
            continue;
        } else if (mode == "refuse" || request.target != utf8) {
            // A property of None is how a selection owner refuses. Targets other than TARGETS and
            // UTF8_STRING end here in the trickle and garbage modes too.
            reply.property = 0;
        } else if (mode == "garbage") {
            // FF and FE never occur in UTF-8, and C0 80 is an overlong form; the valid characters
            // 41 lie between them.
            const unsigned char bytes[] = {0xFF, 0xFE, '4', '1', 0xC0, 0x80};
            XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace, bytes,
                            int(sizeof bytes));
        } else {
            // Selected before the property is written and announced, so that the reader's first
            // deletion cannot be missed; without that event the transfer would never start.
            XSelectInput(display, request.requestor, PropertyChangeMask);
            // Xlib takes format 32 data as an array of longs, whatever the width of a long, so the
            // size must not be an int.
            const long size = long(text.size());
            XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            // Only one transfer is tracked: a new request for the text replaces one still under
            // way and starts again from offset 0.
            transfer = Transfer{request.requestor, request.property, 0, true};
        }
        // Sent after the property is written, since the reader fetches it on receiving this event.
        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }
}
