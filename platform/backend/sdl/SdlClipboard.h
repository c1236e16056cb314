// SDL's own clipboard, where neither X11's nor Wayland's opens. Its calls run
// on the main thread, where a silent owner stalls the event loop for about a
// second (SDL's own wait); it cannot stop early.
#pragma once

#include "SystemClipboard.h"

namespace platform::sdl {

class SdlBackend;

class SdlClipboard final : public SystemClipboard {
public:
    explicit SdlClipboard(SdlBackend& owner) : backend(owner) {}

    Backend::ClipboardRead Read(size_t limit, const std::atomic<bool>& cancel, bigtime_t deadline) override;
    void Write(std::shared_ptr<const std::string> text) override;

private:
    SdlBackend& backend;
};

}  // namespace platform::sdl
