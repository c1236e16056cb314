// The desktop's clipboard as the SDL backend uses it: one implementation for
// each display system, chosen once when the backend starts (X11Clipboard,
// WaylandClipboard, and SdlClipboard, SDL's own, where neither opens).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <Backend.h>

namespace platform::sdl {

class SystemClipboard {
public:
    virtual ~SystemClipboard() = default;

    // Any thread. Waits on the calling thread for the clipboard's owner and
    // ends early, without text, as Backend::ReadClipboardText says: given up
    // (cancel set), past the deadline (system_time), the owner silent for a
    // second, text that is not UTF-8, or longer than `limit` bytes, refused
    // as it arrives rather than held. Our own text is handed out as held.
    virtual Backend::ClipboardRead Read(size_t limit, const std::atomic<bool>& cancel, bigtime_t deadline) = 0;
    // Any thread: makes the text (held as given, not copied) the clipboard's.
    virtual void Write(std::shared_ptr<const std::string> text) = 0;
};

// Whether text is well-formed UTF-8 (NUL included), so that an owner that
// announces text and sends something else is told apart.
bool is_utf8_text(const std::string& text);

}  // namespace platform::sdl
