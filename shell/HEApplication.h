// The application: owns the list of document windows, the Open panel, the
// shared Find and Go To panels and the About window; turns file references
// into windows, keeps the panels aimed at the window activated last, and quits
// when the last document window has closed.
#pragma once

#include <map>
#include <set>
#include <string>

#include <Application.h>
#include <List.h>
#include <Messenger.h>

class AboutWindow;
class BFilePanel;
class FindPanel;
class GotoPanel;
class HEWindow;
class OrphanJournal;

class HEApplication : public BApplication {
public:
    HEApplication();
    ~HEApplication() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void ReadyToRun() override;
    void RefsReceived(BMessage* message) override;
    void AboutRequested() override;

    // For tests and the panels' users, read on the application's thread (or
    // with the application locked).
    int32 CountDocumentWindows() const { return windowList.CountItems(); }
    HEWindow* DocumentWindowAt(int32 index) const { return static_cast<HEWindow*>(windowList.ItemAt(index)); }
    FindPanel* Find() const { return findPanel; }
    GotoPanel* Goto() const { return gotoPanel; }
    AboutWindow* About() const { return aboutWindow; }
    int32 NextUntitledNumber() const { return untitledCounter; }

private:
    void PassToFindPanel(BMessage* message);
    void AnswerRoute(BMessage* message);
    void AddWindow(HEWindow* window);
    void ForwardToFrontWindow(BMessage* message);
    void OpenRef(const entry_ref& ref);
    // Asks whether to put back what interrupted saves of the file kept of
    // its previous content, and does so; tells when that fails.
    void OfferPutBack(const entry_ref& ref);
    void ShowPanel(BWindow* panel);
    void WindowBecameActive(HEWindow* window);
    void WindowClosed(HEWindow* window);
    // Journals of changes that stopped programs left: each offered once a
    // run, those of the file at `path` only (all when it is empty). True
    // when a window for that file was opened with its changes.
    bool OfferRecovery(const std::string& path);
    bool AskToRecover(OrphanJournal* orphan, const std::string& path);
    HEWindow* NewUntitledWindow();

    FindPanel* findPanel;
    GotoPanel* gotoPanel;
    BFilePanel* openPanel;
    AboutWindow* aboutWindow = nullptr;
    BList windowList;  // pointers only, the most recently activated first
    bool refsReceived = false;
    int32 untitledCounter = 1;

    // Each window's (and the About window's) messenger, made while it
    // certainly lives: windows close on their own threads, so the pointers
    // above are only compared, and anything sent or locked goes through these.
    std::map<HEWindow*, BMessenger> messengers;
    BMessenger aboutMessenger;

    std::set<std::string> recoveryOffered;        // journal files asked about this run
    std::set<std::pair<uint64, uint64>> putBack;  // device and inode of files put back as they were this run
    bool recovered = false;                       // a window was opened with recovered changes
};
