// The display's bell: the desktop's "bell" event sound through libcanberra
// where the library and a sound device are there, else the X bell. Kept
// apart because the X11 headers it needs define names (None, Window, Status)
// that clash with everything else.
#pragma once

#include <SDL.h>

namespace platform::sdl {

// Rings for window (the focused one); on the main thread. Off X11 without
// sound, nothing is heard.
void ring_bell(SDL_Window* window);

}  // namespace platform::sdl
