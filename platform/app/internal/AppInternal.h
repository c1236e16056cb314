// How windows make themselves known to the application, which lists them
// (CountWindows, WindowAt), asks them on quit and quits those still open when
// its loop ends. Internal to the platform.
#pragma once

#include <string>

class BLooper;
class BWindow;

namespace platform {

// From BWindow's constructor (after the looper is constructed) and destructor.
// The window hands itself twice: as the window WindowAt returns and as the
// looper the application locks and quits, so that the application kit needs
// nothing of the interface kit's. Any thread.
void register_window(BWindow* window, BLooper* looper);
void unregister_window(BWindow* window);

// The application's name for people: its signature's part after the maker
// ("application/x-vnd.maker-name" gives "Name"), else the program's file
// name. Window managers show it for windows without a title.
std::string application_name();

}  // namespace platform
