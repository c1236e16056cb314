// The X11 CLIPBOARD selection, on a display connection and a thread of its
// own. SDL's clipboard calls would block the event loop while another owner
// is slow, take the clipboard over when it never answers, and end the
// process with an X error for text larger than one X request; this one
// transfers large text incrementally (INCR) both ways, waits for a silent
// owner only on the asking thread (which may give up at any time), and never
// takes the clipboard unasked.
#pragma once

#include <memory>
#include <string>

#include "SystemClipboard.h"

namespace platform::sdl {

class X11Clipboard final : public SystemClipboard {
public:
    // Null when no X display can be opened (the caller falls back to SDL).
    // Call on the main thread after SDL's video is up: it installs the
    // process's X error handler (X11ErrorHandler) if that is not done yet.
    static std::unique_ptr<X11Clipboard> Open();
    ~X11Clipboard() override;

    Backend::ClipboardRead Read(size_t limit, const std::atomic<bool>& cancel, bigtime_t deadline) override;
    void Write(std::shared_ptr<const std::string> text) override;

    struct Impl;  // X11 state; in the .cpp, which alone sees the X headers

private:
    explicit X11Clipboard(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace platform::sdl
