#include "SdlBackend.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unistd.h>
#include <vector>

#include <OS.h>

#include "SdlBell.h"
#include "SdlInput.h"
#include "SdlKeymap.h"
#include "SdlPointer.h"
#include "SdlScaledPresent.h"
#include "SdlScale.h"
#include "SdlWayland.h"
#include "SdlWindow.h"
#include "SdlWindowManagerHints.h"
#include "SdlClipboard.h"
#include "WaylandClipboard.h"
#include "WaylandFramebuffers.h"
#include "WaylandPopups.h"
#include "WaylandSeat.h"
#include "X11Clipboard.h"
#include "X11ErrorHandler.h"

namespace platform {

std::unique_ptr<Backend> create_default_backend() { return std::make_unique<sdl::SdlBackend>(); }

}  // namespace platform

namespace platform::sdl {

namespace {

// How long after showing a window a move by the window manager is taken as
// its placement (framing the window) and corrected to the asked position.
constexpr uint32 kPlacementWindowMs = 3000;
// How long the event loop waits while a Wayland pop-up is open: the
// compositor's dismissal arrives on our own queue, which wakes no SDL wait.
constexpr int kPopupWaitMs = 20;

}  // namespace

SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend() {
    // The pop-ups' roles go before SDL destroys their surfaces.
    waylandPopups.reset();
    clipboard.reset();
    waylandSeat.reset();
    waylandFrames.reset();
    if (initialised && OnMainThread()) {
        for (SDL_Cursor* c : cursors) {
            if (c) SDL_FreeCursor(c);
        }
        // Windows still open go here, while errors about ones another client
        // destroyed are still ignored.
        std::vector<std::shared_ptr<NativeWindow>> open;
        for (auto& [id, w] : windows)
            open.push_back(w);
        for (auto& w : open)
            DestroyNative(*w);
        windows.clear();
        // SDL_Quit puts back the handler that was there before SDL_Init (ours)
        // before it closes its connections, which reads their errors still
        // unread; only then is ours no longer needed.
        SDL_Quit();
        X11ErrorHandler::Uninstall();
    }
}

status_t SdlBackend::Init(std::string* errorText) {
    tasks.Open();
    stopRequested = false;
    if (initialised) return B_OK;

    const char* program = program_invocation_short_name;
    auto fail = [&](const std::string& why) {
        if (errorText) {
            *errorText =
                std::string(program) +
                ": cannot open the display; set DISPLAY to a running X server or WAYLAND_DISPLAY to a running Wayland compositor (" +
                why + ")";
        }
        return B_ERROR;
    };

    // Measured on our machines: a click that activates a window must still
    // reach it; SIGINT and SIGTERM should end the process as usual, not turn
    // into an event nobody asked for; an editor has no business keeping the
    // screen saver away.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");

    // Without a display SDL would quietly fall back to invisible windows.
    // Only a driver the user names explicitly is taken as it is.
    // Drivers are tried only for displays the environment names, so that a
    // dead X display does not bring Wayland's complaints along.
    const bool driverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!driverChosen) {
        const char* display = std::getenv("DISPLAY");
        const char* newWayland = std::getenv("WAYLAND_DISPLAY");
        std::string drivers;
        if (display && *display) drivers = "x11";
        if (newWayland && *newWayland) drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty()) return fail("neither DISPLAY nor WAYLAND_DISPLAY is set");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // Installed before SDL's video starts, so that SDL's own handler chains
    // to it and SDL_Quit puts it back, not Xlib's, before closing SDL's
    // connections: one of them carries SDL's wake-ups, sent to a window that
    // may be destroyed on the other before the server reads them, and their
    // BadWindow errors are read only when it closes.
    X11ErrorHandler::Install();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        X11ErrorHandler::Uninstall();
        return fail(SDL_GetError());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driverChosen && (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0))) {
        SDL_Quit();
        X11ErrorHandler::Uninstall();
        return fail(std::string("no usable video driver: ") + (driver ? driver : "none"));
    }

    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    if (!x11) X11ErrorHandler::Uninstall();
    // On X11 the accelerated software path costs start-up time and presents
    // slower. On Wayland it is the only framebuffer SDL has: without it no
    // buffer is ever attached and the compositor never maps the window.
    // Read when the first window's surface is made, so set here in time.
    if (x11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    tasks.SetWakeEvent(SDL_RegisterEvents(1));
    mainThread = std::this_thread::get_id();
    initialised = true;
    cursors[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    cursors[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    cursors[2] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0) {
        screenWidth = bounds.w;
        screenHeight = bounds.h;
    }
    scaleFactor = detect_scale_factor(driver);
    unitScale = scaleFactor.load();
    if (x11) {
        clipboard = X11Clipboard::Open();
    } else if (driver && std::strcmp(driver, "wayland") == 0) {
        // The compositor knows the density and scales SDL's coordinates
        // itself: windows are placed and sized in its logical pixels (our
        // units) and drawn at its scale.
        const WaylandProbe probe = probe_wayland();
        wayland = true;
        scaleFactor = probe.scale;
        unitScale = 1;
        clipboard = WaylandClipboard::Open(probe.display);
        waylandSeat = WaylandSeat::Open(probe.display);
        waylandFrames = WaylandFramebuffers::Open(probe.display);
        if (waylandFrames) waylandPopups = WaylandPopups::Open(probe.display);
    }
    if (!clipboard) clipboard = std::make_unique<SdlClipboard>(*this);
    SDL_StartTextInput();
    modifierState = be_modifiers(uint16(SDL_GetModState()));
    return B_OK;
}

// Before Init the main thread is the process's first thread: the application
// object is built there, and may ask for the screen before Run.
bool SdlBackend::OnMainThread() const {
    if (initialised) return std::this_thread::get_id() == mainThread;
    return gettid() == getpid();
}

void SdlBackend::Run() {
    while (!stopRequested) {
        SDL_Event event;
        // The timeout is only a safety net; posted tasks wake the wait.
        if (SDL_WaitEventTimeout(&event, waylandPopups && waylandPopups->Any() ? kPopupWaitMs : 250)) {
            Dispatch(event);
            while (!stopRequested && SDL_PollEvent(&event))
                Dispatch(event);
        }
        tasks.RunAll();
        if (waylandSeat) waylandSeat->Dispatch();
        if (waylandFrames) waylandFrames->Dispatch();
        if (waylandPopups) DispatchPopups();
        if (wayland) events.SettleFocus();
        modifierState = be_modifiers(uint16(SDL_GetModState()));
    }
    // Tasks posted before the end still run (their posters may be waiting);
    // later ones are refused.
    tasks.Close();
    tasks.RunAll();
}

void SdlBackend::Stop() {
    stopRequested = true;
    Post([] {});
}

void SdlBackend::Post(std::function<void()> task) { tasks.Post(std::move(task)); }

bool SdlBackend::Call(const std::function<void()>& task) {
    if (OnMainThread()) {
        if (!initialised && Init(nullptr) != B_OK) return false;
        task();
        return true;
    }
    return tasks.PostAndWait(task);
}

void SdlBackend::Dispatch(const SDL_Event& event) {
    if (event.type == tasks.WakeEvent()) {
        tasks.RunAll();
        return;
    }
    events.Dispatch(event);
}

std::unique_ptr<BackendWindow> SdlBackend::CreateWindow(const BackendWindowOptions& options,
                                                        BackendWindowListener* listener) {
    auto native = std::make_shared<NativeWindow>();
    native->listener = listener;
    native->popup = options.popup;
    Call([&] {
        NativeWindow& w = *native;
        w.fixedWidth = !options.resizable || !options.hResizable;
        w.fixedHeight = !options.resizable || !options.vResizable;
        w.zoomable = options.zoomable;
        w.minimizable = options.minimizable;
        w.minWidth = std::max(1, options.minWidth);
        w.maxWidth = std::max(w.minWidth, options.maxWidth);
        w.minHeight = std::max(1, options.minHeight);
        w.maxHeight = std::max(w.minHeight, options.maxHeight);
        w.width = std::max(1, options.width);
        w.height = std::max(1, options.height);
        ClampSize(w, &w.width, &w.height);
        w.x = options.x;
        w.y = options.y;

        uint32 flags = SDL_WINDOW_HIDDEN;
        if (options.popup && waylandPopups) {
            // Never shown by SDL: its surface gets the pop-up role from us.
            flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_BORDERLESS;
            if (auto* parent = dynamic_cast<SdlWindow*>(options.parent)) w.ownerId = parent->Native().id;
        } else if (options.popup) {
            flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_BORDERLESS;
        } else if (!w.fixedWidth || !w.fixedHeight) {
            flags |= SDL_WINDOW_RESIZABLE;
        }
        if (wayland) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
        const float scale = UnitScale();
        w.window = SDL_CreateWindow(options.title.c_str(), int(w.x * scale), int(w.y * scale), int(w.width * scale),
                                    int(w.height * scale), flags);
        if (!w.window) return;
        w.id = SDL_GetWindowID(w.window);
        windows[w.id] = native;
        if (!options.popup) {
            WindowManagerHints hints;
            hints.dialog = options.dialog;
            if (auto* parent = dynamic_cast<SdlWindow*>(options.parent)) {
                hints.parent = parent->Native().window;
                if (options.dialog) w.parentId = parent->Native().id;
            }
            hints.resizable = !w.fixedWidth || !w.fixedHeight;
            hints.closable = options.closable;
            hints.minimizable = options.minimizable;
            hints.zoomable = options.zoomable;
            apply_window_manager_hints(w.window, hints);
        }
        LimitNative(w, w.minWidth, w.maxWidth, w.minHeight, w.maxHeight);
    });
    return std::make_unique<SdlWindow>(this, std::move(native));
}

void SdlBackend::ClampSize(const NativeWindow& w, int32* width, int32* height) const {
    if (!w.fixedWidth) *width = std::clamp(*width, w.minWidth, w.maxWidth);
    if (!w.fixedHeight) *height = std::clamp(*height, w.minHeight, w.maxHeight);
}

void SdlBackend::ShowNative(NativeWindow& w) {
    if (!w.window) return;
    w.shown = true;
    w.shownOrder = ++showCount;
    if (OurPopup(w)) {
        ShowPopup(w);
        return;
    }
    // A window manager frames the window where its client area was asked to
    // go; the first move after mapping is corrected (see SdlEventTranslator).
    if (!w.popup) w.placeDeadline = SDL_GetTicks() + kPlacementWindowMs;
    SDL_ShowWindow(w.window);
    // A Wayland window's size limits exist only from its showing on, and a
    // tiling compositor decides at the first frame whether it floats: a
    // window with a fixed width or height floats (sway's rule), so that no
    // tile cuts off its buttons or columns. SDL would send them only later.
    if (wayland && !w.popup) LimitNative(w, w.minWidth, w.maxWidth, w.minHeight, w.maxHeight);
    // Wayland gives a window its parent only once it is shown.
    if (w.parentId != 0)
        if (NativeWindow* parent = Find(w.parentId); parent && parent->window)
            SDL_SetWindowModalFor(w.window, parent->window);
    PresentNative(w, true);
}

void SdlBackend::HideNative(NativeWindow& w) {
    if (!w.window) return;
    // Unmapping reports a move to wherever the frame was; not the user's.
    w.shown = false;
    if (OurPopup(w)) {
        waylandPopups->Hide(wayland_surface(w.window));
        return;
    }
    SDL_HideWindow(w.window);
}

void SdlBackend::MoveNative(NativeWindow& w, int32 x, int32 y) {
    w.x = x;
    w.y = y;
    const float scale = UnitScale();
    if (w.window) SDL_SetWindowPosition(w.window, int(x * scale), int(y * scale));
}

void SdlBackend::ResizeNative(NativeWindow& w, int32 width, int32 height) {
    width = std::max(1, width);
    height = std::max(1, height);
    ClampSize(w, &width, &height);
    w.width = width;
    w.height = height;
    if (!w.window) return;
    const float scale = UnitScale();
    if (w.fixedWidth || w.fixedHeight) {
        // Fixed sides follow a size the program sets itself.
        LimitNative(w, w.minWidth, w.maxWidth, w.minHeight, w.maxHeight);
    }
    SDL_SetWindowSize(w.window, int(width * scale), int(height * scale));
}

void SdlBackend::LimitNative(NativeWindow& w, int32 minW, int32 maxW, int32 minH, int32 maxH) {
    w.minWidth = std::max(1, minW);
    w.maxWidth = std::max(w.minWidth, maxW);
    w.minHeight = std::max(1, minH);
    w.maxHeight = std::max(w.minHeight, maxH);
    if (!w.window) return;
    const float scale = UnitScale();
    const int32 loW = w.fixedWidth ? w.width : w.minWidth;
    const int32 hiW = w.fixedWidth ? w.width : std::min(w.maxWidth, 16384);
    const int32 loH = w.fixedHeight ? w.height : w.minHeight;
    const int32 hiH = w.fixedHeight ? w.height : std::min(w.maxHeight, 16384);
    SDL_SetWindowMinimumSize(w.window, int(loW * scale), int(loH * scale));
    SDL_SetWindowMaximumSize(w.window, int(hiW * scale), int(hiH * scale));
    int32 width = w.width, height = w.height;
    ClampSize(w, &width, &height);
    if (width != w.width || height != w.height) ResizeNative(w, width, height);
}

void SdlBackend::ActivateNative(NativeWindow& w) {
    // Focus cannot go to a window that is not mapped (X answers BadMatch).
    if (!w.window || w.popup || !w.shown) return;
    if (SDL_GetWindowFlags(w.window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(w.window);
    // SDL's own activation on Wayland names no input, which compositors
    // answer with an urgent mark instead of the focus.
    if (waylandSeat && waylandSeat->Activate(wayland_surface(w.window))) return;
    SDL_RaiseWindow(w.window);
    SDL_SetWindowInputFocus(w.window);
}

void SdlBackend::DestroyNative(NativeWindow& w) {
    if (!w.window) return;
    events.Forget(w.id);
    windows.erase(w.id);  // from now on its events are dropped
    release_scaled(w);
    if (waylandPopups) waylandPopups->Hide(wayland_surface(w.window));
    if (waylandSeat) waylandSeat->Forget(wayland_surface(w.window));
    if (waylandFrames) waylandFrames->Forget(wayland_surface(w.window));
    if (!native_window_exists(w.window)) prepare_to_destroy_gone_window(w.window);
    SDL_DestroyWindow(w.window);
    w.window = nullptr;
}

void SdlBackend::CursorNative(NativeWindow& w, int32 cursor) {
    w.cursor = cursor;
    if (w.id == events.MouseWindow()) ApplyCursorOf(w);
}

bool SdlBackend::PopupShown() const {
    return std::any_of(windows.begin(), windows.end(), [](const auto& entry) {
        return entry.second->popup && entry.second->shown && entry.second->window;
    });
}

NativeWindow* SdlBackend::PopupUnderPointer() {
    if (waylandPopups) {
        // The compositor says which surface the pointer is on.
        SDL_Window* focus = SDL_GetMouseFocus();
        NativeWindow* w = focus ? Find(SDL_GetWindowID(focus)) : nullptr;
        return w && w->popup && w->shown ? w : nullptr;
    }
    SDL_Window* anyPopup = nullptr;  // names the display to ask
    for (auto& [id, w] : windows) {
        if (w->popup && w->shown && w->window) anyPopup = w->window;
    }
    if (!anyPopup) return nullptr;
    int x = 0, y = 0;
    pointer_position(anyPopup, &x, &y);
    const float scale = UnitScale();
    const float px = x / scale, py = y / scale;
    NativeWindow* top = nullptr;
    for (auto& [id, window] : windows) {
        NativeWindow& w = *window;
        if (!w.popup || !w.shown || px < w.x || py < w.y || px >= w.x + w.width || py >= w.y + w.height) continue;
        if (!top || w.shownOrder > top->shownOrder) top = &w;
    }
    return top;
}

void SdlBackend::ApplyCursorOf(const NativeWindow& w) { ApplyCursor(w.cursor >= 0 ? w.cursor : appCursor); }

void SdlBackend::ApplyCursor(int32 cursor) {
    if (cursor < 0 || cursor > 2) cursor = 0;
    if (cursors[cursor]) SDL_SetCursor(cursors[cursor]);
}

void SdlBackend::PresentNative(NativeWindow& w, bool whole) {
    if (!w.window) return;
    if (OurPopup(w) && !waylandPopups->Mapped(wayland_surface(w.window))) {
        // Not yet configured (a buffer now would be refused) or not shown:
        // showing it presents the whole frame.
        std::lock_guard lock(w.frameLock);
        w.presentQueued = false;
        return;
    }
    if (waylandFrames && PresentShared(w, whole)) return;
    if (wayland && scaleFactor > 1 && present_scaled(w)) return;
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    SDL_Rect rect;
    {
        std::lock_guard lock(w.frameLock);
        w.presentQueued = false;
        if (whole) {
            rect = {0, 0, w.frameWidth, w.frameHeight};
        } else {
            rect = {w.dirtyLeft, w.dirtyTop, w.dirtyRight - w.dirtyLeft, w.dirtyBottom - w.dirtyTop};
        }
        w.dirtyLeft = w.dirtyTop = w.dirtyRight = w.dirtyBottom = 0;
        if (!surface || w.pixels.empty()) return;
        // The surface follows the native size, which can run ahead of the
        // frames while the user resizes: copy what both cover.
        rect.w = std::min(rect.x + rect.w, std::min(surface->w, w.frameWidth)) - rect.x;
        rect.h = std::min(rect.y + rect.h, std::min(surface->h, w.frameHeight)) - rect.y;
        if (rect.w <= 0 || rect.h <= 0) return;

        const int srcPitch = w.frameWidth * 4;
        const uint8* src = w.pixels.data() + size_t(rect.y) * srcPitch + size_t(rect.x) * 4;
        uint8* dst = static_cast<uint8*>(surface->pixels) + size_t(rect.y) * surface->pitch +
                     size_t(rect.x) * surface->format->BytesPerPixel;
        const uint32 format = surface->format->format;
        if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
            for (int row = 0; row < rect.h; row++) {
                std::memcpy(dst + size_t(row) * surface->pitch, src + size_t(row) * srcPitch, size_t(rect.w) * 4);
            }
        } else {
            SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_ARGB8888, src, srcPitch, format, dst, surface->pitch);
        }
    }
    SDL_UpdateWindowSurfaceRects(w.window, &rect, 1);
}

bool SdlBackend::PresentShared(NativeWindow& w, bool whole) {
    wl_surface* surface = wayland_surface(w.window);
    if (!surface) return false;
    std::lock_guard lock(w.frameLock);
    w.presentQueued = false;
    int32 left = w.dirtyLeft, top = w.dirtyTop, right = w.dirtyRight, bottom = w.dirtyBottom;
    w.dirtyLeft = w.dirtyTop = w.dirtyRight = w.dirtyBottom = 0;
    if (w.pixels.empty()) return true;
    if (whole) {
        left = top = 0;
        right = w.frameWidth;
        bottom = w.frameHeight;
    }
    return waylandFrames->Present(surface, w.pixels.data(), w.frameWidth, w.frameHeight, scaleFactor, left, top, right,
                                  bottom);
}

bool SdlBackend::OurPopup(const NativeWindow& w) const { return w.popup && waylandPopups; }

NativeWindow* SdlBackend::RootOf(NativeWindow& w) {
    NativeWindow* at = &w;
    // Bounded: a chain of menus is a few deep, and a loop cannot be made.
    for (int depth = 0; at && at->popup && depth < 64; depth++)
        at = at->ownerId != 0 ? Find(at->ownerId) : nullptr;
    return at && !at->popup ? at : nullptr;
}

NativeWindow* SdlBackend::FindBySurface(wl_surface* surface) {
    for (auto& [id, w] : windows)
        if (w->window && wayland_surface(w->window) == surface) return w.get();
    return nullptr;
}

// Placed against the window it opens from (positions are in the same units,
// so the difference holds wherever the compositor put that window), or,
// where that one has no surface shown, the nearest shown window it opens
// from; with no owner, the toplevel that has the keyboard.
void SdlBackend::ShowPopup(NativeWindow& w) {
    NativeWindow* parent = w.ownerId != 0 ? Find(w.ownerId) : nullptr;
    while (parent && parent->popup && !waylandPopups->Mapped(wayland_surface(parent->window)))
        parent = parent->ownerId != 0 ? Find(parent->ownerId) : nullptr;
    if (!parent && w.ownerId == 0) {
        SDL_Window* focus = SDL_GetKeyboardFocus();
        NativeWindow* focused = focus ? Find(SDL_GetWindowID(focus)) : nullptr;
        parent = focused ? RootOf(*focused) : nullptr;
    }
    if (!parent || !parent->window || !parent->shown) return;  // stays unmapped; its tracker still closes it
    WaylandPopups::Placement where;
    where.parent = wayland_surface(parent->window);
    where.parentToplevel = parent->popup ? nullptr : wayland_xdg_surface(parent->window);
    where.parentWidth = parent->width;
    where.parentHeight = parent->height;
    where.x = w.x - parent->x;
    where.y = w.y - parent->y;
    where.width = w.width;
    where.height = w.height;
    wl_seat* seat = waylandSeat ? waylandSeat->Seat() : nullptr;
    const uint32_t serial = waylandSeat ? waylandSeat->InputSerial() : 0;
    if (waylandPopups->Show(wayland_surface(w.window), where, seat, serial)) PresentNative(w, true);
}

// A pop-up the compositor dismissed (a click outside the program) closes
// the menus as a click outside them does: nothing is chosen. Its toplevel is
// told it lost the activation, which ends the menus' tracking; the next
// settling of the focus gives it back while the toplevel has the keyboard.
void SdlBackend::DispatchPopups() {
    for (wl_surface* surface : waylandPopups->Dispatch()) {
        NativeWindow* popup = FindBySurface(surface);
        NativeWindow* root = popup ? RootOf(*popup) : nullptr;
        if (root) events.Dismissed(*root);
    }
}

NativeWindow* SdlBackend::Find(uint32 windowId) {
    auto it = windows.find(windowId);
    return it == windows.end() ? nullptr : it->second.get();
}

void SdlBackend::Beep() {
    Post([this] {
        SDL_Window* target = SDL_GetKeyboardFocus();
        if (!target && !windows.empty()) target = windows.begin()->second->window;
        ring_bell(target);
    });
}

uint32 SdlBackend::Modifiers() { return modifierState; }

void SdlBackend::NoteModifiers(uint32 beModifiers) { modifierState = beModifiers; }

std::string SdlBackend::ShiftedCharacter(const NativeWindow& w, SDL_Scancode scancode) {
    if (waylandSeat) return waylandSeat->ShiftedCharacter(evdev_code(scancode));
    return x11_shifted_character(w.window, scancode);
}

void SdlBackend::SetCursor(int32 cursor) {
    Post([this, cursor] {
        appCursor = cursor;
        NativeWindow* w = Find(events.MouseWindow());
        if (!w || w->cursor < 0) ApplyCursor(cursor);
    });
}

namespace {

// How long a caller that waits for the clipboard (a text field's paste) may
// be kept waiting by a slow owner in all.
constexpr bigtime_t kClipboardWaitLimit = 10000000;
const std::atomic<bool> kNeverCancelled{false};

}  // namespace

// On X11 the clipboard has its own connection and thread, on Wayland its own
// queue and thread; both are used from the calling thread. Elsewhere SDL's
// clipboard runs on the main thread, where a silent owner stalls the event
// loop for about a second.
std::string SdlBackend::ClipboardText() {
    std::shared_ptr<const std::string> text = SharedClipboardText(std::numeric_limits<size_t>::max());
    return text ? *text : std::string();
}

void SdlBackend::SetClipboardText(const std::string& text) {
    ShareClipboardText(std::make_shared<const std::string>(text));
}

void SdlBackend::ShareClipboardText(std::shared_ptr<const std::string> text) { clipboard->Write(std::move(text)); }

std::shared_ptr<const std::string> SdlBackend::SharedClipboardText(size_t limit) {
    ClipboardRead read = clipboard->Read(limit, kNeverCancelled, system_time() + kClipboardWaitLimit);
    if (read.status != B_OK) return nullptr;
    return read.text ? read.text : std::make_shared<const std::string>();
}

Backend::ClipboardRead SdlBackend::ReadClipboardText(size_t limit, const std::atomic<bool>& cancel,
                                                     bigtime_t deadline) {
    return clipboard->Read(limit, cancel, deadline);
}

void SdlBackend::ScreenSize(int32* width, int32* height) {
    int32 w = screenWidth, h = screenHeight;  // kept when the loop has ended
    Call([&] {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(0, &bounds) == 0) {
            screenWidth = w = bounds.w;
            screenHeight = h = bounds.h;
        }
    });
    // The application places windows in its own units.
    const int32 scale = unitScale;
    if (width) *width = w / scale;
    if (height) *height = h / scale;
}

float SdlBackend::ScaleFactor() { return float(scaleFactor.load()); }

float SdlBackend::UnitScale() { return float(unitScale.load()); }

}  // namespace platform::sdl
