#include "HEApplication.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <Alert.h>
#include <FilePanel.h>

#include "AboutWindow.h"
#include "CommandCodes.h"
#include "DocumentFile.h"
#include "FindPanel.h"
#include "GotoPanel.h"
#include "HEWindow.h"
#include "InPlaceSave.h"
#include "SaveSideFiles.h"

HEApplication::HEApplication() : BApplication("application/x-vnd.quenford-tarnwicket"), windowList(20) {
    refsReceived = false;
    openPanel = new BFilePanel(B_OPEN_PANEL, nullptr, nullptr, 0, true, nullptr, nullptr, false, true);
    findPanel = new FindPanel();
    gotoPanel = new GotoPanel();
    untitledCounter = 1;
    aboutWindow = nullptr;
    windowList.MakeEmpty();
}

HEApplication::~HEApplication() = default;

void HEApplication::ReadyToRun() {
    OfferRecovery("");
    if (!refsReceived && !recovered) PostMessage(kNewDocument);
}

void HEApplication::RefsReceived(BMessage* message) {
    type_code type;
    int32 count = 0;
    if (message->GetInfo("refs", &type, &count) != B_OK) count = 0;
    for (int32 i = 0; i < count; i++) {
        entry_ref ref;
        if (message->FindRef("refs", i, &ref) == B_OK) OpenRef(ref);
    }
    refsReceived = true;
    // Nothing could be opened and nothing was open before: end as after the
    // last window closed, rather than run with nothing on screen.
    if (windowList.IsEmpty()) PostMessage(B_QUIT_REQUESTED);
}

// A file that cannot be read gets no window; an alert names it and says why.
// A file that an interrupted save left a backup of is first offered its
// previous content back, before anything reads it.
void HEApplication::OpenRef(const entry_ref& ref) {
    // The root folder's reference has no leaf name.
    std::string name = HEWindow::TitleFor(ref.name.empty() ? ref.Path().c_str() : ref.name.c_str());
    OfferPutBack(ref);
    if (OfferRecovery(ref.Path())) return;
    // A large file is read on its window's worker, the window shown at once.
    auto* window = new HEWindow(&ref, true);
    status_t status = window->InitCheck();
    if (status == B_OK) {
        AddWindow(window);
        return;
    }
    window->Lock();
    window->Quit();  // never shown: simply deleted
    std::string text = "Couldn't open \"" + name + "\".\n" + DocumentFile::ReadFailureReason(status);
    (new BAlert("", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
}

void HEApplication::OfferPutBack(const entry_ref& ref) {
    std::vector<std::string> backups = SaveSideFiles::FindBackups(ref.Path());
    if (backups.empty()) return;
    // The root folder's reference has no leaf name.
    std::string leaf = ref.name.empty() ? ref.Path() : ref.name;
    std::string text = HEWindow::PutBackText(leaf.c_str(), backups);
    auto* ask = new BAlert("", text.c_str(), "Leave As Is", "Put Back", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    if (ask->Go() != 1) return;
    status_t status = InPlaceSave::PutBack(ref.Path(), backups);
    struct stat st;
    if (status == B_OK) {
        if (stat(ref.Path().c_str(), &st) == 0) putBack.insert({uint64(st.st_dev), uint64(st.st_ino)});
        return;
    }
    text = HEWindow::PutBackFailedText(leaf.c_str(), status, SaveSideFiles::FindBackups(ref.Path()));
    (new BAlert("", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
}

HEWindow* HEApplication::NewUntitledWindow() {
    auto* window = new HEWindow(untitledCounter);
    untitledCounter++;
    if (window->InitCheck() == B_OK) {
        AddWindow(window);
        return window;
    }
    window->Lock();
    window->Quit();
    (new BAlert("", "Not enough memory to operate.", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
    return nullptr;
}

void HEApplication::AddWindow(HEWindow* window) {
    windowList.AddItem(window, 0);
    messengers[window] = BMessenger(window, window);
}

void HEApplication::AboutRequested() {
    if (aboutWindow != nullptr) return;
    aboutWindow = new AboutWindow();
    aboutMessenger = BMessenger(aboutWindow, aboutWindow);
    aboutWindow->Show();
}

void HEApplication::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kNewDocument:
        if (NewUntitledWindow() == nullptr && windowList.IsEmpty()) PostMessage(B_QUIT_REQUESTED);
        break;
    case kOpenFile:
        openPanel->Show();
        break;
    case kShowFind:
        ShowPanel(findPanel);
        break;
    case kShowGoto:
        ShowPanel(gotoPanel);
        break;
    case kFindNext:
    case kReplace:
    case kReplaceFind:
        PassToFindPanel(message);
        break;
    case kRouteDone:
        AnswerRoute(message);
        break;
    case kEnableReplace:
    case kDisableReplace:
        findPanel->PostMessage(message->what);
        break;
    case kWindowActivated: {
        void* who = nullptr;
        if (message->FindPointer("who", &who) == B_OK) WindowBecameActive(static_cast<HEWindow*>(who));
        int32 digits = 8;
        if (message->FindInt32("offsetDigits", &digits) == B_OK) {
            BMessage offsetDigits(kPanelOffsetDigits);
            offsetDigits.AddInt32("digits", digits);
            gotoPanel->PostMessage(&offsetDigits);
        }
        break;
    }
    case kWindowClosed: {
        void* which = nullptr;
        if (message->FindPointer("which", &which) == B_OK) WindowClosed(static_cast<HEWindow*>(which));
        break;
    }
    // A panel's command whose target has closed: the front-most document
    // window takes it.
    case kCmdFind:
    case kCmdReplace:
    case kCmdReplaceFind:
    case kCmdReplaceAll:
    case kCmdGoto:
    case kCmdTakeFocus:
        ForwardToFrontWindow(message);
        break;
    case kAboutClosed:
        aboutWindow = nullptr;
        aboutMessenger = BMessenger();
        break;
    default:
        // Codes the application does not know are dropped, not passed on.
        break;
    }
}

// Hidden: show it; shown but behind: bring it forward; in front: nothing.
// Once its thread runs, the panel is locked for this like any window another
// thread works on; its first Show is what starts that thread.
void HEApplication::ShowPanel(BWindow* panel) {
    if (!panel->IsRunning()) {
        panel->Show();
        return;
    }
    if (!panel->Lock()) return;
    if (panel->IsHidden())
        panel->Show();
    else if (!panel->IsActive())
        panel->Activate(true);
    panel->Unlock();
}

void HEApplication::WindowBecameActive(HEWindow* window) {
    auto known = messengers.find(window);
    if (known == messengers.end()) return;  // already closed
    windowList.RemoveItem(window);
    windowList.AddItem(window, 0);
    findPanel->SetTarget(known->second);
    gotoPanel->SetTarget(known->second);
}

// The window list is in activation order; a window that closed without its
// report handled yet refuses the message and the next one gets it.
void HEApplication::ForwardToFrontWindow(BMessage* message) {
    int32 count = windowList.CountItems();
    for (int32 i = 0; i < count; i++) {
        auto known = messengers.find(static_cast<HEWindow*>(windowList.ItemAt(i)));
        if (known != messengers.end() && known->second.SendMessage(message) == B_OK) return;
    }
}

// The request keeps its "who" and "route", which the panel answers; a panel
// that cannot take it is answered for here, so the window need not wait. A
// panel never shown has no thread yet, and nothing to find.
void HEApplication::PassToFindPanel(BMessage* message) {
    if (!findPanel->IsRunning()) {
        AnswerRoute(message);
        return;
    }
    BMessage request(*message);
    request.what = message->what == kFindNext  ? kPanelFind
                   : message->what == kReplace ? kPanelReplace
                                               : kPanelReplaceFind;
    if (findPanel->PostMessage(&request) != B_OK) AnswerRoute(message);
}

void HEApplication::AnswerRoute(BMessage* message) {
    void* who = nullptr;
    int32 route = 0;
    if (message->FindPointer("who", &who) != B_OK || message->FindInt32("route", &route) != B_OK) return;
    auto known = messengers.find(static_cast<HEWindow*>(who));
    if (known == messengers.end()) return;  // closed meanwhile
    BMessage done(kRouteDone);
    done.AddInt32("route", route);
    known->second.SendMessage(&done);
}

void HEApplication::WindowClosed(HEWindow* window) {
    windowList.RemoveItem(window);
    messengers.erase(window);
    if (windowList.IsEmpty()) PostMessage(B_QUIT_REQUESTED);
}

bool HEApplication::QuitRequested() {
    // Most recently activated first; one refusal stops the quit, and the
    // windows closed before it stay closed.
    int32 count = windowList.CountItems();
    for (int32 i = 0; i < count; i++) {
        auto* window = static_cast<HEWindow*>(windowList.ItemAt(i));
        auto known = messengers.find(window);
        if (known == messengers.end()) continue;
        // Locking through the messenger: a window that closed by itself since
        // its last report is skipped, not touched.
        if (known->second.LockTarget() == nullptr) continue;
        if (!window->QuitRequested()) {
            window->Unlock();
            return false;
        }
        window->Quit();
    }

    if (openPanel != nullptr) {
        if (openPanel->IsShowing()) openPanel->Hide();
        delete openPanel;
        openPanel = nullptr;
    }
    if (aboutWindow != nullptr) aboutMessenger.SendMessage(B_QUIT_REQUESTED);
    if (findPanel != nullptr && findPanel->Lock()) findPanel->Quit();
    findPanel = nullptr;
    if (gotoPanel != nullptr && gotoPanel->Lock()) gotoPanel->Quit();
    gotoPanel = nullptr;
    return true;
}
