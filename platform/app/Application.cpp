#include "Application.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <Backend.h>

#include "AppInternal.h"
#include "Clipboard.h"
#include "LooperState.h"

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

struct BCursorShape {
    int32 backendCursor;  // as Backend::SetCursor numbers them
};

namespace {

const BCursorShape iBeamCursor{1};
const BCursorShape handCursor{2};

std::mutex launchMutex;
std::vector<std::string> launchPaths;

// Windows in order of creation, each with a messenger so it can be locked
// safely even while it quits on its own thread.
struct WindowEntry {
    BWindow* window;
    BMessenger messenger;
};
// Never destroyed: a window quitting on its own thread may unregister while
// the process exits.
std::mutex& windowsMutex = *new std::mutex;
std::vector<WindowEntry>& Windows() {
    static auto* windows = new std::vector<WindowEntry>;
    return *windows;
}

std::vector<WindowEntry> WindowsCopy() {
    std::lock_guard<std::mutex> g(windowsMutex);
    return Windows();
}

}  // namespace

const BCursorShape* const B_HAND_CURSOR = &handCursor;
const BCursorShape* const B_I_BEAM_CURSOR = &iBeamCursor;

namespace platform {

void register_window(BWindow* window, BLooper* looper) {
    std::lock_guard<std::mutex> g(windowsMutex);
    Windows().push_back(WindowEntry{window, BMessenger(looper)});
}

void unregister_window(BWindow* window) {
    std::lock_guard<std::mutex> g(windowsMutex);
    std::vector<WindowEntry>& windows = Windows();
    for (size_t i = 0; i < windows.size(); i++)
        if (windows[i].window == window) {
            windows.erase(windows.begin() + i);
            break;
        }
}

std::string application_name() {
    // "application/x-vnd.Maker-Name": what follows the maker.
    std::string name;
    if (be_app != nullptr) {
        name = be_app->Signature();
        name.erase(0, name.find_last_of('/') + 1);
        if (name.rfind("x-vnd.", 0) == 0) name.erase(0, 6);
        const size_t dash = name.find('-');
        if (dash != std::string::npos) name.erase(0, dash + 1);
    }
    if (name.empty()) name = program_invocation_short_name;
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 'a' + 'A');
    return name;
}

}  // namespace platform

struct BApplication::Impl {
    std::string signature;
};

BApplication::BApplication(const char* signature) : BLooper("application"), impl(std::make_unique<Impl>()) {
    impl->signature = signature != nullptr ? signature : "";
    deleteWhenQuit = false;  // main deletes the application after Run
    be_app = this;
    be_app_messenger = BMessenger(this);
    be_clipboard = new BClipboard("system");
}

// be_app_messenger is left as it is: other threads may still send through it,
// and with the application gone it answers B_BAD_PORT_ID.
BApplication::~BApplication() {
    delete be_clipboard;
    be_clipboard = nullptr;
    if (be_app == this) be_app = nullptr;
}

void BApplication::SetLaunchPaths(int argc, char** argv) {
    std::vector<std::string> paths;
    for (int i = 0; i < argc; i++)
        if (argv[i] != nullptr) paths.push_back(argv[i]);
    SetLaunchPaths(paths);
}

void BApplication::SetLaunchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> g(launchMutex);
    launchPaths = paths;
}

entry_ref BApplication::RefForPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec).lexically_normal();
    if (ec) p = fs::path(path).lexically_normal();
    // "dir/" names the directory itself: drop the trailing separator.
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    p = fs::path(text);
    if (p == p.root_path()) return entry_ref(p.string(), "");
    fs::path directory = fs::weakly_canonical(p.parent_path(), ec);
    if (ec) directory = p.parent_path();
    return entry_ref(directory.string(), p.filename().string());
}

thread_id BApplication::Run() {
    platform::Backend* backend = platform::current_backend();
    std::string error;
    if (backend == nullptr || backend->Init(&error) != B_OK) {
        fprintf(stderr, "%s\n", error.empty() ? "Cannot open a display." : error.c_str());
        fflush(stderr);
        std::exit(1);
    }

    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> g(launchMutex);
        paths = launchPaths;
    }
    {
        // The launch references and then B_READY_TO_RUN come first, ahead of
        // anything posted to the application before it ran.
        std::lock_guard<std::mutex> g(state->mutex);
        uint64 self = platform::handler_token(this);
        state->queue.push_front(platform::QueuedMessage{std::make_unique<BMessage>(B_READY_TO_RUN), self});
        if (!paths.empty()) {
            auto refs = std::make_unique<BMessage>(B_REFS_RECEIVED);
            for (const std::string& path : paths) {
                if (path.empty()) continue;
                entry_ref ref = RefForPath(path);
                refs->AddRef("refs", &ref);
            }
            if (!refs->IsEmpty()) state->queue.push_front(platform::QueuedMessage{std::move(refs), self});
        }
    }

    thread_id id = StartThread([this, backend] {
        QuitRemainingWindows();
        backend->Stop();
    });
    backend->Run();

    std::thread appThread;
    {
        std::lock_guard<std::mutex> g(state->mutex);
        appThread = std::move(state->thread);
    }
    if (appThread.joinable()) appThread.join();
    // Windows that closed themselves just before may still be tearing down on
    // their threads; let them finish before the caller deletes the application
    // and the process ends.
    platform::wait_for_looper_threads(state.get(), 2000000);
    return id;
}

// Runs on the application's thread once its loop has ended: windows still open
// (an About box told to close, a panel nobody quit) are quit now, as windows
// cannot outlive the application.
void BApplication::QuitRemainingWindows() {
    for (const WindowEntry& entry : WindowsCopy())
        if (BLooper* window = entry.messenger.LockTarget()) window->Quit();
}

void BApplication::Quit() { BLooper::Quit(); }

bool BApplication::QuitRequested() {
    for (const WindowEntry& entry : WindowsCopy()) {
        BLooper* window = entry.messenger.LockTarget();
        if (window == nullptr) continue;  // closed meanwhile
        if (!window->QuitRequested()) {
            window->Unlock();
            return false;
        }
        window->Quit();
    }
    return true;
}

void BApplication::ReadyToRun() {}
void BApplication::RefsReceived(BMessage*) {}
void BApplication::ArgvReceived(int32, char**) {}
void BApplication::AboutRequested() {}
void BApplication::Pulse() {}
void BApplication::MessageReceived(BMessage* message) { BLooper::MessageReceived(message); }

void BApplication::DispatchMessage(BMessage* message, BHandler* handler) {
    if (handler != this) {
        BLooper::DispatchMessage(message, handler);
        return;
    }
    switch (message->what) {
    case B_READY_TO_RUN:
        ReadyToRun();
        break;
    case B_REFS_RECEIVED:
        RefsReceived(message);
        break;
    case B_ABOUT_REQUESTED:
        AboutRequested();
        break;
    case B_PULSE:
        Pulse();
        break;
    case B_QUIT_REQUESTED:
        if (QuitRequested()) Quit();
        break;
    default:
        BLooper::DispatchMessage(message, handler);
        break;
    }
}

void BApplication::SetCursor(cursor_handle cursor) {
    platform::current_backend()->SetCursor(cursor != nullptr ? cursor->backendCursor : 0);
}

// The pointer stays visible: nothing in the editor hides it.
void BApplication::HideCursor() {}
void BApplication::ShowCursor() {}

int32 BApplication::CountWindows() const {
    std::lock_guard<std::mutex> g(windowsMutex);
    return int32(Windows().size());
}

BWindow* BApplication::WindowAt(int32 index) const {
    std::lock_guard<std::mutex> g(windowsMutex);
    return index >= 0 && index < int32(Windows().size()) ? Windows()[index].window : nullptr;
}

const char* BApplication::Signature() const { return impl->signature.c_str(); }
