// The application object: the main looper of the process and its link to the
// display. Run() runs the display's event loop on the calling (main) thread and
// the application's messages on a thread of their own; it returns once the
// application has quit.
#pragma once

#include <Looper.h>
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

    // The paths given to the process. Filled by the platform from the command
    // line; tests set them before Run.
    static void SetLaunchPaths(int argc, char** argv);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;
