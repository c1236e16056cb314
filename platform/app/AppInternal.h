// How windows make themselves known to the application, which lists them
// (CountWindows, WindowAt), asks them on quit and quits those still open when
// its loop ends. Internal to the platform.
#pragma once

class BWindow;

namespace platform {

// From BWindow's constructor (after the looper is constructed) and destructor.
// Any thread.
void register_window(BWindow* window);
void unregister_window(BWindow* window);

}  // namespace platform
