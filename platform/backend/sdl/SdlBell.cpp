#include "SdlBell.h"

#include <SDL_syswm.h>
#include <alsa/asoundlib.h>
#include <canberra.h>

#include <string>

namespace platform::sdl {

namespace {

// The context of the event sounds, made at the first bell (main thread
// only). Kept to the process's end: a sound may still be playing on the
// library's threads then.
ca_context* context = nullptr;
// Set once a sound could not be played: a desktop without a sound server,
// device or sound theme stays so, and every try would cost time and leave
// the sound library's complaints on stderr.
bool soundless = false;

// The sound library reaches the sound card through ALSA, whose library
// writes each failure to stderr (eight lines a bell on a machine without a
// card). A failed bell is no news for the user: we fall back to the X bell.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// True when the desktop's "bell" sound started (it plays on the library's
// own threads).
bool play_bell_sound(unsigned long x11Window) {
    if (soundless) return false;
    if (context == nullptr) {
        snd_lib_error_set_handler(quiet_alsa);
        if (ca_context_create(&context) != CA_SUCCESS) context = nullptr;
    }
    const std::string xid = std::to_string(x11Window);
    // The window lets the sound server honour the desktop's settings for it.
    soundless = context == nullptr ||
                ca_context_play(context, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION, "Bell",
                                x11Window ? CA_PROP_WINDOW_X11_XID : nullptr, xid.c_str(), nullptr) != CA_SUCCESS;
    return !soundless;
}

}  // namespace

void ring_bell(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool x11 = window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (play_bell_sound(x11 ? info.info.x11.window : 0)) return;
    if (x11) {
        XBell(info.info.x11.display, 0);
        XFlush(info.info.x11.display);
    }
#else
    (void)x11;
    play_bell_sound(0);
#endif
}

}  // namespace platform::sdl
