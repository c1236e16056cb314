/*
 * Simulates a display in memory: windows are records of size, focus and frame counts, and events
 * come from the injecting calls or from focus changes. The backend lists its live windows without
 * owning them; a window enters the list in CreateWindow and leaves it in Destroy. One
 * non-recursive mutex guards the backend and its windows, and listeners are called while it is
 * held, so a listener must not call back into the backend or a window on the same thread.
 * Clipboard reads can be made to wait by HoldClipboard until ReleaseClipboard, a cancel or a
 * deadline ends them.
 */
#include "HeadlessBackend.h"

#include <algorithm>
#include <chrono>

#include <OS.h>

namespace platform {

class HeadlessWindow : public BackendWindow {
public:
    HeadlessWindow(HeadlessBackend* newBackend, const BackendWindowOptions& newOptions,
                   BackendWindowListener* newListener)
        : backend(newBackend), listener(newListener), options(newOptions) {
        Clamp();
    }
    // Destroy locks the backend's mutex even when the window was destroyed before, so the backend
    // must outlive its windows.
    ~HeadlessWindow() override { Destroy(); }

    void Show() override {
        std::lock_guard lock(backend->mutex);
        if (destroyed || shown) return;
        shown = true;
        // As a window manager would: a newly shown window takes the focus.
        if (!options.popup) backend->ActivateLocked(this);
    }

    void Hide() override {
        std::lock_guard lock(backend->mutex);
        if (destroyed || !shown) return;
        shown = false;
        // Focus goes to no window rather than to another one; the hidden window still hears
        // Deactivated.
        if (backend->active == this) backend->ActivateLocked(nullptr);
    }

    void SetTitle(const std::string& title) override {
        std::lock_guard lock(backend->mutex);
        options.title = title;
    }

    void MoveTo(int32 x, int32 y) override {
        std::lock_guard lock(backend->mutex);
        options.x = x;
        options.y = y;
    }

    // Sends no Resized event, unlike UserResize: the listener isn't told of a size the program set
    // itself.
    void ResizeTo(int32 width, int32 height) override {
        std::lock_guard lock(backend->mutex);
        options.width = width;
        options.height = height;
        Clamp();
    }

    void SetSizeLimits(int32 minW, int32 maxW, int32 minH, int32 maxH) override {
        std::lock_guard lock(backend->mutex);
        options.minWidth = minW;
        options.maxWidth = maxW;
        options.minHeight = minH;
        options.maxHeight = maxH;
        Clamp();
    }

    void Activate() override {
        std::lock_guard lock(backend->mutex);
        if (!destroyed && shown && !options.popup) backend->ActivateLocked(this);
    }

    void Present(const BackendFrame& frame, int32, int32, int32, int32) override {
        // The test driver reads the window's own backing store; nothing to copy.
        std::lock_guard lock(backend->mutex);
        ++presents;
        frameWidth = frame.width;
        frameHeight = frame.height;
    }

    void Destroy() override {
        std::lock_guard lock(backend->mutex);
        if (destroyed) return;
        // Final: Show, Activate and Deliver do nothing from here on. As events are delivered under
        // the same mutex, none can reach the listener once Destroy has returned.
        destroyed = true;
        backend->Remove(this);
    }

    void SetCursor(int32 cursor) override {
        std::lock_guard lock(backend->mutex);
        // The cursor belongs to the backend, not the window, so the last call from any window
        // wins.
        backend->cursor = cursor;
    }

    // Called with the backend's mutex held.
    void Deliver(const BackendEvent& event) {
        if (!destroyed) listener->HandleBackendEvent(event);
    }

    HeadlessBackend* backend;
    BackendWindowListener* listener;  // not owned
    BackendWindowOptions options;
    bool shown = false;
    bool destroyed = false;
    int32 presents = 0;
    int32 frameWidth = 0, frameHeight = 0;  // device pixels of the last frame

    // Brings the size within the limits, and must run after each change to either. A maximum below
    // the minimum gives way to it: with a minimum of 200 and a maximum of 100, the width becomes
    // 200.
    void Clamp() {
        options.width =
            std::clamp(options.width, std::max(1, options.minWidth), std::max(options.minWidth, options.maxWidth));
        options.height =
            std::clamp(options.height, std::max(1, options.minHeight), std::max(options.minHeight, options.maxHeight));
    }
};

// A factor of zero or less becomes 1.
HeadlessBackend::HeadlessBackend(int32 newScaleFactor) : scaleFactor(std::max<int32>(1, newScaleFactor)) {}
HeadlessBackend::~HeadlessBackend() = default;

status_t HeadlessBackend::Init(std::string*) {
    std::lock_guard lock(mutex);
    // Lets Run block again after an earlier Stop.
    stopRequested = false;
    return B_OK;
}

void HeadlessBackend::Run() {
    std::unique_lock lock(mutex);
    // The flag is tested before sleeping, so a Stop that came between Init and Run isn't lost: Run
    // then returns at once.
    stopped.wait(lock, [this] { return stopRequested; });
}

void HeadlessBackend::Stop() {
    std::lock_guard lock(mutex);
    stopRequested = true;
    stopped.notify_all();
}

std::unique_ptr<BackendWindow> HeadlessBackend::CreateWindow(const BackendWindowOptions& options,
                                                             BackendWindowListener* listener) {
    auto window = std::make_unique<HeadlessWindow>(this, options, listener);
    // Taken after the window is made, so that on an exception from push_back the lock is released
    // first; the window's destructor needs the same mutex.
    std::lock_guard lock(mutex);
    windows.push_back(window.get());
    return window;
}

void HeadlessBackend::Beep() {
    std::lock_guard lock(mutex);
    // Counted for this backend alone, apart from the process-wide count that count_beep keeps.
    ++beeps;
}

uint32 HeadlessBackend::Modifiers() {
    std::lock_guard lock(mutex);
    return modifiers;
}

void HeadlessBackend::SetCursor(int32 newCursor) {
    std::lock_guard lock(mutex);
    cursor = newCursor;
}

std::string HeadlessBackend::ClipboardText() {
    std::lock_guard lock(mutex);
    return clipboard ? *clipboard : std::string();
}

void HeadlessBackend::SetClipboardText(const std::string& text) {
    ShareClipboardText(std::make_shared<const std::string>(text));
}

void HeadlessBackend::ShareClipboardText(std::shared_ptr<const std::string> text) {
    std::lock_guard lock(mutex);
    clipboard = std::move(text);
}

std::shared_ptr<const std::string> HeadlessBackend::SharedClipboardText(size_t limit) {
    std::lock_guard lock(mutex);
    // A text of exactly limit bytes passes. Null stands for both no text and too long a text;
    // ReadClipboardText tells the two apart by its status.
    if (clipboard && clipboard->size() > limit) return nullptr;
    return clipboard;
}

Backend::ClipboardRead HeadlessBackend::ReadClipboardText(size_t limit, const std::atomic<bool>& cancel,
                                                          bigtime_t deadline) {
    std::unique_lock lock(mutex);
    if (clipboardHeld) {
        // Counted under the same lock that the wait gives up, so ReleaseClipboard either sees this
        // read and waits for it, or has already ended the hold.
        clipboardReads++;
        clipboardChanged.notify_all();
        // Woken by a release; the cancel flag and the deadline are looked at
        // every few milliseconds.
        while (clipboardHeld && !cancel && system_time() < deadline)
            clipboardChanged.wait_for(lock, std::chrono::milliseconds(5));
        // The mutex stays held from here to the return, so ReleaseClipboard can't see the count
        // reach zero and reset the outcome before this read has looked at it.
        clipboardReads--;
        clipboardChanged.notify_all();
        // A cancel wins even over a release that came at the same time. A release wins over the
        // deadline, because only a clipboard still held counts as timed out.
        if (cancel) return ClipboardRead{nullptr, B_CANCELED};
        if (clipboardHeld) return ClipboardRead{nullptr, B_TIMED_OUT};
        if (clipboardOutcome != B_OK) return ClipboardRead{nullptr, clipboardOutcome};
    }
    // Reached at once when nothing is held, whatever cancel and deadline say, and after a release
    // with B_OK. The text is looked up now, so one published during the wait is the one returned.
    if (clipboard && clipboard->size() > limit) return ClipboardRead{nullptr, B_NOT_ALLOWED};
    return ClipboardRead{clipboard && !clipboard->empty() ? clipboard : nullptr, B_OK};
}

bool HeadlessBackend::ClipboardAnswersAtOnce() {
    std::lock_guard lock(mutex);
    return !clipboardHeld;
}

void HeadlessBackend::HoldClipboard() {
    std::lock_guard lock(mutex);
    clipboardHeld = true;
}

void HeadlessBackend::ReleaseClipboard(status_t outcome) {
    std::unique_lock lock(mutex);
    clipboardHeld = false;
    clipboardOutcome = outcome;
    clipboardChanged.notify_all();
    // Waiting gives up the mutex, which the reads need in order to finish.
    clipboardChanged.wait(lock, [&] { return clipboardReads == 0; });
    // Reset only after the last waiting read has taken its outcome.
    clipboardOutcome = B_OK;
}

int32 HeadlessBackend::WaitingClipboardReads() {
    std::lock_guard lock(mutex);
    return clipboardReads;
}

void HeadlessBackend::ScreenSize(int32* width, int32* height) {
    *width = 1280;
    *height = 1024;
}

bool HeadlessBackend::Inject(const BackendWindow* window, const BackendEvent& event) {
    std::lock_guard lock(mutex);
    HeadlessWindow* target = Find(window);
    if (target == nullptr) return false;
    // Set only for a window that was found; an event for one that is gone leaves the modifiers as
    // they were. A hidden window still receives events.
    modifiers = event.modifiers;
    target->Deliver(event);
    return true;
}

bool HeadlessBackend::ActivateWindow(const BackendWindow* window, bool refocus) {
    std::lock_guard lock(mutex);
    HeadlessWindow* target = Find(window);
    if (target == nullptr || !target->shown || target->options.popup) return false;
    // ActivateLocked ignores a window that is already active, so the focus is cleared first; the
    // listener then hears Deactivated followed by Activated.
    if (refocus && active == target) ActivateLocked(nullptr);
    ActivateLocked(target);
    return true;
}

bool HeadlessBackend::UserResize(const BackendWindow* window, int32 width, int32 height) {
    std::lock_guard lock(mutex);
    HeadlessWindow* target = Find(window);
    if (target == nullptr) return false;
    target->options.width = width;
    target->options.height = height;
    target->Clamp();
    BackendEvent event{};
    event.kind = BackendEvent::Resized;
    // The event carries the size after clamping, less one: a window of 300 by 200 reports 299 and
    // 199.
    event.x = float(target->options.width - 1);
    event.y = float(target->options.height - 1);
    target->Deliver(event);
    return true;
}

bool HeadlessBackend::GetWindowState(const BackendWindow* window, WindowState* state) {
    std::lock_guard lock(mutex);
    HeadlessWindow* target = Find(window);
    if (target == nullptr) return false;
    // The initializer below is positional, so its order must follow the members of WindowState.
    // When the window isn't found, *state is left untouched.
    const BackendWindowOptions& s = target->options;
    *state = {s.title,
              s.x,
              s.y,
              s.width,
              s.height,
              target->shown,
              active == target,
              s.popup,
              target->presents,
              target->frameWidth,
              target->frameHeight};
    return true;
}

int32 HeadlessBackend::BeepCount() {
    std::lock_guard lock(mutex);
    return beeps;
}

int32 HeadlessBackend::Cursor() {
    std::lock_guard lock(mutex);
    return cursor;
}

// The argument is only compared, never followed, so it may point to a window that is already gone.
// Call with the mutex held.
HeadlessWindow* HeadlessBackend::Find(const BackendWindow* window) {
    for (HeadlessWindow* w : windows)
        if (w == window) return w;
    return nullptr;
}

void HeadlessBackend::ActivateLocked(HeadlessWindow* window) {
    if (active == window) return;
    HeadlessWindow* previous = active;
    // Changed before either listener is called. The window losing the focus hears of it before the
    // one gaining it, and asking for the window already active sends nothing.
    active = window;
    BackendEvent event{};
    if (previous) {
        event.kind = BackendEvent::Deactivated;
        previous->Deliver(event);
    }
    if (window) {
        event.kind = BackendEvent::Activated;
        window->Deliver(event);
    }
}

void HeadlessBackend::Remove(HeadlessWindow* window) {
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    // Cleared directly rather than through ActivateLocked, so a window destroyed while active gets
    // no Deactivated event.
    if (active == window) active = nullptr;
}

// Linking this library makes the headless display the default, at one device pixel per unit; a
// test that wants another factor installs its own through set_backend.
std::unique_ptr<Backend> create_default_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace platform
