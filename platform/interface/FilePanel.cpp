/*
 * Is the owner's side of a file panel whose window runs in a thread of its own. The two sides
 * share one settings object: setters change it under its lock and, where the window must react,
 * post a message that makes it read the settings again. Calls on the window itself first lock it
 * through a messenger, which fails once the window is gone, so they then do nothing.
 */
#include <FilePanel.h>

#include <sys/stat.h>

#include <cstdlib>

#include <Looper.h>

#include "FilePanelWindow.h"
#include "StoragePaths.h"

using platform::normalize_path;

namespace {

// stat follows links, so a link to a folder counts as a folder.
bool is_directory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The given folder if it is one, else where a user would expect to start.
std::string start_directory(const std::string& wanted) {
    if (is_directory(wanted)) return wanted;
    std::string cwd = platform::current_directory();
    if (is_directory(cwd)) return cwd;
    const char* home = std::getenv("HOME");
    // A relative HOME is passed over, since its meaning would depend on the current directory.
    if (home != nullptr && home[0] == '/' && is_directory(normalize_path(home))) return normalize_path(home);
    return "/";
}

}  // namespace

// Panel and window each hold a reference to the settings, so these outlive whichever goes first.
struct BFilePanel::Impl {
    std::shared_ptr<FilePanelSettings> settings = std::make_shared<FilePanelSettings>();
    FilePanelWindow* window = nullptr;  // deleted by quitting it
    BMessenger windowMessenger;         // tells whether the window still exists

    void Post(uint32 what) const { windowMessenger.SendMessage(what); }
};

// The settings are filled in without the lock because no window shares them yet. They must be
// complete before the window is created, as its constructor reads the mode, selection rule and
// folder. Node flavors of 0 mean files alone.
BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory, uint32 nodeFlavors,
                       bool allowMultipleSelection, BMessage* message, BRefFilter* /*filter*/, bool /*modal*/,
                       bool hideWhenDone)
    : impl(std::make_unique<Impl>()) {
    FilePanelSettings& s = *impl->settings;
    s.panel = this;
    s.mode = mode;
    s.nodeFlavors = nodeFlavors != 0 ? nodeFlavors : uint32(B_FILE_NODE);
    // One name is saved at a time.
    s.multipleSelection = mode == B_OPEN_PANEL && allowMultipleSelection;
    s.hideWhenDone = hideWhenDone;
    if (target != nullptr && target->IsValid()) {
        s.target = *target;
        s.targetSet = true;
    }
    if (message != nullptr) s.message = std::make_unique<BMessage>(*message);
    s.directory = start_directory(directory != nullptr ? platform::path_of_ref(*directory) : std::string());

    impl->window = new FilePanelWindow(impl->settings);
    impl->windowMessenger = BMessenger(nullptr, impl->window);
}

BFilePanel::~BFilePanel() {
    // From the owner's thread while the panel's thread may run: quitting a
    // locked looper from outside stops its thread and deletes it.
    if (impl->windowMessenger.LockTarget() != nullptr) impl->window->Quit();
}

void BFilePanel::Show() {
    // The listing is read again: files come and go while the panel is hidden.
    impl->Post(kFilePanelShown);
    if (impl->windowMessenger.LockTarget() == nullptr) return;
    // The window stays locked from this test to the call that depends on it, so its state cannot
    // change in between.
    if (impl->window->IsHidden())
        impl->window->Show();
    else
        impl->window->Activate();
    impl->window->Unlock();
}

void BFilePanel::Hide() {
    if (impl->windowMessenger.LockTarget() == nullptr) return;
    if (!impl->window->IsHidden()) impl->window->Hide();
    impl->window->Unlock();
}

bool BFilePanel::IsShowing() const {
    if (impl->windowMessenger.LockTarget() == nullptr) return false;
    bool showing = !impl->window->IsHidden();
    impl->window->Unlock();
    return showing;
}

// An invalid messenger clears targetSet, which sends replies to the application again.
void BFilePanel::SetTarget(BMessenger target) {
    std::lock_guard<std::mutex> guard(impl->settings->lock);
    impl->settings->target = target;
    impl->settings->targetSet = target.IsValid();
}

// Null brings back the default reply. The window copies the message under the same lock, so
// replacing it here cannot disturb a reply being built.
void BFilePanel::SetMessage(BMessage* message) {
    std::lock_guard<std::mutex> guard(impl->settings->lock);
    impl->settings->message = message != nullptr ? std::make_unique<BMessage>(*message) : nullptr;
}

void BFilePanel::SetSaveText(const char* text) {
    {
        // The block ends before the post, so the window does not find the lock still held when it
        // handles the message.
        std::lock_guard<std::mutex> guard(impl->settings->lock);
        impl->settings->saveText = text != nullptr ? text : "";
    }
    impl->Post(kFilePanelSaveText);
}

void BFilePanel::SetPanelDirectory(const entry_ref* directory) {
    if (directory == nullptr || !directory->IsSet()) return;
    SetPanelDirectory(platform::path_of_ref(*directory).c_str());
}

// The path is not checked here: the window tries it on reload and falls back to another folder if
// it cannot be listed.
void BFilePanel::SetPanelDirectory(const char* path) {
    if (path == nullptr || path[0] == '\0') return;
    {
        std::lock_guard<std::mutex> guard(impl->settings->lock);
        impl->settings->directory = normalize_path(path);
    }
    impl->Post(kFilePanelReload);
}

// The window writes each folder it lists into the settings, so this follows the user's navigation
// too. Right after SetPanelDirectory it gives the requested folder, even if the window has not
// tried it yet.
void BFilePanel::GetPanelDirectory(entry_ref* directory) const {
    if (directory == nullptr) return;
    std::lock_guard<std::mutex> guard(impl->settings->lock);
    *directory = platform::ref_for_normalized_path(impl->settings->directory);
}

file_panel_mode BFilePanel::PanelMode() const { return impl->settings->mode; }

BWindow* BFilePanel::Window() const { return impl->window; }
