// The desktop's scale factor as the SDL backend finds it at start-up.
#pragma once

#include <SupportDefs.h>

namespace platform::sdl {

// Call on the main thread once SDL's video is up; driver is SDL's video
// driver name.
int32 detect_scale_factor(const char* driver);

}  // namespace platform::sdl
