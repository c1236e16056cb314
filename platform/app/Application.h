// The application object: the main looper of the process and its link to the
// display. Run() runs the display's event loop on the calling (main) thread and
// the application's messages on a thread of their own; it returns once the
// application has quit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <EntryRef.h>
#include <Looper.h>
#include <Messenger.h>
#include <Message.h>
#include <AppDefs.h>

class BWindow;

class BApplication : public BLooper {
public:
    explicit BApplication(const char* signature);
    ~BApplication() override;

    thread_id Run() override;
    void Quit() override;
    bool QuitRequested() override;  // asks every window; true if all agree

    virtual void ReadyToRun();
    virtual void RefsReceived(BMessage* message);
    virtual void ArgvReceived(int32 argc, char** argv);
    virtual void AboutRequested();
    virtual void Pulse();
    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;

    void SetCursor(cursor_handle cursor);
    void HideCursor();
    void ShowCursor();

    int32 CountWindows() const;
    BWindow* WindowAt(int32 index) const;
    const char* Signature() const;

    // The paths to open at launch, each becoming a "refs" entry of the
    // B_REFS_RECEIVED that Run delivers before B_READY_TO_RUN; none unless set
    // before Run. main sets them from the command line it has read; in the
    // argc/argv form every entry is a path, there is no program name.
    static void SetLaunchPaths(int argc, char** argv);
    static void SetLaunchPaths(const std::vector<std::string>& paths);
    // The reference a launch path becomes: its absolute directory (symbolic
    // links resolved as far as the path exists) and its leaf name. A path that
    // names nothing still gives a reference.
    static entry_ref RefForPath(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    void QuitRemainingWindows();
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;
