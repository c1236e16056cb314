#include "WaylandClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>
#include <mutex>
#include <thread>
#include <vector>

#include <Errors.h>
#include <OS.h>

#include "WaylandQueue.h"

namespace platform::sdl {

namespace {

using Clock = std::chrono::steady_clock;

// How long a reader waits for the owner without any progress.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(1000);
// How often a waiting reader looks whether it was given up.
constexpr auto kCancelPoll = std::chrono::milliseconds(20);
// How long a transfer to a reader may stall before it is dropped.
constexpr auto kTransferTimeout = std::chrono::seconds(10);
// What a piece of the transfer to a reader may be at most.
constexpr size_t kChunk = 1 << 16;

// The types text is offered as, and asked for in this order of preference:
// all UTF-8 (X11's Latin-1 STRING is left to the X11 side of the desktop).
constexpr const char* kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT"};

bool is_text_type(const std::string& type) {
    return std::any_of(std::begin(kTextTypes), std::end(kTextTypes), [&](const char* t) { return type == t; });
}

}  // namespace

struct WaylandClipboard::Impl {
    wl_display* display = nullptr;
    std::unique_ptr<WaylandQueue> events;  // the queue our thread dispatches
    wl_event_queue* queue = nullptr;       // events's
    wl_seat* seat = nullptr;
    uint32_t seatVersion = 0;
    wl_keyboard* keyboard = nullptr;
    wl_data_device_manager* manager = nullptr;
    wl_data_device* device = nullptr;
    int wake[2] = {-1, -1};
    std::thread thread;

    // A selection or drag offered by another client (or by us), with the
    // types it announced.
    struct Offer {
        wl_data_offer* proxy;
        std::vector<std::string> types;
    };

    std::mutex lock;  // guards everything below; held while our queue dispatches
    bool stop = false;
    uint32_t serial = 0;                     // the newest input serial the compositor gave us
    Offer* selection = nullptr;              // what the seat's clipboard holds now; null for nothing
    Offer* dragged = nullptr;                // a drag over our windows: not ours to take
    wl_data_source* source = nullptr;        // ours while we own the clipboard
    std::shared_ptr<const std::string> own;  // its text

    // A transfer to one reader, written as the pipe takes it.
    struct Outgoing {
        int fd;
        std::shared_ptr<const std::string> data;
        size_t offset;
        Clock::time_point deadline;
    };
    std::vector<Outgoing> outgoing;

    std::mutex readLock;  // readers take turns

    void Wake() {
        const char c = 1;
        [[maybe_unused]] ssize_t n = write(wake[1], &c, 1);
    }

    void Loop();
    void WriteOutgoing(const pollfd* fds, size_t count);
    void DropOffer(Offer*& offer);
    void Destroy();

    void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static const wl_seat_listener seatListener;
    static const wl_keyboard_listener keyboardListener;
    static const wl_data_device_listener deviceListener;
    static const wl_data_offer_listener offerListener;
    static const wl_data_source_listener sourceListener;
};

// ---- Listeners (run on our thread, with the lock held) ----

void WaylandClipboard::Impl::Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
        seatVersion = std::min<uint32_t>(version, 5);
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, seatVersion));
        wl_seat_add_listener(seat, &seatListener, this);
    } else if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0 && !manager) {
        manager = static_cast<wl_data_device_manager*>(
            wl_registry_bind(registry, name, &wl_data_device_manager_interface, std::min<uint32_t>(version, 3)));
    }
}

const wl_seat_listener WaylandClipboard::Impl::seatListener = {
    [](void* data, wl_seat* seat, uint32_t capabilities) {
        auto* s = static_cast<Impl*>(data);
        const bool has = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
        if (has && !s->keyboard) {
            s->keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(s->keyboard, &keyboardListener, s);
        } else if (!has && s->keyboard) {
            if (s->seatVersion >= 3)
                wl_keyboard_release(s->keyboard);
            else
                wl_keyboard_destroy(s->keyboard);
            s->keyboard = nullptr;
        }
    },
    [](void*, wl_seat*, const char*) {},
};

// For the serials: a new selection must name recent input of ours.
const wl_keyboard_listener WaylandClipboard::Impl::keyboardListener = {
    [](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); },
    [](void* data, wl_keyboard*, uint32_t serial, wl_surface*, wl_array*) {
        static_cast<Impl*>(data)->serial = serial;
    },
    [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
    [](void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t, uint32_t) {
        static_cast<Impl*>(data)->serial = serial;
    },
    [](void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t, uint32_t, uint32_t) {
        static_cast<Impl*>(data)->serial = serial;
    },
    [](void*, wl_keyboard*, int32_t, int32_t) {},
};

const wl_data_offer_listener WaylandClipboard::Impl::offerListener = {
    [](void* data, wl_data_offer*, const char* type) { static_cast<Offer*>(data)->types.emplace_back(type); },
    [](void*, wl_data_offer*, uint32_t) {},
    [](void*, wl_data_offer*, uint32_t) {},
};

const wl_data_device_listener WaylandClipboard::Impl::deviceListener = {
    // A new offer; its types follow at once, then a selection or an enter names it.
    [](void*, wl_data_device*, wl_data_offer* proxy) {
        auto* offer = new Offer{proxy, {}};
        wl_data_offer_add_listener(proxy, &offerListener, offer);
    },
    [](void* data, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer* proxy) {
        auto* s = static_cast<Impl*>(data);
        s->DropOffer(s->dragged);
        if (proxy) s->dragged = static_cast<Offer*>(wl_data_offer_get_user_data(proxy));
    },
    [](void* data, wl_data_device*) {
        auto* s = static_cast<Impl*>(data);
        s->DropOffer(s->dragged);
    },
    [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void* data, wl_data_device*) {
        auto* s = static_cast<Impl*>(data);
        s->DropOffer(s->dragged);
    },
    [](void* data, wl_data_device*, wl_data_offer* proxy) {
        auto* s = static_cast<Impl*>(data);
        s->DropOffer(s->selection);
        if (proxy) s->selection = static_cast<Offer*>(wl_data_offer_get_user_data(proxy));
    },
};

const wl_data_source_listener WaylandClipboard::Impl::sourceListener = {
    [](void*, wl_data_source*, const char*) {},
    // A reader wants our text: it gets it through the pipe, as fast as it reads.
    [](void* data, wl_data_source*, const char* type, int32_t fd) {
        auto* s = static_cast<Impl*>(data);
        if (!s->own || !is_text_type(type)) {
            close(fd);
            return;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        s->outgoing.push_back({fd, s->own, 0, Clock::now() + kTransferTimeout});
    },
    // Another client took the clipboard.
    [](void* data, wl_data_source* source) {
        auto* s = static_cast<Impl*>(data);
        if (source == s->source) {
            s->source = nullptr;
            s->own.reset();
        }
        wl_data_source_destroy(source);
    },
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*, uint32_t) {},
};

void WaylandClipboard::Impl::DropOffer(Offer*& offer) {
    if (!offer) return;
    wl_data_offer_destroy(offer->proxy);
    delete offer;
    offer = nullptr;
}

// ---- Opening and closing ----

std::unique_ptr<WaylandClipboard> WaylandClipboard::Open(wl_display* display) {
    if (!display) return nullptr;
    auto impl = std::make_unique<Impl>();
    Impl& s = *impl;
    s.display = display;
    if (pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    s.events = std::make_unique<WaylandQueue>(
        display, [&s](wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
            s.Global(registry, name, interface, version);
        });
    s.queue = s.events->Queue();
    // The globals, then the seat's capabilities (its keyboard).
    wl_display_roundtrip_queue(display, s.queue);
    if (!s.seat || !s.manager) {
        s.Destroy();
        return nullptr;
    }
    s.device = wl_data_device_manager_get_data_device(s.manager, s.seat);
    wl_data_device_add_listener(s.device, &Impl::deviceListener, &s);
    wl_display_roundtrip_queue(display, s.queue);

    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->Loop(); });
    return std::unique_ptr<WaylandClipboard>(new WaylandClipboard(std::move(impl)));
}

WaylandClipboard::WaylandClipboard(std::unique_ptr<Impl> newImpl) : impl(std::move(newImpl)) {}

WaylandClipboard::~WaylandClipboard() {
    {
        std::lock_guard guard(impl->lock);
        impl->stop = true;
    }
    impl->Wake();
    impl->thread.join();
    impl->Destroy();
}

void WaylandClipboard::Impl::Destroy() {
    for (Outgoing& t : outgoing)
        close(t.fd);
    outgoing.clear();
    DropOffer(selection);
    DropOffer(dragged);
    if (source) wl_data_source_destroy(source);
    if (device) wl_data_device_destroy(device);
    if (keyboard) wl_keyboard_destroy(keyboard);
    if (seat) wl_seat_destroy(seat);
    if (manager) wl_data_device_manager_destroy(manager);
    events.reset();
    queue = nullptr;
    for (int fd : wake) {
        if (fd >= 0) close(fd);
    }
}

// ---- The thread ----

// Reads from the display together with SDL (libwayland lets several threads
// read, each dispatching its own queue), and feeds the readers of our text.
void WaylandClipboard::Impl::Loop() {
    // A reader that goes away mid-transfer must cost a failed write (EPIPE),
    // not the process: the signal stays blocked, and pending, on this thread.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    // A connection that failed (the compositor went away) stays failed; the
    // thread ends then rather than spin, and SDL reports the loss.
    std::unique_lock guard(lock);
    while (!stop) {
        bool failed = false;
        while (!failed && wl_display_prepare_read_queue(display, queue) != 0)
            failed = wl_display_dispatch_queue_pending(display, queue) < 0;
        if (failed) break;
        wl_display_flush(display);
        std::vector<pollfd> fds = {{wl_display_get_fd(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
        for (const Outgoing& t : outgoing)
            fds.push_back({t.fd, POLLOUT, 0});
        guard.unlock();
        poll(fds.data(), fds.size(), 1000);
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            failed = wl_display_read_events(display) < 0;
        } else {
            wl_display_cancel_read(display);
        }
        char drain[64];
        while (read(wake[0], drain, sizeof drain) > 0) {
        }
        guard.lock();
        if (failed || wl_display_dispatch_queue_pending(display, queue) < 0) break;
        WriteOutgoing(fds.data() + 2, fds.size() - 2);
    }
}

// fds are the poll results of the transfers that were there before the
// dispatch (new ones come after them).
void WaylandClipboard::Impl::WriteOutgoing(const pollfd* fds, size_t count) {
    const auto now = Clock::now();
    for (size_t i = 0; i < outgoing.size(); i++) {
        Outgoing& t = outgoing[i];
        bool done = t.offset >= t.data->size();
        if (!done && i < count && fds[i].fd == t.fd && (fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const size_t n = std::min(kChunk, t.data->size() - t.offset);
            const ssize_t written = write(t.fd, t.data->data() + t.offset, n);
            if (written > 0) {
                t.offset += size_t(written);
                t.deadline = now + kTransferTimeout;
                done = t.offset >= t.data->size();
            } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                done = true;  // the reader went away
            }
        }
        if (done || t.deadline < now) {
            close(t.fd);
            t.fd = -1;
        }
    }
    std::erase_if(outgoing, [](const Outgoing& t) { return t.fd < 0; });
}

// ---- Reading and writing ----

Backend::ClipboardRead WaylandClipboard::Read(size_t limit, const std::atomic<bool>& cancel, bigtime_t deadline) {
    std::lock_guard reading(impl->readLock);
    Impl& s = *impl;
    int pipe[2];
    {
        std::lock_guard guard(s.lock);
        if (s.source && s.own) {
            if (s.own->size() > limit) return {nullptr, B_NOT_ALLOWED};
            return {s.own->empty() ? nullptr : s.own, B_OK};
        }
        if (!s.selection) return {};
        const char* type = nullptr;
        for (const char* t : kTextTypes) {
            const auto& types = s.selection->types;
            if (std::find(types.begin(), types.end(), t) != types.end()) {
                type = t;
                break;
            }
        }
        if (!type || pipe2(pipe, O_CLOEXEC) != 0) return {};
        wl_data_offer_receive(s.selection->proxy, type, pipe[1]);
        wl_display_flush(s.display);
    }
    close(pipe[1]);

    auto text = std::make_shared<std::string>();
    status_t status = B_OK;
    char buffer[1 << 16];
    auto progress = Clock::now();
    for (;;) {
        if (cancel) {
            status = B_CANCELED;
            break;
        }
        // Too slow in all, or silent: give up; the owner's writes then fail.
        if (system_time() >= deadline || Clock::now() >= progress + kAnswerTimeout) {
            status = B_TIMED_OUT;
            break;
        }
        pollfd fd = {pipe[0], POLLIN, 0};
        if (poll(&fd, 1, int(kCancelPoll.count())) == 0) continue;
        const ssize_t n = read(pipe[0], buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            status = B_ERROR;
            break;
        }
        if (text->size() + size_t(n) > limit) {
            status = B_NOT_ALLOWED;  // refused as soon as it passes the reader's limit
            break;
        }
        try {
            text->append(buffer, size_t(n));
        } catch (const std::bad_alloc&) {
            status = B_NOT_ALLOWED;
            break;
        }
        progress = Clock::now();
    }
    close(pipe[0]);
    if (status != B_OK) return {nullptr, status};
    if (!is_utf8_text(*text)) return {nullptr, B_BAD_DATA};
    if (text->empty()) return {};
    return {std::move(text), B_OK};
}

void WaylandClipboard::Write(std::shared_ptr<const std::string> text) {
    if (!text) text = std::make_shared<const std::string>();
    Impl& s = *impl;
    {
        std::lock_guard guard(s.lock);
        wl_data_source* previous = s.source;
        s.own = std::move(text);
        s.source = wl_data_device_manager_create_data_source(s.manager);
        wl_data_source_add_listener(s.source, &Impl::sourceListener, &s);
        for (const char* type : kTextTypes)
            wl_data_source_offer(s.source, type);
        wl_data_device_set_selection(s.device, s.source, s.serial);
        // After the new selection, so that the clipboard is never empty between.
        if (previous) wl_data_source_destroy(previous);
        wl_display_flush(s.display);
    }
    s.Wake();
}

}  // namespace platform::sdl
