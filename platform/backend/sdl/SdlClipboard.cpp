/*
 * Moves UTF-8 text between SDL's clipboard and shared strings.
 */
#include "SdlClipboard.h"

#include <SDL.h>

#include <Errors.h>

#include "SdlBackend.h"

namespace platform::sdl {

Backend::ClipboardRead SdlClipboard::Read(size_t limit, const std::atomic<bool>&, bigtime_t) {
    std::shared_ptr<std::string> text;
    backend.Call([&] {
        if (char* t = SDL_GetClipboardText()) {
            // SDL gives an empty string on failure too, so an empty clipboard and a failed read
            // both return null with B_OK.
            if (*t) text = std::make_shared<std::string>(t);
            SDL_free(t);
        }
    });
    // Exactly limit bytes still pass.
    if (text && text->size() > limit) return {nullptr, B_NOT_ALLOWED};
    return {std::move(text), B_OK};
}

void SdlClipboard::Write(std::shared_ptr<const std::string> text) {
    // Null text empties the clipboard.
    backend.Call([&] { SDL_SetClipboardText(text ? text->c_str() : ""); });
}

}  // namespace platform::sdl
