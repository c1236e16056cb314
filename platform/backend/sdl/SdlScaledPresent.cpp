/*
 * Uploads a window's frame to a streaming texture and draws it with a renderer, both made on first
 * use and kept in NativeWindow. The frame and its flags are touched under frameLock; drawing
 * happens after it is released, so a slow present doesn't hold up other users of the lock.
 */
#include "SdlScaledPresent.h"

#include <algorithm>

#include <SDL.h>

#include "SdlWindow.h"

namespace platform::sdl {

bool present_scaled(NativeWindow& w) {
    if (!w.window || w.noRenderer) return false;
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED);
    if (!w.renderer) {
        // Remembered, so later calls return false at once instead of trying again.
        w.noRenderer = true;
        return false;
    }
    int outWidth = 0, outHeight = 0;
    SDL_GetRendererOutputSize(w.renderer, &outWidth, &outHeight);
    SDL_Rect rect;
    {
        std::lock_guard lock(w.frameLock);
        w.presentQueued = false;
        w.dirtyLeft = w.dirtyTop = w.dirtyRight = w.dirtyBottom = 0;
        // True although nothing is drawn: the renderer exists, so the caller must not turn to the
        // window surface.
        if (w.pixels.empty()) return true;
        if (!w.texture || w.textureWidth != w.frameWidth || w.textureHeight != w.frameHeight) {
            if (w.texture) SDL_DestroyTexture(w.texture);
            w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          w.frameWidth, w.frameHeight);
            w.textureWidth = w.frameWidth;
            w.textureHeight = w.frameHeight;
        }
        if (!w.texture) return true;
        SDL_UpdateTexture(w.texture, nullptr, w.pixels.data(), w.frameWidth * 4);
        // The output follows the native size, which can run ahead of the
        // frames while the user resizes: copy what both cover.
        rect = {0, 0, std::min(outWidth, w.frameWidth), std::min(outHeight, w.frameHeight)};
    }
    SDL_SetRenderDrawColor(w.renderer, 255, 255, 255, 255);
    // With an output 1000 wide and a frame 800 wide, the right 200 columns stay white.
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, &rect, &rect);
    SDL_RenderPresent(w.renderer);
    return true;
}

// The texture goes first, since destroying a renderer frees its textures too.
void release_scaled(NativeWindow& w) {
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    w.texture = nullptr;
    w.renderer = nullptr;
}

}  // namespace platform::sdl
