// The Find panel, shared by every document window: a find text, a replace
// text, hex or string mode, wrap-around, and buttons that turn these into a
// command posted to the document window activated last. It never searches
// itself. Closing it only hides it.
#pragma once

#include <mutex>

#include <Messenger.h>
#include <Window.h>

class FindPanel : public BWindow {
public:
    FindPanel();

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    void SetHexMode();
    void SetStringMode();
    void BackupStrings();
    void ActivateReplaceButtons(bool on);
    void SendFindMessage();
    void SendReplaceMessage();
    void SendReplaceFindMessage();
    void SendReplaceAllMessage();

    // Written by the application's thread when a document window becomes
    // active, read on the panel's thread: a messenger, so that a command for a
    // window that has closed since is dropped instead of reaching freed memory.
    void SetTarget(const BMessenger& window);
    BMessenger Target() const;

    bool IsStringMode() const { return stringMode; }

private:
    void Post(BMessage* command) const;
    void RestrictTyping(bool hexOnly);
    const char* FieldText(const char* name) const;

    char savedFindText[256];     // texts of the mode not in force
    char savedReplaceText[256];
    bool stringMode;
    mutable std::mutex targetLock;
    BMessenger target;           // guarded by targetLock
};
