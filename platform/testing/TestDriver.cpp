// Runs an application on the headless display and drives it through the same
// event path as the real display. Every action waits until the application
// has settled, judged by the looper registry, never by sleeping.
#include <TestDriver.h>

#include <cairo.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <Application.h>
#include <Clipboard.h>
#include <BackendGlobals.h>
#include <ChordKey.h>
#include <LooperRegistry.h>
#include <Messenger.h>
#include <OS.h>
#include <Sanitizers.h>
#include <Utf8.h>
#include <Window.h>

#include <WindowImpl.h>
#include <headless/HeadlessBackend.h>

namespace platform {

namespace {

// The limits below tell a hung application from a slow one. The sanitizers
// make memory-bound work several times slower (opening a 100 MiB file took
// 3 s of the 10 under ThreadSanitizer on an idle machine), more so on a
// loaded one, so their builds get five times as long.
constexpr int kSlowdown = kAddressSanitizer || kThreadSanitizer ? 5 : 1;

// The limit is 10 s, or 50 s under a sanitizer. It is kept in whole seconds because WaitForIdle
// prints count() as such.
constexpr auto kIdleTimeout = std::chrono::seconds(10 * kSlowdown);

// One application runs in a process at a time (be_app, the display).
std::atomic<bool> driverAlive{false};

// The keyboard reports Command (Ctrl) together with Control, as the real
// display does.
uint32 keyboard_modifiers(uint32 modifiers) {
    // Command alone becomes Command and Control; Shift alone stays as it is. Key and LayoutChord
    // go through here, while mouse events carry the caller's modifiers unchanged.
    return (modifiers & B_COMMAND_KEY) ? (modifiers | B_CONTROL_KEY) : modifiers;
}

}  // namespace

// State shared by the calling thread and the application's thread. The mutex guards app, started
// and finished; clock and queueOnly have no lock, so the driver must be used from one thread at a
// time.
struct TestDriver::Impl {
    HeadlessBackend* backend = nullptr;  // owned by the platform's backend slot
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    BApplication* app = nullptr;  // valid while running
    BMessenger appMessenger;
    bool started = false;
    bool finished = false;
    bigtime_t clock = 0;     // the windows' timer clock; see AdvanceTime
    bool queueOnly = false;  // inside WhileBusy: input is queued, not waited for

    // The native window of w, if w still lives and was shown.
    const BackendWindow* Native(BWindow* w) {
        const BackendWindow* native = nullptr;
        // w is compared by address and not dereferenced, so a pointer to a window already gone
        // simply yields null.
        for_each_window([&](BWindow* window, WindowImpl* impl) {
            if (window == w) native = impl->native.get();
        });
        return native;
    }

    bool IsActive(BWindow* w) {
        bool active = false;
        for_each_window([&](BWindow* window, WindowImpl* impl) {
            if (window != w) return;
            std::lock_guard lock(impl->attributesMutex);
            // A menu counts as active so that MouseDown sends the press straight to it instead of
            // activating it first.
            active = impl->active || impl->role == WindowRole::Menu;
        });
        return active;
    }
};

TestDriver::TestDriver(std::function<BApplication*()> makeApp, std::vector<std::string> launchPaths, int32 scaleFactor)
    : impl(std::make_unique<Impl>()) {
    // Testing and setting in one step means that two drivers constructed at once cannot both get
    // past.
    if (driverAlive.exchange(true)) {
        std::fprintf(stderr, "TestDriver: another driver's application is still running; one at a time\n");
        std::abort();
    }
    auto backend = std::make_unique<HeadlessBackend>(scaleFactor);
    // Taken before the move below, which leaves the local pointer empty.
    impl->backend = backend.get();
    set_backend(std::move(backend));
    set_automatic_pulses(false);
    // Matches impl->clock, which also starts at 0; AdvanceTime moves the two together.
    set_manual_clock(0);
    reset_beep_count();

    BApplication::SetLaunchPaths(launchPaths);

    // The application is made, run and deleted on this one thread. Everything set up above must be
    // in place first, since makeApp may already create windows.
    impl->thread = std::thread([this, makeApp = std::move(makeApp)] {
        BApplication* app = makeApp();
        {
            std::lock_guard lock(impl->mutex);
            impl->app = app;
            impl->appMessenger = BMessenger(nullptr, app);
            impl->started = true;
        }
        impl->changed.notify_all();
        app->Run();
        {
            // Cleared before the delete, because the startup loop calls app->IsRunning() under
            // this mutex and must not reach a deleted object.
            std::lock_guard lock(impl->mutex);
            impl->app = nullptr;
        }
        delete app;
        {
            // Set only after the delete, so once WaitForQuit returns true the application's
            // destructor has finished too.
            std::lock_guard lock(impl->mutex);
            impl->finished = true;
        }
        impl->changed.notify_all();
    });

    // Wait until Run has started the application's looper, then until the
    // launch messages have been handled.
    auto deadline = std::chrono::steady_clock::now() + kIdleTimeout;
    {
        std::unique_lock lock(impl->mutex);
        // finished is tested as well, since the application may have started and quit before this
        // thread looks.
        impl->changed.wait(lock, [&] { return impl->started || impl->finished; });
    }
    // Run does not signal changed when the looper starts, so its start is polled for.
    for (;;) {
        {
            std::lock_guard lock(impl->mutex);
            if (impl->finished || (impl->app && impl->app->IsRunning())) break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "TestDriver: the application did not start running\n");
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    WaitForIdle();
}

// The order matters: the thread is joined before the backend is removed, as the application may
// use it until deleted, and driverAlive is cleared last so that a new driver cannot install its
// backend in between.
TestDriver::~TestDriver() {
    bool finished;
    {
        // Only a copy is taken under the lock, because WaitForQuit locks the same non-recursive
        // mutex.
        std::lock_guard lock(impl->mutex);
        finished = impl->finished;
    }
    if (!finished) {
        // This is a request: an application that declines it runs into the abort below.
        impl->appMessenger.SendMessage(B_QUIT_REQUESTED);
        if (!WaitForQuit()) {
            std::fprintf(stderr, "TestDriver: the application did not quit when asked\n%s",
                         LooperRegistry::Describe().c_str());
            // Destruction cannot go on here, since the running thread still uses impl.
            std::abort();
        }
    }
    impl->thread.join();
    set_backend(nullptr);
    set_automatic_pulses(true);
    driverAlive = false;
}

void TestDriver::WaitForIdle() {
    // WhileBusy holds the window's lock, so the queued input cannot be handled until its callback
    // returns; waiting here would hold up the very release it waits for.
    if (impl->queueOnly) return;
    auto deadline = std::chrono::steady_clock::now() + kIdleTimeout;
    // Chosen to differ from a real count, so the first look cannot confirm anything. With a steady
    // count of 42 and idle loopers, the second look makes one confirmation and the third returns.
    uint64 last = ~uint64(0);
    int confirmations = 0;
    for (;;) {
        // An action may quit the application, which ends the wait normally.
        if (!AppRunning()) return;
        uint64 count = LooperRegistry::ActivityCount();
        bool idle = LooperRegistry::AllIdle();
        // Settled: idle in consecutive looks with nothing happening between.
        if (idle && count == last && count == LooperRegistry::ActivityCount()) {
            if (++confirmations >= 2) return;
        } else {
            confirmations = 0;
        }
        last = count;
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "TestDriver: the application did not become idle within %d s\n%s",
                         int(kIdleTimeout.count()), LooperRegistry::Describe().c_str());
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

bool TestDriver::AppRunning() const {
    std::lock_guard lock(impl->mutex);
    return !impl->finished;
}

bool TestDriver::WaitForQuit(int timeoutMs) {
    std::unique_lock lock(impl->mutex);
    // The condition is tested before the first wait, so a quit that already happened returns true
    // at once.
    return impl->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs) * kSlowdown,
                                  [&] { return impl->finished; });
}

std::vector<WindowInfo> TestDriver::Windows() const {
    std::vector<WindowInfo> list;
    for_each_window([&](BWindow* window, WindowImpl* w) {
        // Takes the attributes' own mutex and not the window's looper lock. The list is a
        // snapshot, so a window in it may be gone by the time the caller uses it.
        std::lock_guard lock(w->attributesMutex);
        list.push_back(WindowInfo{window, w->title, w->frame, w->hidden, w->active, w->role == WindowRole::Alert,
                                  w->role == WindowRole::FilePanel, w->role == WindowRole::Menu});
    });
    return list;
}

// Asks the backend, whereas WindowInfo::title is the window's own copy; comparing the two shows
// whether a title reached the display.
std::string TestDriver::DisplayTitle(BWindow* w) const {
    HeadlessBackend::WindowState state{};
    const BackendWindow* native = impl->Native(w);
    return native != nullptr && impl->backend->GetWindowState(native, &state) ? state.title : std::string();
}

BWindow* TestDriver::FindWindow(const std::string& title) const {
    for (const WindowInfo& info : Windows())
        if (!info.hidden && info.title == title) return info.window;
    return nullptr;
}

// Goes by the active flag alone, so a menu is not reported merely for being a menu, as
// Impl::IsActive would do.
BWindow* TestDriver::ActiveWindow() const {
    for (const WindowInfo& info : Windows())
        if (info.active) return info.window;
    return nullptr;
}

// ---- Input ----

namespace {

BackendEvent mouse_event(BackendEvent::Kind kind, BPoint where, uint32 buttons, int32 clicks, uint32 modifiers) {
    // The braces zero the fields not set here, such as wheelY, which Wheel fills in afterwards.
    BackendEvent e{};
    e.kind = kind;
    e.x = where.x;
    e.y = where.y;
    e.buttons = buttons;
    e.clicks = clicks;
    e.modifiers = modifiers;
    e.when = system_time();
    return e;
}

}  // namespace

void TestDriver::MouseDown(BWindow* w, BPoint where, uint32 buttons, int32 clicks, uint32 modifiers) {
    const BackendWindow* native = impl->Native(w);
    if (native == nullptr) return;
    // A click on an inactive window activates it first, as the window manager does.
    if (!impl->IsActive(w)) {
        impl->backend->ActivateWindow(native);
        // Lets the activation be handled before the press is queued. Inside WhileBusy this returns
        // at once, which is why the window should be active beforehand.
        WaitForIdle();
    }
    impl->backend->Inject(native, mouse_event(BackendEvent::MouseDown, where, buttons, clicks, modifiers));
    WaitForIdle();
}

void TestDriver::MouseUp(BWindow* w, BPoint where, uint32 modifiers) {
    // The window is looked up again because the press may have closed it; the release is then
    // dropped.
    if (const BackendWindow* native = impl->Native(w))
        impl->backend->Inject(native, mouse_event(BackendEvent::MouseUp, where, 0, 1, modifiers));
    WaitForIdle();
}

void TestDriver::MouseMove(BWindow* w, BPoint where, uint32 buttons, uint32 modifiers) {
    if (const BackendWindow* native = impl->Native(w))
        impl->backend->Inject(native, mouse_event(BackendEvent::MouseMoved, where, buttons, 1, modifiers));
    WaitForIdle();
}

// With clicks at 2 the presses are counted 1 and 2, each followed by its release; 0 or less still
// makes one click.
void TestDriver::Click(BWindow* w, BPoint where, uint32 modifiers, int32 clicks) {
    // A double click is two presses, the second one counted as such.
    for (int32 n = 1; n <= std::max<int32>(1, clicks); ++n) {
        MouseDown(w, where, B_PRIMARY_MOUSE_BUTTON, n, modifiers);
        MouseUp(w, where, modifiers);
    }
}

void TestDriver::Drag(BWindow* w, BPoint from, BPoint to, uint32 modifiers, int32 steps) {
    MouseDown(w, from, B_PRIMARY_MOUSE_BUTTON, 1, modifiers);
    // At least one move is made, so the pointer reaches the end point before the release.
    steps = std::max<int32>(1, steps);
    for (int32 i = 1; i <= steps; ++i) {
        // From (0, 0) to (40, 20) in 4 steps, the moves go to (10, 5), (20, 10), (30, 15) and (40,
        // 20). The start gets only the press.
        float t = float(i) / float(steps);
        BPoint at(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        MouseMove(w, at, B_PRIMARY_MOUSE_BUTTON, modifiers);
    }
    MouseUp(w, to, modifiers);
}

void TestDriver::Wheel(BWindow* w, BPoint where, float deltaY) {
    if (const BackendWindow* native = impl->Native(w)) {
        BackendEvent e = mouse_event(BackendEvent::Wheel, where, 0, 0, 0);
        e.wheelY = deltaY;
        impl->backend->Inject(native, e);
    }
    WaitForIdle();
}

void TestDriver::Type(BWindow* w, const std::string& text, uint32 modifiers) {
    size_t i = 0;
    while (i < text.size()) {
        const platform::Utf8Char c = platform::utf8_decode(text.data() + i, text.size() - i);
        Key(w, c.code, modifiers);
        // Advances by bytes, not characters: "aé" is 3 bytes, so i goes 0, 1, 3 and two keys are
        // pressed. The loop relies on a length of at least 1.
        i += size_t(c.length);
    }
}

void TestDriver::Key(BWindow* w, uint32 key, uint32 modifiers) {
    const BackendWindow* native = impl->Native(w);
    if (native == nullptr) return;
    BackendEvent e{};
    e.kind = BackendEvent::KeyDown;
    // The event holds the key both as UTF-8 and as a number: 233 (é) gives two bytes here and 233
    // in key.
    e.bytes = platform::utf8_encode(key);
    e.key = int32(key);
    e.modifiers = keyboard_modifiers(modifiers);
    e.when = system_time();
    impl->backend->Inject(native, e);
    e.kind = BackendEvent::KeyUp;
    // Press and release are both queued before the wait, with the same bytes, modifiers and time.
    impl->backend->Inject(native, e);
    WaitForIdle();
}

void TestDriver::LayoutChord(BWindow* w, const std::string& unshifted, const std::string& shifted, uint32 modifiers) {
    const BackendWindow* native = impl->Native(w);
    if (native == nullptr) return;
    const platform::ChordKey chord = platform::chord_key(unshifted, shifted, keyboard_modifiers(modifiers));
    BackendEvent e{};
    e.kind = BackendEvent::KeyDown;
    e.bytes = chord.bytes;
    // The modifiers come from chord_key's answer, not from the caller, so they belong with the
    // bytes it chose. key stays 0 here, unlike in Key.
    e.modifiers = chord.modifiers;
    e.when = system_time();
    impl->backend->Inject(native, e);
    e.kind = BackendEvent::KeyUp;
    impl->backend->Inject(native, e);
    WaitForIdle();
}

void TestDriver::Activate(BWindow* w) {
    // Windows learn of activations each on its own thread, so the order in
    // which the application hears of them may differ from the display's. The
    // window asked for is activated afresh, so it is the one activated last.
    if (const BackendWindow* native = impl->Native(w)) impl->backend->ActivateWindow(native, true);
    WaitForIdle();
}

// Only asks, so the application may keep the window open; callers cannot take w for closed on
// return.
void TestDriver::Close(BWindow* w) {
    if (const BackendWindow* native = impl->Native(w)) {
        BackendEvent e{};
        e.kind = BackendEvent::CloseRequested;
        impl->backend->Inject(native, e);
    }
    WaitForIdle();
}

void TestDriver::Resize(BWindow* w, float width, float height) {
    // BWindow sizes are one less than the number of pixels spanned: a width of 99 becomes 100.
    // Fractions are dropped.
    if (const BackendWindow* native = impl->Native(w))
        impl->backend->UserResize(native, int32(width) + 1, int32(height) + 1);
    WaitForIdle();
}

void TestDriver::Pulse(BWindow* w) {
    // The constructor turned automatic pulses off, so a test decides here when one arrives.
    for_each_window([&](BWindow* window, WindowImpl*) {
        if (w == nullptr || window == w) window->PostMessage(B_PULSE);
    });
    WaitForIdle();
}

// With the clock at 0 and timers due at 100, 150 and 250, advancing by 200 fires the first two at
// their own times and ends at 200. The windows are asked anew after each firing, so a timer
// started by a handler also fires if due by the target. A negative step counts as 0.
void TestDriver::AdvanceTime(bigtime_t microseconds) {
    const bigtime_t target = impl->clock + std::max<bigtime_t>(0, microseconds);
    for (;;) {
        // The window with the earliest timer due by the target, locked
        // through a messenger so that a window quitting meanwhile is skipped.
        std::vector<BMessenger> windows;
        for_each_window([&](BWindow* window, WindowImpl*) { windows.emplace_back(nullptr, window); });
        bigtime_t due = B_INFINITE_TIMEOUT;
        BMessenger next;
        for (const BMessenger& messenger : windows) {
            BLooper* looper = messenger.LockTarget();
            if (looper == nullptr) continue;
            const bigtime_t when = static_cast<BWindow*>(looper)->Impl()->NextTimer();
            looper->Unlock();
            // The strict comparison lets the first window listed win a tie; the other gets its
            // turn in the next round.
            if (when <= target && when < due) {
                due = when;
                next = messenger;
            }
        }
        if (due == B_INFINITE_TIMEOUT) break;
        // An overdue timer must not turn the clock back: at clock 100, one due at 80 fires at 100.
        impl->clock = std::max(impl->clock, due);
        set_manual_clock(impl->clock);
        // Locked afresh, since the window may have quit after it was chosen; nothing fires then.
        if (BLooper* looper = next.LockTarget()) {
            static_cast<BWindow*>(looper)->Impl()->FireTimers(impl->clock);
            looper->Unlock();
        }
        // Waits with the window unlocked, as its thread needs the lock to handle what the timer
        // caused.
        WaitForIdle();
    }
    // The time left after the last timer counts too: a timer due at 300 is reached by the second
    // of two steps of 200.
    impl->clock = target;
    set_manual_clock(target);
}

// ---- Reading back ----

uint32 TestDriver::Pixel(BWindow* w, BPoint where) const {
    int32 scale = 1;
    for_each_window([&](BWindow* window, WindowImpl* wi) {
        if (window != w) return;
        std::lock_guard lock(wi->surfaceMutex);
        scale = wi->scale;
    });
    // At scale 2, (3.5, 1) is device pixel (7, 2). floor takes -0.5 to -1, outside the image,
    // where a plain cast would give 0. The surface lock is already released, as DevicePixel takes
    // it itself.
    return DevicePixel(w, int32(std::floor(where.x * scale)), int32(std::floor(where.y * scale)));
}

uint32 TestDriver::DevicePixel(BWindow* w, int32 x, int32 y) const {
    uint32 pixel = 0;
    for_each_window([&](BWindow* window, WindowImpl* wi) {
        if (window != w) return;
        std::lock_guard lock(wi->surfaceMutex);
        if (wi->surface == nullptr) return;
        if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(wi->surface) ||
            y >= cairo_image_surface_get_height(wi->surface))
            return;
        // Cairo requires a flush before its pixels are read directly, so that pending drawing is
        // in memory.
        cairo_surface_flush(wi->surface);
        const unsigned char* data = cairo_image_surface_get_data(wi->surface);
        int stride = cairo_image_surface_get_stride(wi->surface);
        // The stride is in bytes, so the row offset is added before the cast; x then counts whole
        // pixels.
        pixel = reinterpret_cast<const uint32*>(data + y * stride)[x];
    });
    return pixel;
}

// Copies the image under one lock, so all its pixels belong to the same moment. Pixel (x, y) is at
// y * width + x; without a window or surface the image is empty and the size 0 x 0.
std::vector<uint32> TestDriver::DeviceImage(BWindow* w, int32* width, int32* height) const {
    std::vector<uint32> image;
    int32 columns = 0, rows = 0;
    for_each_window([&](BWindow* window, WindowImpl* wi) {
        if (window != w) return;
        std::lock_guard lock(wi->surfaceMutex);
        if (wi->surface == nullptr) return;
        cairo_surface_flush(wi->surface);
        columns = cairo_image_surface_get_width(wi->surface);
        rows = cairo_image_surface_get_height(wi->surface);
        const unsigned char* data = cairo_image_surface_get_data(wi->surface);
        int stride = cairo_image_surface_get_stride(wi->surface);
        image.reserve(size_t(columns) * size_t(rows));
        for (int32 y = 0; y < rows; ++y) {
            // Rows are copied singly because cairo may pad them, making the stride more than four
            // bytes per column.
            const auto* row = reinterpret_cast<const uint32*>(data + size_t(y) * size_t(stride));
            image.insert(image.end(), row, row + columns);
        }
    });
    if (width) *width = columns;
    if (height) *height = rows;
    return image;
}

void TestDriver::DeviceSize(BWindow* w, int32* width, int32* height) const {
    HeadlessBackend::WindowState state{};
    const BackendWindow* native = impl->Native(w);
    if (native == nullptr || !impl->backend->GetWindowState(native, &state)) state.frameWidth = state.frameHeight = 0;
    if (width) *width = state.frameWidth;
    if (height) *height = state.frameHeight;
}

rgb_color TestDriver::PixelColor(BWindow* w, BPoint where) const {
    uint32 p = Pixel(w, where);
    // Each cast keeps the low byte: 0xFF102030 gives red 0x10, green 0x20, blue 0x30 and alpha
    // 0xFF.
    return rgb_color{uint8(p >> 16), uint8(p >> 8), uint8(p), uint8(p >> 24)};
}

bool TestDriver::SavePNG(BWindow* w, const std::string& path) const {
    bool saved = false;
    for_each_window([&](BWindow* window, WindowImpl* wi) {
        if (window != w) return;
        std::lock_guard lock(wi->surfaceMutex);
        // The result stays false when the window is gone, has no surface yet or the file cannot be
        // written.
        if (wi->surface) saved = cairo_surface_write_to_png(wi->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    });
    return saved;
}

int32 TestDriver::BeepCount() const { return beep_count(); }
void TestDriver::ResetBeepCount() { reset_beep_count(); }

void TestDriver::SetClipboardText(const std::string& text) { impl->backend->SetClipboardText(text); }
std::string TestDriver::ClipboardText() const { return impl->backend->ClipboardText(); }

void TestDriver::HoldClipboard() { impl->backend->HoldClipboard(); }

namespace {

// Until every read that has started waits in the held clipboard: a read's
// thread may not have reached it yet when its window is idle.
void settle_clipboard_reads(HeadlessBackend* backend) {
    const auto deadline = std::chrono::steady_clock::now() + kIdleTimeout;
    // With two reads in flight and one waiting, this goes on until the second arrives. It gives up
    // quietly at the deadline, unlike WaitForIdle.
    while (be_clipboard != nullptr && backend->WaitingClipboardReads() < be_clipboard->ReadsInFlight() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

}  // namespace

void TestDriver::ReleaseClipboard(status_t outcome) {
    // A read that arrived only after the release would miss the outcome, so the started ones are
    // gathered first.
    settle_clipboard_reads(impl->backend);
    impl->backend->ReleaseClipboard(outcome);
    // The reads have their answers; their replies are on the way.
    const auto deadline = std::chrono::steady_clock::now() + kIdleTimeout;
    // WaitForIdle alone would not do: reads wait beside their windows, so the loopers can look
    // idle while answers are outstanding.
    while (be_clipboard != nullptr && be_clipboard->ReadsInFlight() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    WaitForIdle();
}

int32 TestDriver::WaitingClipboardReads() const {
    settle_clipboard_reads(impl->backend);
    return impl->backend->WaitingClipboardReads();
}

void TestDriver::WhileBusy(BWindow* w, const std::function<void()>& inputs) {
    WithLocked(w, [&] {
        impl->queueOnly = true;
        inputs();
        // Cleared before WithLocked gets to its own wait, which would otherwise return at once.
        impl->queueOnly = false;
    });
    WaitForIdle();
}

// Runs f on the calling thread. If w is gone f is not called, so variables it should fill keep
// their initial values. f must not wait for idleness itself, except through WhileBusy.
void TestDriver::WithLocked(BWindow* w, const std::function<void()>& f) {
    BMessenger messenger;
    for_each_window([&](BWindow* window, WindowImpl*) {
        if (window == w) messenger = BMessenger(nullptr, window);
    });
    if (BLooper* looper = messenger.LockTarget()) {
        f();
        looper->Unlock();
    }
    WaitForIdle();
}

}  // namespace platform
