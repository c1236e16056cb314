// The display's bell. Kept apart because the X11 headers it needs define
// names (None, Window, Status) that clash with everything else.
#pragma once

#include <SDL.h>

namespace platform::sdl {

// Rings the bell of the display that shows window; nothing on displays other
// than X11.
void ring_bell(SDL_Window* window);

}  // namespace platform::sdl
