#include "X11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <Errors.h>
#include <OS.h>
#include <Utf8.h>

#include "X11ErrorHandler.h"

namespace platform::sdl {

namespace {

using Clock = std::chrono::steady_clock;

// How long a reader waits for the owner without any progress.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(1000);
// How often a waiting reader looks whether it was given up.
constexpr auto kCancelPoll = std::chrono::milliseconds(20);
// How long an incremental transfer to a reader may stall before it is dropped.
constexpr auto kTransferTimeout = std::chrono::seconds(10);

// UTF-8 to Latin-1 for readers that ask for STRING; what Latin-1 lacks
// becomes '?'.
std::string to_latin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const Utf8Char c = utf8_decode(utf8.data() + i, utf8.size() - i);
        out += c.valid && c.code < 0x100 ? char(c.code) : '?';
        i += size_t(c.length);
    }
    return out;
}

std::string from_latin1(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (unsigned char c : latin1)
        out += utf8_encode(c);
    return out;
}

}  // namespace

struct X11Clipboard::Impl {
    Display* display = nullptr;
    Window window = 0;
    Atom clipboard = 0, targets = 0, utf8 = 0, text = 0, textPlain = 0, textPlainUtf8 = 0, incr = 0;
    Atom manager = 0, saveTargets = 0;  // the desktop's clipboard manager and its request
    // Where answers land on our window: a fresh one of these for each ask,
    // so that a late answer to a read given up is not taken for the next.
    Atom properties[4] = {};
    unsigned turn = 0;
    Atom property = 0;  // the current ask's
    size_t chunk = 0;   // largest piece put into one property
    int wake[2] = {-1, -1};
    std::thread thread;

    std::mutex lock;  // guards the display and everything below
    std::condition_variable changed;
    bool stop = false;
    std::shared_ptr<const std::string> own;  // our text while we own the selection

    // A transfer in pieces to one reader.
    struct Outgoing {
        Window requestor;
        Atom property;
        Atom type;
        std::shared_ptr<const std::string> data;
        size_t offset;
        Clock::time_point deadline;
    };
    std::vector<Outgoing> outgoing;
    bool handedOver = false;  // the clipboard manager took our text

    // The one read in progress (readers take turns through readLock).
    std::mutex readLock;
    enum { Idle, Waiting, Incremental, Done, Failed } readState = Idle;
    Atom readTarget = 0;
    std::string readText;
    size_t readLimit = 0;      // a longer text is refused rather than buffered
    bool readRefused = false;  // too long or too large to hold: not asked for again in another form
    Clock::time_point readProgress;

    void Wake() {
        const char c = 1;
        [[maybe_unused]] ssize_t n = write(wake[1], &c, 1);
    }

    void HandOver(std::unique_lock<std::mutex>& guard);
    void Loop();
    void Handle(const XEvent& event);
    void Answer(const XSelectionRequestEvent& request);
    void Continue(Outgoing& transfer);
    void Receive(bool incremental);
};

std::unique_ptr<X11Clipboard> X11Clipboard::Open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    if (pipe2(impl->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        XCloseDisplay(display);
        return nullptr;
    }
    // X errors on this connection are expected (a reader's window that
    // vanished mid-transfer) and ignored.
    X11ErrorHandler::Install();
    X11ErrorHandler::SetQuietDisplay(display);

    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    impl->window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                 CopyFromParent, CWEventMask, &attributes);
    impl->clipboard = XInternAtom(display, "CLIPBOARD", False);
    impl->targets = XInternAtom(display, "TARGETS", False);
    impl->utf8 = XInternAtom(display, "UTF8_STRING", False);
    impl->text = XInternAtom(display, "TEXT", False);
    impl->textPlain = XInternAtom(display, "text/plain", False);
    impl->textPlainUtf8 = XInternAtom(display, "text/plain;charset=utf-8", False);
    impl->incr = XInternAtom(display, "INCR", False);
    impl->manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    impl->saveTargets = XInternAtom(display, "SAVE_TARGETS", False);
    for (int i = 0; i < 4; i++)
        impl->properties[i] = XInternAtom(display, ("TW_CLIPBOARD" + std::to_string(i)).c_str(), False);
    impl->property = impl->properties[0];
    // A quarter of the largest request leaves room for the request's header.
    long maxRequest = XExtendedMaxRequestSize(display);
    if (maxRequest == 0) maxRequest = XMaxRequestSize(display);
    impl->chunk = std::min<size_t>(size_t(maxRequest), 1 << 18);
    XFlush(display);

    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->Loop(); });
    return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(impl)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<Impl> newImpl) : impl(std::move(newImpl)) {}

X11Clipboard::~X11Clipboard() {
    {
        std::unique_lock guard(impl->lock);
        impl->HandOver(guard);
        impl->stop = true;
    }
    impl->Wake();
    impl->thread.join();
    XDestroyWindow(impl->display, impl->window);
    XCloseDisplay(impl->display);
    X11ErrorHandler::SetQuietDisplay(nullptr);
    close(impl->wake[0]);
    close(impl->wake[1]);
}

// What we own would go with the process. A clipboard manager, if the desktop
// runs one, is asked to keep it (it reads the text from us while we wait).
void X11Clipboard::Impl::HandOver(std::unique_lock<std::mutex>& guard) {
    if (!own || XGetSelectionOwner(display, clipboard) != window) return;
    if (XGetSelectionOwner(display, manager) == 0) return;
    handedOver = false;
    XConvertSelection(display, manager, saveTargets, 0, window, CurrentTime);
    XFlush(display);
    Wake();
    changed.wait_for(guard, kAnswerTimeout, [&] { return handedOver; });
}

void X11Clipboard::Impl::Loop() {
    std::unique_lock guard(lock);
    while (!stop) {
        if (XEventsQueued(display, QueuedAfterReading) == 0) {
            guard.unlock();
            pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
            poll(fds, 2, 1000);
            char drain[64];
            while (read(wake[0], drain, sizeof drain) > 0) {
            }
            guard.lock();
            if (stop) break;
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            Handle(event);
        }
        const auto now = Clock::now();
        std::erase_if(outgoing, [&](const Outgoing& t) { return t.deadline < now; });
        XFlush(display);
    }
}

void X11Clipboard::Impl::Handle(const XEvent& event) {
    switch (event.type) {
    case SelectionRequest:
        Answer(event.xselectionrequest);
        break;
    case SelectionClear:
        if (event.xselectionclear.selection == clipboard) own.reset();
        break;
    case SelectionNotify:
        if (event.xselection.requestor != window) break;
        if (event.xselection.selection == manager) {
            handedOver = true;
            changed.notify_all();
            break;
        }
        if (readState != Waiting || event.xselection.target != readTarget) break;
        if (event.xselection.property != 0 && event.xselection.property != property) break;  // a late answer
        if (event.xselection.property == 0) {
            readState = Failed;
            changed.notify_all();
        } else {
            Receive(false);
        }
        break;
    case PropertyNotify: {
        const XPropertyEvent& p = event.xproperty;
        if (p.window == window) {
            if (p.atom == property && p.state == PropertyNewValue && readState == Incremental) Receive(true);
            break;
        }
        if (p.state != PropertyDelete) break;
        for (size_t i = 0; i < outgoing.size(); i++) {
            if (outgoing[i].requestor == p.window && outgoing[i].property == p.atom) {
                Continue(outgoing[i]);
                if (outgoing[i].data == nullptr) outgoing.erase(outgoing.begin() + i);
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}

void X11Clipboard::Impl::Answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Obsolete readers leave the property out and mean the target.
    reply.property = request.property != 0 ? request.property : request.target;

    if (request.selection != clipboard || !own) {
        reply.property = 0;
    } else if (request.target == targets) {
        const Atom offered[] = {targets, utf8, textPlainUtf8, text, XA_STRING, textPlain};
        XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), int(std::size(offered)));
    } else if (request.target == utf8 || request.target == textPlainUtf8 || request.target == text ||
               request.target == XA_STRING || request.target == textPlain) {
        std::shared_ptr<const std::string> data = own;
        Atom type = request.target == text ? utf8 : request.target;
        if (request.target == XA_STRING || request.target == textPlain) {
            data = std::make_shared<const std::string>(to_latin1(*own));
        }
        if (data->size() <= chunk) {
            XChangeProperty(display, request.requestor, reply.property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data->data()), int(data->size()));
        } else {
            // Too large for one request: announce the size and hand the text
            // over piece by piece, each after the reader deleted the last.
            XSelectInput(display, request.requestor, PropertyChangeMask);
            const long size = long(data->size());
            XChangeProperty(display, request.requestor, reply.property, incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            outgoing.push_back({request.requestor, reply.property, type, data, 0, Clock::now() + kTransferTimeout});
        }
    } else {
        reply.property = 0;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

// Sends the next piece of an incremental transfer; the empty piece after the
// last one ends it (data is then cleared).
void X11Clipboard::Impl::Continue(Outgoing& transfer) {
    const size_t remaining = transfer.data->size() - transfer.offset;
    const size_t n = std::min(remaining, chunk);
    XChangeProperty(display, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer.data->data() + transfer.offset), int(n));
    transfer.offset += n;
    transfer.deadline = Clock::now() + kTransferTimeout;
    if (n == 0) {
        transfer.data = nullptr;
        const bool more = std::any_of(outgoing.begin(), outgoing.end(),
                                      [&](const Outgoing& t) { return t.data && t.requestor == transfer.requestor; });
        if (!more) XSelectInput(display, transfer.requestor, NoEventMask);
    }
    XFlush(display);
}

// Reads the answer (or, incrementally, the next piece) from our window.
void X11Clipboard::Impl::Receive(bool incremental) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units; this asks for everything there is.
    if (XGetWindowProperty(display, window, property, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success) {
        readState = Failed;
        changed.notify_all();
        return;
    }
    readProgress = Clock::now();
    if (!incremental && type == incr) {
        // The owner sends pieces; deleting the property (done above) asks
        // for the first. Its announced size is a lower bound of the text.
        readRefused = format == 32 && count == 1 && (unsigned long)*reinterpret_cast<const long*>(data) > readLimit;
        readState = readRefused ? Failed : Incremental;
    } else if (format == 8 && count > 0) {
        if (count > readLimit - readText.size()) {
            readRefused = true;
            readState = Failed;
        } else {
            try {
                readText.append(reinterpret_cast<const char*>(data), count);
                if (!incremental) readState = Done;
            } catch (const std::bad_alloc&) {
                readRefused = true;
                readState = Failed;
            }
        }
        if (readState == Failed) std::string().swap(readText);  // give the memory back at once
    } else {
        // An empty piece ends an incremental transfer; an empty answer is no text.
        readState = Done;
    }
    if (data) XFree(data);
    if (readState == Done && (type == XA_STRING || readTarget == XA_STRING)) {
        try {
            readText = from_latin1(readText);
        } catch (const std::bad_alloc&) {
            std::string().swap(readText);
            readState = Failed;
        }
    }
    changed.notify_all();
}

Backend::ClipboardRead X11Clipboard::Read(size_t limit, const std::atomic<bool>& cancel, bigtime_t deadline) {
    std::lock_guard reading(impl->readLock);
    std::unique_lock guard(impl->lock);
    Impl& s = *impl;
    // Round trips here may queue events the loop has not seen: wake it.
    const Window owner = XGetSelectionOwner(s.display, s.clipboard);
    s.Wake();
    if (owner == s.window && s.own) {
        if (s.own->size() > limit) return {nullptr, B_NOT_ALLOWED};
        return {s.own->empty() ? nullptr : s.own, B_OK};
    }
    if (owner == 0) return {};

    // Gives the read up: the owner's later pieces find no read waiting.
    auto end = [&](status_t status) {
        s.readState = Impl::Idle;
        std::string().swap(s.readText);
        return Backend::ClipboardRead{nullptr, status};
    };
    for (Atom target : {s.utf8, Atom(XA_STRING)}) {
        s.readText.clear();
        s.readLimit = limit;
        s.readRefused = false;
        s.readTarget = target;
        s.readState = Impl::Waiting;
        s.readProgress = Clock::now();
        s.property = s.properties[s.turn++ % std::size(s.properties)];
        XDeleteProperty(s.display, s.window, s.property);
        XConvertSelection(s.display, s.clipboard, target, s.property, s.window, CurrentTime);
        XFlush(s.display);
        s.Wake();
        while (s.readState == Impl::Waiting || s.readState == Impl::Incremental) {
            // Woken by each piece; the reader's own limits are looked at in between.
            s.changed.wait_for(guard, kCancelPoll);
            if (cancel) return end(B_CANCELED);
            if (system_time() >= deadline || Clock::now() >= s.readProgress + kAnswerTimeout)
                return end(B_TIMED_OUT);  // too slow or silent: give up, leave its selection alone
        }
        const bool ok = s.readState == Impl::Done;
        s.readState = Impl::Idle;
        if (s.readRefused) return end(B_NOT_ALLOWED);
        if (!ok) continue;
        if (target == s.utf8 && !is_utf8_text(s.readText)) return end(B_BAD_DATA);
        if (s.readText.empty()) return {};
        try {
            return {std::make_shared<const std::string>(std::move(s.readText)), B_OK};
        } catch (const std::bad_alloc&) {
            return end(B_NOT_ALLOWED);
        }
    }
    return {};
}

void X11Clipboard::Write(std::shared_ptr<const std::string> text) {
    if (!text) text = std::make_shared<const std::string>();
    {
        std::lock_guard guard(impl->lock);
        impl->own = std::move(text);
        XSetSelectionOwner(impl->display, impl->clipboard, impl->window, CurrentTime);
        if (XGetSelectionOwner(impl->display, impl->clipboard) != impl->window) impl->own.reset();
        XFlush(impl->display);
    }
    impl->Wake();
}

}  // namespace platform::sdl
