/*
 * Holds the process's one backend, made on first request and replaced through set_backend, beside
 * switches and counters kept for tests. The mutex guards the installed backend alone; pulses,
 * beeps and the manual clock are independent atomics. The clipboard methods are defaults that
 * bring shared and cancellable reads down to ClipboardText.
 */
#include "Backend.h"

#include <atomic>
#include <mutex>
#include <new>

#include "BackendGlobals.h"
#include "OS.h"

namespace platform {

namespace {
std::mutex backendMutex;
std::unique_ptr<Backend>& Installed() {
    static std::unique_ptr<Backend> backend;
    return backend;
}
std::atomic<bool> pulses{true};
std::atomic<int32> beeps{0};
std::atomic<bigtime_t> manualClock{0};
}  // namespace

Backend* current_backend() {
    std::lock_guard<std::mutex> g(backendMutex);
    std::unique_ptr<Backend>& backend = Installed();
    if (!backend) backend = create_default_backend();
    return backend.get();
}

void set_backend(std::unique_ptr<Backend> backend) {
    // Declared outside the locked block so that the replaced backend is destroyed after the mutex
    // is released; its destructor may then call current_backend without deadlocking.
    std::unique_ptr<Backend> old;
    {
        std::lock_guard<std::mutex> g(backendMutex);
        old = std::move(Installed());
        Installed() = std::move(backend);
    }
}

void set_automatic_pulses(bool on) { pulses = on; }
bool automatic_pulses() { return pulses; }

bigtime_t timer_clock() { return pulses ? system_time() : manualClock.load(); }
void set_manual_clock(bigtime_t now) { manualClock = now; }

void count_beep() { beeps++; }
int32 beep_count() { return beeps; }
void reset_beep_count() { beeps = 0; }

void Backend::ShareClipboardText(std::shared_ptr<const std::string> text) {
    SetClipboardText(text ? *text : std::string());
}

std::shared_ptr<const std::string> Backend::SharedClipboardText(size_t limit) {
    try {
        std::string text = ClipboardText();
        if (text.size() > limit) return nullptr;
        return std::make_shared<const std::string>(std::move(text));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Backend::ClipboardRead Backend::ReadClipboardText(size_t limit, const std::atomic<bool>&, bigtime_t) {
    std::shared_ptr<const std::string> text = SharedClipboardText(limit);
    // With a limit of 10, an 11-byte text came back null and gives B_NOT_ALLOWED; an empty text
    // gives null with B_OK.
    return ClipboardRead{text && !text->empty() ? text : nullptr, text ? B_OK : B_NOT_ALLOWED};
}

}  // namespace platform
