// The open and save panels: windows that list a directory, navigate, and reply
// to their target with B_REFS_RECEIVED ("refs") or their message (B_SAVE_REQUESTED
// by default) with "directory" and "name"; B_CANCEL when closed without a choice.
#pragma once

#include <memory>

#include <EntryRef.h>
#include <Message.h>
#include <Messenger.h>

enum file_panel_mode { B_OPEN_PANEL, B_SAVE_PANEL };

enum { B_FILE_NODE = 0x01, B_DIRECTORY_NODE = 0x02, B_SYMLINK_NODE = 0x04, B_ANY_NODE = 0x07 };

class BRefFilter;
class BWindow;

class BFilePanel {
public:
    // messenger null: replies go to be_app. message copied; null: the default.
    BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr, const entry_ref* directory = nullptr,
               uint32 nodeFlavors = 0, bool allowMultipleSelection = true, BMessage* message = nullptr,
               BRefFilter* filter = nullptr, bool modal = false, bool hideWhenDone = true);
    virtual ~BFilePanel();

    void Show();  // brings it to the front when already showing
    void Hide();
    bool IsShowing() const;

    void SetTarget(BMessenger target);
    void SetMessage(BMessage* message);  // copied
    void SetSaveText(const char* text);
    void SetPanelDirectory(const entry_ref* directory);
    void SetPanelDirectory(const char* path);
    void GetPanelDirectory(entry_ref* directory) const;
    file_panel_mode PanelMode() const;
    BWindow* Window() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
