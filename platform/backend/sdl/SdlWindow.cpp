/*
 * Turns calls on a window handle into tasks for the main thread, where the SDL work is done. Each
 * task captures the shared native state, so that state outlives the handle if the handle goes
 * first. Present copies the pixels on the calling thread and posts only a notice to draw them.
 * Destroy cuts off the listener before it returns, while the native window is torn down on the
 * main thread.
 */
#include "SdlWindow.h"

#include <algorithm>
#include <cstring>

#include "SdlBackend.h"

namespace platform::sdl {

SdlWindow::SdlWindow(SdlBackend* newBackend, std::shared_ptr<NativeWindow> newNative)
    : backend(newBackend), native(std::move(newNative)) {}

SdlWindow::~SdlWindow() { Destroy(); }

void SdlWindow::Show() {
    backend->Post([b = backend, w = native] { b->ShowNative(*w); });
}

void SdlWindow::Hide() {
    backend->Post([b = backend, w = native] { b->HideNative(*w); });
}

void SdlWindow::SetTitle(const std::string& title) {
    backend->Post([w = native, title] {
        // Tested when the task runs, not when it is posted, because the SDL window may be absent
        // by then.
        if (w->window) SDL_SetWindowTitle(w->window, title.c_str());
    });
}

void SdlWindow::MoveTo(int32 x, int32 y) {
    backend->Post([b = backend, w = native, x, y] { b->MoveNative(*w, x, y); });
}

void SdlWindow::ResizeTo(int32 width, int32 height) {
    backend->Post([b = backend, w = native, width, height] { b->ResizeNative(*w, width, height); });
}

void SdlWindow::SetSizeLimits(int32 minW, int32 maxW, int32 minH, int32 maxH) {
    backend->Post([b = backend, w = native, minW, maxW, minH, maxH] { b->LimitNative(*w, minW, maxW, minH, maxH); });
}

void SdlWindow::Activate() {
    backend->Post([b = backend, w = native] { b->ActivateNative(*w); });
}

void SdlWindow::SetCursor(int32 cursor) {
    backend->Post([b = backend, w = native, cursor] { b->CursorNative(*w, cursor); });
}

// Runs on the window's thread: the frame is copied into the shared slot and
// the main thread is told once; frames arriving before it presents merge
// their dirty areas, so a fast window never floods the event queue.
void SdlWindow::Present(const BackendFrame& frame, int32 dirtyX, int32 dirtyY, int32 dirtyW, int32 dirtyH) {
    if (destroyed || !frame.pixels || frame.width <= 0 || frame.height <= 0) return;
    const float scale = backend->ScaleFactor();
    bool notify = false;
    {
        std::lock_guard lock(native->frameLock);
        NativeWindow& w = *native;
        // Widens the area to whole pixels: at scale 1.5, x 1 and width 2 give left 1 (from 1.5)
        // and right 5 (from 4.5 + 0.999).
        int32 left = int32(dirtyX * scale);
        int32 top = int32(dirtyY * scale);
        int32 right = int32((dirtyX + dirtyW) * scale + 0.999f);
        int32 bottom = int32((dirtyY + dirtyH) * scale + 0.999f);
        if (frame.width != w.frameWidth || frame.height != w.frameHeight) {
            // A new size: everything outside the old frame is unknown, so the
            // whole frame is taken this time.
            w.pixels.assign(size_t(frame.width) * frame.height * 4, 0xFF);
            w.frameWidth = frame.width;
            w.frameHeight = frame.height;
            left = 0;
            top = 0;
            right = frame.width;
            bottom = frame.height;
            // Empties the pending area, whose coordinates belong to the old size and would
            // otherwise be merged below.
            w.dirtyLeft = w.dirtyTop = w.dirtyRight = w.dirtyBottom = 0;
        }
        left = std::clamp(left, 0, frame.width);
        right = std::clamp(right, 0, frame.width);
        top = std::clamp(top, 0, frame.height);
        bottom = std::clamp(bottom, 0, frame.height);
        if (left >= right || top >= bottom) return;

        // The kept copy is packed while the source steps by its own stride, so rows are copied one
        // at a time.
        const size_t stride = size_t(w.frameWidth) * 4;
        const size_t rowBytes = size_t(right - left) * 4;
        for (int32 row = top; row < bottom; row++) {
            std::memcpy(w.pixels.data() + row * stride + left * 4, frame.pixels + size_t(row) * frame.stride + left * 4,
                        rowBytes);
        }
        // An empty area is replaced, not merged: taking the minimum with its zeros would stretch
        // the result to the top left corner.
        if (w.dirtyLeft >= w.dirtyRight || w.dirtyTop >= w.dirtyBottom) {
            w.dirtyLeft = left;
            w.dirtyTop = top;
            w.dirtyRight = right;
            w.dirtyBottom = bottom;
        } else {
            w.dirtyLeft = std::min(w.dirtyLeft, left);
            w.dirtyTop = std::min(w.dirtyTop, top);
            w.dirtyRight = std::max(w.dirtyRight, right);
            w.dirtyBottom = std::max(w.dirtyBottom, bottom);
        }
        if (!w.presentQueued) {
            w.presentQueued = true;
            notify = true;
        }
    }
    // Posted once frameLock is released, so the main thread can take that lock without waiting for
    // this call.
    if (notify) backend->Post([b = backend, w = native] { b->PresentNative(*w, false); });
}

void SdlWindow::Destroy() {
    if (destroyed) return;
    destroyed = true;
    {
        std::lock_guard lock(native->listenerLock);
        native->listener = nullptr;
    }
    // On the main thread this runs at once, ahead of tasks still queued; those hold their own
    // reference to the state.
    if (backend->OnMainThread()) {
        backend->DestroyNative(*native);
    } else {
        backend->Post([b = backend, w = native] { b->DestroyNative(*w); });
    }
}

}  // namespace platform::sdl
