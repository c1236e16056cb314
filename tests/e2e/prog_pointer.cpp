// Two windows straight on the display backend, as a window and its open menu
// stand: "Pointer Owner", a normal 400x300 window at (100, 100), and "Pointer
// Menu", a 160x100 pop-up at (150, 150) over it, shown by the key m in the
// owner (after the owner was activated, as a menu opens). Every pointer event
// either receives is logged as one flushed line "<window> <kind> <x> <y>
// <buttons>", kind down, up, moved or exited; activation as "owner
// activated". The key q ends the program.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <Backend.h>

namespace {

using platform::BackendEvent;

class LogListener : public platform::BackendWindowListener {
public:
    explicit LogListener(const char* newTag) : tag(newTag) {}

    void HandleBackendEvent(const BackendEvent& event) override {
        switch (event.kind) {
        case BackendEvent::MouseDown:
            Log("down", event);
            break;
        case BackendEvent::MouseUp:
            Log("up", event);
            break;
        case BackendEvent::MouseMoved:
            Log("moved", event);
            break;
        case BackendEvent::MouseExited:
            Log("exited", event);
            break;
        case BackendEvent::Activated:
            std::printf("%s activated\n", tag);
            std::fflush(stdout);
            break;
        case BackendEvent::KeyDown:
            if (event.bytes == "m" && menu) menu->Show();
            if (event.bytes == "q") platform::current_backend()->Stop();
            break;
        default:
            break;
        }
    }

    platform::BackendWindow* menu = nullptr;  // shown by the key m; not owned

private:
    void Log(const char* kind, const BackendEvent& event) {
        std::printf("%s %s %d %d %u\n", tag, kind, int(event.x), int(event.y), unsigned(event.buttons));
        std::fflush(stdout);
    }

    const char* tag;
};

// A white frame of the window's size in device pixels.
void present_white(platform::BackendWindow& window, int32 width, int32 height, float scale) {
    const int32 w = int32(width * scale), h = int32(height * scale);
    std::vector<uint8> pixels(size_t(w) * h * 4, 0xFF);
    window.Present(platform::BackendFrame{pixels.data(), w, h, w * 4}, 0, 0, width, height);
}

}  // namespace

int main() {
    platform::Backend* backend = platform::current_backend();
    std::string error;
    if (backend->Init(&error) != B_OK) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const float scale = backend->ScaleFactor();

    LogListener ownerLog("owner"), menuLog("menu");
    platform::BackendWindowOptions ownerOptions;
    ownerOptions.title = "Pointer Owner";
    ownerOptions.x = 100;
    ownerOptions.y = 100;
    ownerOptions.width = 400;
    ownerOptions.height = 300;
    platform::BackendWindowOptions menuOptions;
    menuOptions.title = "Pointer Menu";
    menuOptions.popup = true;
    menuOptions.x = 150;
    menuOptions.y = 150;
    menuOptions.width = 160;
    menuOptions.height = 100;

    std::unique_ptr<platform::BackendWindow> owner = backend->CreateWindow(ownerOptions, &ownerLog);
    std::unique_ptr<platform::BackendWindow> menu = backend->CreateWindow(menuOptions, &menuLog);
    ownerLog.menu = menu.get();
    present_white(*owner, ownerOptions.width, ownerOptions.height, scale);
    present_white(*menu, menuOptions.width, menuOptions.height, scale);
    owner->Show();

    backend->Run();
    menu->Destroy();
    owner->Destroy();
    return 0;
}
