// Presenting a frame through an SDL renderer. On a Wayland output of scale 2
// SDL's window surface has the window's logical size and the compositor
// enlarges it, blurring what was drawn at twice the size; a renderer's output
// has the window's pixel size, so the frame's device pixels reach the screen
// one to one.
#pragma once

namespace platform::sdl {

struct NativeWindow;

// Copies the window's last frame to the screen; false when SDL has no
// renderer for the window (no GL), for the caller to use the window surface.
// Main thread only.
bool present_scaled(NativeWindow& w);

// Frees the renderer and its texture; before the SDL window goes.
void release_scaled(NativeWindow& w);

}  // namespace platform::sdl
