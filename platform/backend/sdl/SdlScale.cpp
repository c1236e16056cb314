#include "SdlScale.h"

#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <X11/Xlib.h>

#include <ScaleFactor.h>

namespace platform::sdl {

int32 detect_scale_factor(const char* driver) {
    ScaleHints hints;
    hints.forced = std::getenv("TARNWICKET_SCALE");
    // Under Wayland the compositor's scale is the factor (SdlBackend asks it
    // through a window, see SdlWayland.h); this is only what holds until then.
    if (!driver || std::strcmp(driver, "x11") != 0) return choose_scale_factor(hints);

    hints.gdkScale = std::getenv("GDK_SCALE");
    hints.qtScale = std::getenv("QT_SCALE_FACTOR");
    // The resource database as the desktop loaded it on the display (a
    // short-lived connection of our own: SDL keeps its own private).
    Display* display = XOpenDisplay(nullptr);
    if (display) hints.xResources = XResourceManagerString(display);
    float ddpi = 0, hdpi = 0, vdpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0) hints.displayDpi = hdpi;
    const int32 factor = choose_scale_factor(hints);
    if (display) XCloseDisplay(display);
    return factor;
}

}  // namespace platform::sdl
