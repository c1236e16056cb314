// Answering file panels as a person would: typing into the panel's fields,
// clicking rows and buttons. Every reply goes through the panel's own code.
#include <TestDriver.h>

#include <Button.h>
#include <FilePanel.h>
#include <InterfaceDefs.h>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>

#include "FileListView.h"
#include "FilePanelWindow.h"
#include "StoragePaths.h"

namespace platform {

namespace {

// The front-most showing panel of that mode (either mode when all is true).
FilePanelWindow* showing_panel(const TestDriver& driver, file_panel_mode mode, bool all = false) {
    for (const WindowInfo& info : driver.Windows()) {
        if (!info.isFilePanel || info.hidden) continue;
        auto* panel = dynamic_cast<FilePanelWindow*>(info.window);
        if (panel != nullptr && (all || panel->Mode() == mode)) return panel;
    }
    return nullptr;
}

// A point of a view in its window's coordinates.
BPoint window_point(BView* view, BPoint local) {
    return view->Window()->ConvertFromScreen(view->ConvertToScreen(local));
}

BPoint centre_of(TestDriver& driver, BWindow* window, BView* view) {
    BPoint centre;
    driver.WithLocked(window, [&] {
        BRect b = view->Bounds();
        centre = window_point(view, BPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    });
    return centre;
}

// Replaces a field's text by typing, as after selecting all of it.
void type_into(TestDriver& driver, FilePanelWindow* panel, BTextControl* field, const std::string& text) {
    driver.WithLocked(panel, [&] {
        field->TextView()->MakeFocus(true);
        field->TextView()->SelectAll();
    });
    if (text.empty()) {
        driver.Key(panel, B_BACKSPACE);
    } else {
        driver.Type(panel, text);
    }
}

std::string folder_of(TestDriver& driver, FilePanelWindow* panel) {
    std::string folder;
    driver.WithLocked(panel, [&] { folder = panel->Folder(); });
    return folder;
}

// Types a path into the folder field and presses Enter.
void enter_path(TestDriver& driver, FilePanelWindow* panel, const std::string& path) {
    type_into(driver, panel, panel->FolderField(), path);
    driver.Key(panel, B_ENTER);
}

bool go_to(TestDriver& driver, FilePanelWindow* panel, const std::string& folder) {
    if (folder_of(driver, panel) == folder) return true;
    enter_path(driver, panel, folder);
    return folder_of(driver, panel) == folder;
}

}  // namespace

bool TestDriver::AnswerOpenPanel(const std::vector<std::string>& paths) {
    WaitForIdle();
    FilePanelWindow* panel = showing_panel(*this, B_OPEN_PANEL);
    if (panel == nullptr || paths.empty()) return false;
    std::vector<std::string> names;
    std::string folder;
    for (const std::string& path : paths) {
        std::string full = normalize_path(path);
        if (folder.empty()) folder = parent_path(full);
        if (parent_path(full) != folder) return false;  // one folder is listed at a time
        names.push_back(leaf_name(full));
    }
    if (!go_to(*this, panel, folder)) return false;

    std::vector<int32> rows;
    for (const std::string& name : names) {
        int32 row = -1;
        WithLocked(panel, [&] { row = panel->List()->IndexOf(name); });
        if (row < 0) break;
        rows.push_back(row);
    }
    if (rows.size() != names.size()) {
        // Not listed (a hidden file, or nothing by that name): a person would
        // type the path.
        if (names.size() != 1) return false;
        int32 beeps = BeepCount();
        enter_path(*this, panel, normalize_path(paths[0]));
        return BeepCount() == beeps;
    }
    for (size_t i = 0; i < rows.size(); i++) {
        BPoint where;
        WithLocked(panel, [&] {
            FileListView* list = panel->List();
            list->ScrollToItem(rows[i]);
            BRect row = list->ItemFrame(rows[i]);
            where = window_point(list, BPoint(row.left + 30, (row.top + row.bottom) / 2));
        });
        WaitForIdle();
        Click(panel, where, i == 0 ? 0 : B_COMMAND_KEY);
    }
    Click(panel, centre_of(*this, panel, panel->ConfirmButton()));
    return true;
}

bool TestDriver::AnswerSavePanel(const std::string& directory, const std::string& name) {
    WaitForIdle();
    FilePanelWindow* panel = showing_panel(*this, B_SAVE_PANEL);
    if (panel == nullptr || name.empty()) return false;
    if (!go_to(*this, panel, normalize_path(directory))) return false;
    type_into(*this, panel, panel->NameField(), name);
    Click(panel, centre_of(*this, panel, panel->ConfirmButton()));
    return true;
}

bool TestDriver::CancelPanel() {
    WaitForIdle();
    FilePanelWindow* panel = showing_panel(*this, B_OPEN_PANEL, true);
    if (panel == nullptr) return false;
    Click(panel, centre_of(*this, panel, panel->CancelButton()));
    return true;
}

}  // namespace platform
