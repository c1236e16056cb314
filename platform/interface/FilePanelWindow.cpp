/*
 * Lists one folder at a time and turns the user's choice into a reply message. Buttons, the file
 * list and the owning panel all reach it as messages, which MessageReceived hands to the
 * navigation or confirm methods. Navigation ends in List, the one place that changes the shown
 * folder, the rows and the shared directory together. Confirming leads through the open or save
 * checks to ReplyOpen or ReplySave, which build the message, send it and finish with Done. The
 * settings are shared with the owner's thread, so they are read and written under their lock,
 * which is released before a reply is sent.
 */
#include "FilePanelWindow.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <InterfaceDefs.h>
#include <ScrollBar.h>
#include <StorageDefs.h>
#include <TextControl.h>
#include <TextView.h>

#include "FileListView.h"
#include "StoragePaths.h"
#include "WindowImpl.h"

using platform::join_path;
using platform::leaf_name;
using platform::normalize_path;
using platform::parent_path;

namespace {

constexpr float kWidth = 519, kHeight = 379;  // the first frame; the user may resize

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folders first, then files; each group by name ignoring case, then by bytes
// so that the order is total. Hidden entries (a leading dot) are left out.
// O(entries log entries), one stat per entry.
status_t read_folder(const std::string& path, std::vector<FileListView::Item>* items) {
    // The rows are cleared after the folder has opened, so a failure leaves the caller's vector
    // untouched.
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return status_from_errno(errno);
    items->clear();
    while (struct dirent* entry = readdir(dir)) {
        // This also drops the "." and ".." entries that readdir reports.
        if (entry->d_name[0] == '.') continue;
        std::string name = entry->d_name;
        items->push_back({name, is_directory(join_path(path, name))});
    }
    closedir(dir);
    std::sort(items->begin(), items->end(), [](const FileListView::Item& a, const FileListView::Item& b) {
        if (a.isDirectory != b.isDirectory) return a.isDirectory;
        int byCase = strcasecmp(a.name.c_str(), b.name.c_str());
        // "A" and "a" are equal ignoring case, so their bytes decide and "A" comes first. Without
        // this step their order could vary from one listing to the next.
        return byCase != 0 ? byCase < 0 : a.name < b.name;
    });
    return B_OK;
}

// Where a chain of symbolic links leads, whether or not anything is there;
// empty if a link cannot be read or the chain does not end.
std::string link_destination(const std::string& path) {
    std::string at = path;
    // The limit ends loops such as a link to b that links back to a, for which the result is
    // empty.
    for (int depth = 0; depth < 40; depth++) {
        struct stat st;
        // lstat looks at the link itself. A missing path also ends the walk, so a dangling link
        // yields the place it points to.
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        char target[4096];
        // readlink adds no terminator, so one byte is kept free for it.
        ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
        if (n < 0) return std::string();
        target[n] = 0;
        // A relative target counts from the folder of its link: "../b/f" read from /a/l leads to
        // /b/f.
        at = normalize_path(target, parent_path(at));
    }
    return std::string();
}

}  // namespace

// The base class is initialised before the settings member, so the title can still read the mode
// from shared before it is moved from.
FilePanelWindow::FilePanelWindow(std::shared_ptr<FilePanelSettings> shared)
    : BWindow(BRect(0, 0, kWidth, kHeight), shared->mode == B_SAVE_PANEL ? "Save" : "Open", B_TITLED_WINDOW,
              B_NOT_ZOOMABLE),
      settings(std::move(shared)) {
    {
        std::lock_guard<std::mutex> guard(Impl()->attributesMutex);
        Impl()->role = platform::WindowRole::FilePanel;
    }
    file_panel_mode mode;
    bool multiple;
    std::string start;
    {
        // Copied in a block of its own because List takes the same lock, which a thread must not
        // take twice.
        std::lock_guard<std::mutex> guard(settings->lock);
        mode = settings->mode;
        multiple = settings->multipleSelection;
        start = settings->directory;
    }
    BuildViews(mode);
    list->SetMultipleSelection(multiple);
    SetSizeLimits(400, 32768, 260, 32768);
    CenterOnScreen();
    // The root is the last resort, so that the window does not start without a folder.
    if (!List(start)) List("/");
}

FilePanelWindow::~FilePanelWindow() = default;

// Coordinates are laid out for the first frame, and the follow flags adapt them when the window is
// resized. The list is created before the scroll bar because the bar takes it as its target; the
// list then gets the bar in return.
void FilePanelWindow::BuildViews(file_panel_mode mode) {
    BView* background = new BView(Bounds(), "background", B_FOLLOW_ALL, B_WILL_DRAW);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(background);

    parentButton = new BButton(BRect(8, 8, 71, 31), "parent", "Parent", new BMessage(kFilePanelParent));
    background->AddChild(parentButton);

    folderField = new BTextControl(BRect(80, 9, kWidth - 8, 30), "folder", "Folder:", "", nullptr,
                                   B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    folderField->SetDivider(be_plain_font->StringWidth("Folder:") + 8);
    folderField->TextView()->SetMaxBytes(B_PATH_NAME_LENGTH - 1);
    background->AddChild(folderField);

    BRect boxFrame(8, 40, kWidth - 8, kHeight - 48);
    BBox* box = new BBox(boxFrame, "listbox", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS, B_PLAIN_BORDER);
    background->AddChild(box);
    float boxRight = boxFrame.Width(), boxBottom = boxFrame.Height();
    // Frames inside the box count from its own corner and leave one pixel on each side for the
    // border. The box is 503 wide and 291 high here, so the bar ends at 502 and runs from 1 to
    // 290, and the list takes the rest of the width.
    BRect barFrame(boxRight - 1 - B_V_SCROLL_BAR_WIDTH, 1, boxRight - 1, boxBottom - 1);
    list = new FileListView(BRect(1, 1, barFrame.left - 1, boxBottom - 1), "files", B_FOLLOW_ALL);
    box->AddChild(list);
    scrollBar = new BScrollBar(barFrame, "scrollbar", list, 0, 0, B_VERTICAL);
    box->AddChild(scrollBar);
    list->SetScrollBar(scrollBar);

    const float buttonTop = kHeight - 38, buttonBottom = kHeight - 14;
    uint32 corner = B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM;
    cancelButton = new BButton(BRect(kWidth - 176, buttonTop, kWidth - 96, buttonBottom), "cancel", "Cancel",
                               new BMessage(kFilePanelCancel), corner);
    background->AddChild(cancelButton);
    confirmButton = new BButton(BRect(kWidth - 88, buttonTop, kWidth - 8, buttonBottom), "confirm",
                                mode == B_SAVE_PANEL ? "Save" : "Open", new BMessage(kFilePanelConfirm), corner);
    background->AddChild(confirmButton);
    // Enter presses the default button, also while the user types in a field, which is why Confirm
    // looks at the focus.
    confirmButton->MakeDefault(true);

    // The name field exists in a save panel alone. Mode and the handlers test this pointer to tell
    // the two kinds apart.
    if (mode == B_SAVE_PANEL) {
        nameField = new BTextControl(BRect(8, kHeight - 36, kWidth - 188, kHeight - 16), "name", "Name:", "", nullptr,
                                     B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
        nameField->SetDivider(be_plain_font->StringWidth("Name:") + 8);
        nameField->TextView()->SetMaxBytes(B_FILE_NAME_LENGTH - 1);
        background->AddChild(nameField);
        nameField->MakeFocus(true);
    } else {
        list->MakeFocus(true);
    }
}

file_panel_mode FilePanelWindow::Mode() const { return nameField != nullptr ? B_SAVE_PANEL : B_OPEN_PANEL; }

void FilePanelWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kFilePanelParent:
        GoToParent();
        break;
    case kFilePanelConfirm:
        Confirm();
        break;
    case kFilePanelCancel:
        Cancel();
        break;
    case kFilePanelReload:
        Reload();
        break;
    case kFilePanelShown:
        Reload();
        // The proposed name is selected, so that typing replaces it.
        if (nameField != nullptr) {
            nameField->TextView()->MakeFocus(true);
            nameField->TextView()->SelectAll();
        }
        break;
    case kFilePanelSaveText:
        if (nameField != nullptr) {
            // The owner's thread may replace the text at any moment, so the lock is held until the
            // field has taken it.
            std::lock_guard<std::mutex> guard(settings->lock);
            nameField->SetText(settings->saveText.c_str());
        }
        break;
    case kFileListSelectionChanged:
        SelectionChanged();
        break;
    case kFileListInvoked: {
        int32 index = -1;
        if (message->FindInt32("index", &index) == B_OK) Invoke(index);
        break;
    }
    default:
        BWindow::MessageReceived(message);
    }
}

void FilePanelWindow::DispatchMessage(BMessage* message, BHandler* handler) {
    // Escape cancels wherever the focus is; the fields would ignore it.
    if (message->what == B_KEY_DOWN) {
        const char* bytes = nullptr;
        // The text must be exactly one Escape; an empty string already fails at the first byte.
        if (message->FindString("bytes", &bytes) == B_OK && bytes[0] == B_ESCAPE && bytes[1] == '\0') {
            Cancel();
            return;
        }
    }
    BWindow::DispatchMessage(message, handler);
}

bool FilePanelWindow::QuitRequested() {
    // The close box hides the panel (its owner keeps it); when the
    // application quits, it asks from its own thread and the window may go.
    if (looper_for_thread() != this) return true;
    // Cancel has replied and hidden the window by the time false is returned, and false keeps it
    // alive for the next Show.
    Cancel();
    return false;
}

// Reads the folder into a local vector first, so that on failure the shown folder, rows and fields
// stay as they were. Takes the settings lock, so callers must not hold it. Gives no sound on
// failure, which lets Reload try several folders quietly.
bool FilePanelWindow::List(const std::string& path) {
    std::vector<FileListView::Item> items;
    if (!is_directory(path) || read_folder(path, &items) != B_OK) return false;
    shown = path;
    {
        std::lock_guard<std::mutex> guard(settings->lock);
        settings->directory = path;
    }
    list->SetItems(std::move(items));
    folderField->SetText(path.c_str());
    parentButton->SetEnabled(path != "/");
    return true;
}

// Used for moves the user asked for: a relative path counts from the shown folder, and failure
// beeps and stays there.
bool FilePanelWindow::GoTo(const std::string& path) {
    if (List(normalize_path(path, shown))) return true;
    beep();
    return false;
}

void FilePanelWindow::GoToParent() {
    if (shown != "/") GoTo(parent_path(shown));
}

// Tries the folder in the settings, then the one last shown, the current directory and the root,
// and stops at the first that can be listed. The candidates are copies, so List can change the
// shown folder while it reads one of them.
void FilePanelWindow::Reload() {
    std::string wanted;
    {
        std::lock_guard<std::mutex> guard(settings->lock);
        wanted = settings->directory;
    }
    // The folder may have gone meanwhile: fall back to where the user would
    // look next rather than showing nothing.
    for (const std::string& candidate : {wanted, shown, platform::current_directory(), std::string("/")})
        if (!candidate.empty() && List(candidate)) return;
}

// In a save panel, clicking a file proposes its name. Clicking a folder leaves the name the user
// has typed.
void FilePanelWindow::SelectionChanged() {
    if (nameField == nullptr) return;
    std::vector<int32> selection = list->Selection();
    if (selection.size() != 1) return;
    const FileListView::Item& item = list->Items()[selection[0]];
    if (!item.isDirectory) nameField->SetText(item.name.c_str());
}

void FilePanelWindow::Invoke(int32 index) {
    if (index < 0 || index >= list->CountItems()) return;
    // A copy, because GoTo and SaveAs can replace the list's rows, which would leave a reference
    // pointing at freed memory.
    const FileListView::Item item = list->Items()[index];
    if (item.isDirectory) {
        GoTo(join_path(shown, item.name));
        return;
    }
    if (Mode() == B_OPEN_PANEL) {
        if (Accepts(item.isDirectory))
            ReplyOpen({entry_ref(shown, item.name)});
        else
            beep();
    } else {
        nameField->SetText(item.name.c_str());
        SaveAs(shown, item.name);
    }
}

void FilePanelWindow::Confirm() {
    BView* focus = CurrentFocus();
    // The focus may be on the text view inside the control, so its parent is compared as well.
    bool inFolderField = focus != nullptr && (focus == folderField || focus->Parent() == folderField);
    if (inFolderField) {
        std::string typed = folderField->Text();
        // A text that still means the shown folder counts as unchanged, and the button then acts
        // on the selection or the name.
        if (normalize_path(typed, shown) != shown) {
            ConfirmTypedPath(typed);
            return;
        }
    }
    if (Mode() == B_OPEN_PANEL)
        ConfirmOpen();
    else
        ConfirmSave();
}

// Selected entries of a kind the panel does not accept are left out: in a panel for files, two
// files and a folder give two refs. If none remain, a single selected folder is entered and
// anything else beeps. Where folders are accepted, a selected one is returned instead of entered.
void FilePanelWindow::ConfirmOpen() {
    std::vector<entry_ref> refs;
    std::vector<int32> selection = list->Selection();
    for (int32 index : selection) {
        const FileListView::Item& item = list->Items()[index];
        if (Accepts(item.isDirectory)) refs.push_back(entry_ref(shown, item.name));
    }
    if (!refs.empty()) {
        ReplyOpen(refs);
    } else if (selection.size() == 1 && list->Items()[selection[0]].isDirectory) {
        GoTo(join_path(shown, list->Items()[selection[0]].name));
    } else {
        beep();
    }
}

void FilePanelWindow::ConfirmSave() {
    std::string typed = nameField->Text();
    if (typed.empty()) {
        beep();
        return;
    }
    // Such a text is a path, not a name: with /a shown, "sub/x" means the file x in /a/sub.
    if (typed.find('/') != std::string::npos || typed == "." || typed == "..") {
        ConfirmTypedPath(typed);
        return;
    }
    SaveAs(shown, typed);
}

// A folder is entered. For anything else the parent folder must exist; an open panel also needs
// the file itself, while a save panel takes a new name.
void FilePanelWindow::ConfirmTypedPath(const std::string& text) {
    std::string full = normalize_path(text, shown);
    if (is_directory(full)) {
        // The name is cleared if the path was typed there. A path typed in the folder field leaves
        // the proposed name alone.
        if (GoTo(full) && nameField != nullptr && nameField->TextView()->IsFocus()) nameField->SetText("");
        return;
    }
    std::string folder = parent_path(full), leaf = leaf_name(full);
    if (!is_directory(folder) || leaf.empty()) {
        beep();
        return;
    }
    if (Mode() == B_OPEN_PANEL) {
        struct stat st;
        if (stat(full.c_str(), &st) != 0) {
            beep();
            return;
        }
        // Lists the file's folder first, since Done writes the shown folder back into the folder
        // field.
        if (folder != shown) List(folder);
        ReplyOpen({entry_ref(folder, leaf)});
        return;
    }
    // GoTo has already beeped if the folder cannot be listed, and nothing is saved.
    if (folder != shown && !GoTo(folder)) return;
    nameField->SetText(leaf.c_str());
    SaveAs(folder, leaf);
}

// Checks the length before touching the disk, then enters a folder of that name instead of saving
// over it. An existing file needs the user's consent before the reply goes out.
void FilePanelWindow::SaveAs(const std::string& directory, const std::string& name) {
    if (platform::check_path_length(join_path(directory, name)) != B_OK) {
        beep();
        return;
    }
    std::string full = join_path(directory, name);
    if (is_directory(full)) {
        if (GoTo(full)) nameField->SetText("");
        return;
    }
    struct stat st;
    // lstat also finds a link whose target is missing, so the user is asked about that too.
    if (lstat(full.c_str(), &st) == 0) {
        // A link is not what gets replaced: saving writes where it leads.
        std::string target = S_ISLNK(st.st_mode) ? link_destination(full) : std::string();
        std::string text = "A file named \"" + name + "\" already exists in this folder.\n" +
                           (target.empty() ? "" : "It is a link to \"" + target + "\".\n") +
                           "Do you want to replace it?";
        BAlert* alert =
            new BAlert("Replace", text.c_str(), "Cancel", "Replace", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
        // Buttons count from 0, so 1 is Replace. Any other answer returns to the panel with the
        // name still in place.
        if (alert->Go() != 1) return;
    }
    ReplySave(directory, name);
}

// Tests one bit of the flavors: with B_FILE_NODE (0x01) alone, a folder gives 0x01 & 0x02 = 0 and
// is refused. Links were followed when the folder was read, so a link to a folder is tested as a
// folder.
bool FilePanelWindow::Accepts(bool isDirectory) {
    std::lock_guard<std::mutex> guard(settings->lock);
    uint32 flavors = settings->nodeFlavors;
    return (flavors & (isDirectory ? B_DIRECTORY_NODE : B_FILE_NODE)) != 0;
}

// Returns a copy, so fields added to one reply do not pile up in the owner's message. That message
// keeps its own code; the default applies when none was set. The source pointer lets a receiver
// with several panels tell them apart.
BMessage FilePanelWindow::ReplyTemplate(uint32 defaultWhat) {
    std::lock_guard<std::mutex> guard(settings->lock);
    BMessage reply = settings->message ? *settings->message : BMessage(defaultWhat);
    reply.AddPointer("source", settings->panel);
    return reply;
}

void FilePanelWindow::ReplyOpen(const std::vector<entry_ref>& refs) {
    BMessage reply = ReplyTemplate(B_REFS_RECEIVED);
    for (const entry_ref& ref : refs)
        reply.AddRef("refs", &ref);
    Send(&reply);
    list->DeselectAll();
    Done();
}

// Folder and name travel separately because the file may not exist yet. Nothing is written here;
// saving is up to the receiver.
void FilePanelWindow::ReplySave(const std::string& directory, const std::string& name) {
    BMessage reply = ReplyTemplate(B_SAVE_REQUESTED);
    entry_ref folder = platform::ref_for_normalized_path(directory);
    reply.AddRef("directory", &folder);
    reply.AddString("name", name.c_str());
    Send(&reply);
    Done();
}

void FilePanelWindow::Send(BMessage* reply) {
    BMessenger target;
    {
        // The target is copied and the lock released before sending, so the owner can change the
        // settings while the message is on its way.
        std::lock_guard<std::mutex> guard(settings->lock);
        target = settings->targetSet ? settings->target : be_app_messenger;
    }
    target.SendMessage(reply);
}

// Puts the shown folder back into its field, dropping a half-typed path. With hideWhenDone off,
// the panel stays open for another choice.
void FilePanelWindow::Done() {
    folderField->SetText(shown.c_str());
    bool hide;
    {
        std::lock_guard<std::mutex> guard(settings->lock);
        hide = settings->hideWhenDone;
    }
    if (hide && !IsHidden()) Hide();
}

// Serves the Cancel button, Escape and the close box. The field "old_what" holds the code a
// successful reply would have had, such as B_SAVE_REQUESTED for a save panel without its own
// message. The window is hidden whatever hideWhenDone says.
void FilePanelWindow::Cancel() {
    BMessage reply(B_CANCEL);
    {
        std::lock_guard<std::mutex> guard(settings->lock);
        uint32 replyWhat = settings->message ? settings->message->what
                                             : (settings->mode == B_SAVE_PANEL ? B_SAVE_REQUESTED : B_REFS_RECEIVED);
        reply.AddInt32("old_what", static_cast<int32>(replyWhat));
        reply.AddPointer("source", settings->panel);
    }
    Send(&reply);
    folderField->SetText(shown.c_str());
    if (!IsHidden()) Hide();
}
