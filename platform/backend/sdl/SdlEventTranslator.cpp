#include "SdlEventTranslator.h"

#include <algorithm>

#include <ChordKey.h>
#include <InputDefs.h>
#include <OS.h>

#include "SdlBackend.h"
#include "SdlInput.h"
#include "SdlWindow.h"

namespace platform::sdl {

namespace {

// How long after a maximise of a window that may not be maximised its old
// size is held (the window manager's restore comes within milliseconds).
constexpr uint32 kUnzoomWindowMs = 2000;

bool is_modifier_key(SDL_Keycode key) {
    switch (key) {
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
        return true;
    default:
        return false;
    }
}

// Event modifiers leave out the lock keys: a shortcut must match whether or
// not Num Lock happens to be on.
uint32 event_modifiers(uint16 sdlMod) {
    return be_modifiers(sdlMod) & ~uint32(B_CAPS_LOCK | B_NUM_LOCK | B_SCROLL_LOCK);
}

}  // namespace

void SdlEventTranslator::Deliver(NativeWindow& w, const BackendEvent& event) {
    std::lock_guard lock(w.listenerLock);
    if (w.listener) w.listener->HandleBackendEvent(event);
}

// After a release SDL looks for the mouse again in the window that got the
// release, which is the window holding its pointer grab (the one with the
// keyboard focus: a menu's owner when the click was on the menu), and does
// so with the last position it knew, which belongs to the window the pointer
// is in. When that moves its mouse there it reports a leave, an enter and a
// move with the other window's coordinates, all without the pointer moving.
bool SdlEventTranslator::IsRefocusMove(const SDL_Event& event) {
    const RefocusStep step = refocus;
    refocus = RefocusStep::Idle;
    switch (event.type) {
    case SDL_MOUSEBUTTONUP:
        refocus = RefocusStep::Released;
        refocusFrom = event.button.windowID;
        refocusX = event.button.x;
        refocusY = event.button.y;
        return false;
    case SDL_WINDOWEVENT:
        if (step == RefocusStep::Released && event.window.event == SDL_WINDOWEVENT_LEAVE &&
            event.window.windowID == refocusFrom) {
            refocus = RefocusStep::Left;
        } else if (step == RefocusStep::Left && event.window.event == SDL_WINDOWEVENT_ENTER &&
                   event.window.windowID != refocusFrom) {
            refocus = RefocusStep::Entered;
            refocusTo = event.window.windowID;
        }
        return false;
    case SDL_MOUSEMOTION:
        return step == RefocusStep::Entered && event.motion.windowID == refocusTo && event.motion.x == refocusX &&
               event.motion.y == refocusY;
    default:
        return false;
    }
}

// While a pop-up (a menu) is shown, whether the pointer is elsewhere than w:
// over a pop-up other than w, or, for a pop-up w, outside it. SDL's pointer
// grab reports the pointer over a menu to the menu's owner as well, moves
// its mouse between them on a click, and reports the pointer leaving a menu
// as a move to the menu's edge; none of that is where the pointer is.
bool SdlEventTranslator::PointerElsewhere(const NativeWindow& w) {
    if (!backend.PopupShown()) return false;
    const NativeWindow* popup = backend.PopupUnderPointer();
    return popup ? popup != &w : w.popup;
}

void SdlEventTranslator::SettleFocus() {
    if (!focusChanged) return;
    focusChanged = false;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    NativeWindow* focused = focus ? backend.Find(SDL_GetWindowID(focus)) : nullptr;
    NativeWindow* active = focused ? backend.RootOf(*focused) : nullptr;
    BackendEvent out{};
    out.when = system_time();
    backend.ForEachWindow([&](NativeWindow& w) {
        if (!w.activeReported || &w == active) return;
        w.activeReported = false;
        out.kind = BackendEvent::Deactivated;
        Deliver(w, out);
    });
    if (active && !active->activeReported) {
        active->activeReported = true;
        out.kind = BackendEvent::Activated;
        Deliver(*active, out);
    }
}

void SdlEventTranslator::Dismissed(NativeWindow& root) {
    root.activeReported = false;
    focusChanged = true;
    BackendEvent out{};
    out.when = system_time();
    out.kind = BackendEvent::Deactivated;
    Deliver(root, out);
}

// Keys that reach a pop-up (one holding the keyboard) are the menus'
// tracker's: it runs in the window the menus open from.
NativeWindow* SdlEventTranslator::KeyTarget(uint32 windowId) {
    NativeWindow* w = backend.Find(windowId);
    return w && w->popup ? backend.RootOf(*w) : w;
}

void SdlEventTranslator::Dispatch(const SDL_Event& event) {
    // Input that follows a change of focus goes to a window that already
    // knows it is active. The focus moves between our surfaces in pairs of
    // focus events with nothing else between them but the releases of keys
    // held, so settling before a press never sees half a move.
    if (focusChanged && (event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT || event.type == SDL_MOUSEBUTTONDOWN))
        SettleFocus();
    const bool refocusMove = IsRefocusMove(event);
    const float scale = backend.UnitScale();
    BackendEvent out{};
    out.when = system_time();
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (NativeWindow* w = backend.Find(event.window.windowID)) HandleWindowEvent(*w, event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (NativeWindow* w = KeyTarget(event.key.windowID)) HandleKey(*w, event.key);
        break;
    case SDL_TEXTINPUT:
        if (NativeWindow* w = KeyTarget(event.text.windowID)) HandleText(*w, event.text);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (NativeWindow* w = backend.Find(event.button.windowID)) {
            out.kind = event.type == SDL_MOUSEBUTTONDOWN ? BackendEvent::MouseDown : BackendEvent::MouseUp;
            out.x = event.button.x / scale;
            out.y = event.button.y / scale;
            // The state after this press or release, as the Be API reports it.
            uint32 state = be_buttons(SDL_GetMouseState(nullptr, nullptr));
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                state |= be_button(event.button.button);
            } else {
                state &= ~be_button(event.button.button);
            }
            out.buttons = state;
            out.clicks = event.button.clicks;
            out.modifiers = event_modifiers(uint16(SDL_GetModState()));
            w->mouseX = out.x;
            w->mouseY = out.y;
            Deliver(*w, out);
        }
        break;
    case SDL_MOUSEMOTION:
        if (NativeWindow* w = backend.Find(event.motion.windowID)) {
            // While a button is held the grab's reports are the ones to follow.
            if (refocusMove || (event.motion.state == 0 && PointerElsewhere(*w))) break;
            out.kind = BackendEvent::MouseMoved;
            w->mouseInside = true;
            out.x = event.motion.x / scale;
            out.y = event.motion.y / scale;
            out.buttons = be_buttons(event.motion.state);
            out.modifiers = event_modifiers(uint16(SDL_GetModState()));
            w->mouseX = out.x;
            w->mouseY = out.y;
            Deliver(*w, out);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (NativeWindow* w = backend.Find(event.wheel.windowID)) {
            // SDL counts up as positive; here positive scrolls down.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            out.kind = BackendEvent::Wheel;
            out.wheelX = event.wheel.preciseX * flip;
            out.wheelY = -event.wheel.preciseY * flip;
            out.x = event.wheel.mouseX / scale;
            out.y = event.wheel.mouseY / scale;
            out.buttons = be_buttons(SDL_GetMouseState(nullptr, nullptr));
            out.modifiers = event_modifiers(uint16(SDL_GetModState()));
            Deliver(*w, out);
        }
        break;
    default:
        break;
    }
}

void SdlEventTranslator::HandleWindowEvent(NativeWindow& w, const SDL_WindowEvent& event) {
    const float scale = backend.UnitScale();
    BackendEvent out{};
    out.when = system_time();
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        backend.PresentNative(w, true);
        break;
    case SDL_WINDOWEVENT_MOVED: {
        const int32 x = int32(event.data1 / scale);
        const int32 y = int32(event.data2 / scale);
        // SDL knows nothing of where our Wayland pop-ups are (it reports 0, 0).
        if ((x == w.x && y == w.y) || !w.shown || backend.OurPopup(w)) break;
        if (!w.popup && w.placeDeadline != 0 && !SDL_TICKS_PASSED(SDL_GetTicks(), w.placeDeadline)) {
            // The window manager framing a new window: its frame went where
            // the client area should be. Asking again, now that the frame's
            // size is known, puts the client area there.
            w.placeDeadline = 0;
            SDL_SetWindowPosition(w.window, int(w.x * scale), int(w.y * scale));
            break;
        }
        w.x = x;
        w.y = y;
        out.kind = BackendEvent::Moved;
        out.x = float(x);
        out.y = float(y);
        Deliver(w, out);
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int32 width = int32(event.data1 / scale);
        int32 height = int32(event.data2 / scale);
        if (UndoZoom(w, width, height)) break;
        int32 clampedW = std::max(1, width), clampedH = std::max(1, height);
        backend.ClampSize(w, &clampedW, &clampedH);
        if (w.fixedWidth) clampedW = w.width;
        if (w.fixedHeight) clampedH = w.height;
        if (clampedW != width || clampedH != height) {
            // Without a window manager nothing enforces the limits.
            SDL_SetWindowSize(w.window, int(clampedW * scale), int(clampedH * scale));
        }
        backend.PresentNative(w, true);
        if (clampedW == w.width && clampedH == w.height) break;
        w.width = clampedW;
        w.height = clampedH;
        out.kind = BackendEvent::Resized;
        out.x = float(clampedW - 1);
        out.y = float(clampedH - 1);
        Deliver(w, out);
        break;
    }
    case SDL_WINDOWEVENT_ENTER:
        if (PointerElsewhere(w)) break;
        mouseWindow = w.id;
        w.mouseInside = true;
        backend.ApplyCursorOf(w);
        break;
    case SDL_WINDOWEVENT_LEAVE:
        if (w.popup && backend.PopupUnderPointer() == &w) break;  // SDL's mouse moved, the pointer did not
        if (mouseWindow == w.id) mouseWindow = 0;
        if (!w.mouseInside) break;
        w.mouseInside = false;
        out.kind = BackendEvent::MouseExited;
        out.x = w.mouseX;
        out.y = w.mouseY;
        out.buttons = be_buttons(SDL_GetMouseState(nullptr, nullptr));
        out.modifiers = event_modifiers(uint16(SDL_GetModState()));
        Deliver(w, out);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (backend.OnWayland()) {
            focusChanged = true;
            break;
        }
        out.kind = event.event == SDL_WINDOWEVENT_FOCUS_GAINED ? BackendEvent::Activated : BackendEvent::Deactivated;
        Deliver(w, out);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        out.kind = BackendEvent::CloseRequested;
        Deliver(w, out);
        break;
    // A window manager may keep the frame buttons that the hints ask it to
    // drop (openbox keeps maximise and minimise): the window undoes them.
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (!w.zoomable) {
            w.unzoomDeadline = SDL_GetTicks() + kUnzoomWindowMs;
            UndoZoom(w, 0, 0);
        }
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!w.minimizable) SDL_RestoreWindow(w.window);
        break;
    default:
        break;
    }
}

// A window manager may maximise a window asked not to be (openbox does, by
// its button, a double click on the title or another client's request), and
// does not always give back the old size when asked to restore it: openbox
// now and then clears the state and keeps the maximised frame. Until the
// deadline every size the window gets is taken back to the one it had (the
// maximised size never reaches the window's listener); true when the size
// was undone.
bool SdlEventTranslator::UndoZoom(NativeWindow& w, int32 width, int32 height) {
    if (w.unzoomDeadline == 0 && (w.zoomable || !(SDL_GetWindowFlags(w.window) & SDL_WINDOW_MAXIMIZED))) return false;
    if (w.unzoomDeadline == 0) w.unzoomDeadline = SDL_GetTicks() + kUnzoomWindowMs;
    if (SDL_TICKS_PASSED(SDL_GetTicks(), w.unzoomDeadline)) {
        w.unzoomDeadline = 0;
        return false;
    }
    if (width == w.width && height == w.height) {
        if (!(SDL_GetWindowFlags(w.window) & SDL_WINDOW_MAXIMIZED)) w.unzoomDeadline = 0;
        return false;
    }
    if (SDL_GetWindowFlags(w.window) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(w.window);
    const float scale = backend.UnitScale();
    SDL_SetWindowSize(w.window, int(w.width * scale), int(w.height * scale));
    return true;
}

// Characters come from text input, everything else from key presses: every
// printable key produces both, and taking both would type it twice.
void SdlEventTranslator::HandleKey(NativeWindow& w, const SDL_KeyboardEvent& event) {
    const SDL_Keycode key = event.keysym.sym;
    const uint16 mod = event.keysym.mod;
    backend.NoteModifiers(be_modifiers(mod));
    if (is_modifier_key(key)) return;

    BackendEvent out{};
    out.kind = event.type == SDL_KEYDOWN ? BackendEvent::KeyDown : BackendEvent::KeyUp;
    out.when = system_time();
    out.key = int32(event.keysym.scancode);
    out.modifiers = event_modifiers(mod);
    const bool chord = is_shortcut_chord(mod);
    if (event.type == SDL_KEYDOWN) {
        textIsShortcut = chord;
        lastScancode = out.key;
        textModifiers = out.modifiers;
    }

    if (uint8 byte = special_key_byte(key, mod)) {
        out.bytes = std::string(1, char(byte));
    } else if (event.type == SDL_KEYUP || (mod & KMOD_CTRL)) {
        // A Command chord names its key by the character the layout makes
        // with the modifiers held (ChordKey.h).
        out.bytes = shortcut_character(key, event.keysym.scancode);
        if (out.bytes.empty()) return;
        if (mod & KMOD_SHIFT) {
            ChordKey shifted = chord_key(out.bytes, backend.ShiftedCharacter(w, event.keysym.scancode), out.modifiers);
            out.bytes = std::move(shifted.bytes);
            out.modifiers = shifted.modifiers;
        }
    } else {
        // Plain typing arrives as text; the GUI key and the left Alt alone
        // make no characters here.
        return;
    }
    Deliver(w, out);
}

void SdlEventTranslator::HandleText(NativeWindow& w, const SDL_TextInputEvent& event) {
    if (textIsShortcut) return;
    const uint32 mods = textModifiers;
    const bigtime_t when = system_time();
    for_each_character(event.text, [&](const std::string& ch) {
        BackendEvent out{};
        out.kind = BackendEvent::KeyDown;
        out.bytes = ch;
        out.key = lastScancode;
        out.modifiers = mods;
        out.when = when;
        Deliver(w, out);
    });
}

}  // namespace platform::sdl
