// The window of a BFilePanel: a folder field and a parent button on top, the
// list of the folder's entries, and at the bottom a name field (save mode),
// Cancel and Open/Save. It runs on its own thread; BFilePanel reaches it
// through FilePanelSettings (under its mutex) and posted messages, so that a
// caller never waits while the panel asks a question.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <FilePanel.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

class BButton;
class BScrollBar;
class BTextControl;
class FileListView;

// What BFilePanel and its window share.
struct FilePanelSettings {
    std::mutex lock;
    BFilePanel* panel = nullptr;  // the owner; "source" of the replies
    file_panel_mode mode = B_OPEN_PANEL;
    uint32 nodeFlavors = B_FILE_NODE;  // what Open may reply with
    bool multipleSelection = true;
    bool hideWhenDone = true;
    BMessenger target;
    bool targetSet = false;             // false: replies go to the application
    std::unique_ptr<BMessage> message;  // null: the mode's default reply
    std::string directory;              // absolute path of the listed folder
    std::string saveText;               // to put into the name field
};

enum : uint32 {
    kFilePanelParent = 'fppa',
    kFilePanelConfirm = 'fpok',
    kFilePanelCancel = 'fpcn',
    kFilePanelReload = 'fprl',    // the folder (or the listing) may have changed
    kFilePanelShown = 'fpsh',     // reload, and ready the field a person types into
    kFilePanelSaveText = 'fpst',  // the name field takes the settings' text
};

class FilePanelWindow : public BWindow {
public:
    explicit FilePanelWindow(std::shared_ptr<FilePanelSettings> settings);
    ~FilePanelWindow() override;

    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    bool QuitRequested() override;  // the close box cancels and hides

    // What the buttons, the list and the keys do; on the window's thread.
    void GoToParent();
    // Lists path if it is a readable folder; false (and a beep) otherwise.
    bool GoTo(const std::string& path);
    // The folder the list shows.
    const std::string& Folder() const { return shown; }
    void Reload();
    void Invoke(int32 index);  // a double click on a row
    void Confirm();            // Open or Save, Enter
    void Cancel();             // Cancel, Escape, close box

    // The parts, for the test driver.
    FileListView* List() const { return list; }
    BTextControl* FolderField() const { return folderField; }
    BTextControl* NameField() const { return nameField; }  // null in open mode
    BButton* ConfirmButton() const { return confirmButton; }
    BButton* CancelButton() const { return cancelButton; }
    BButton* ParentButton() const { return parentButton; }
    file_panel_mode Mode() const;

private:
    std::shared_ptr<FilePanelSettings> settings;
    FileListView* list = nullptr;  // the views belong to the window
    BScrollBar* scrollBar = nullptr;
    BTextControl* folderField = nullptr;
    BTextControl* nameField = nullptr;
    BButton* confirmButton = nullptr;
    BButton* cancelButton = nullptr;
    BButton* parentButton = nullptr;
    std::string shown;  // the folder the list shows

    void BuildViews(file_panel_mode mode);
    bool List(const std::string& path);
    void SelectionChanged();
    void ConfirmOpen();
    void ConfirmSave();
    // Handles a typed path (relative to the shown folder): a folder is
    // entered; a file is opened or saved.
    void ConfirmTypedPath(const std::string& text);
    void SaveAs(const std::string& directory, const std::string& name);
    void ReplyOpen(const std::vector<entry_ref>& refs);
    void ReplySave(const std::string& directory, const std::string& name);
    void Send(BMessage* reply);
    void Done();
    BMessage ReplyTemplate(uint32 defaultWhat);
    bool Accepts(bool isDirectory);
};
