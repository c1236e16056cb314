// Where the pointer is on the screen, asked of the display itself. SDL's
// global mouse state is a copy that only raw input events refresh, so it
// misses a pointer that was warped (and input from test tools). Kept apart
// for the X11 headers, like the bell.
#pragma once

#include <SDL.h>

namespace platform::sdl {

// The pointer's screen position in device pixels, from the display that
// shows window (a round trip on X11).
void pointer_position(SDL_Window* window, int* x, int* y);

}  // namespace platform::sdl
