// The list of a file panel: one row per entry of the shown directory, folders
// marked, with single or multiple selection (Command-click toggles, Shift-click
// extends). It tells its window by message: kFileListSelectionChanged after a
// click or key changed the selection, kFileListInvoked ("index") on a double
// click.
#pragma once

#include <string>
#include <vector>

#include <View.h>

class BScrollBar;

enum : uint32 {
    kFileListSelectionChanged = 'fpsl',
    kFileListInvoked = 'fpiv',
};

class FileListView : public BView {
public:
    struct Item {
        std::string name;
        bool isDirectory;
    };

    FileListView(BRect frame, const char* name, uint32 resizingMode);

    // Replaces the rows (already in display order), clears the selection and
    // scrolls to the top.
    void SetItems(std::vector<Item> items);
    const std::vector<Item>& Items() const { return items; }
    int32 CountItems() const { return static_cast<int32>(items.size()); }
    int32 IndexOf(const std::string& name) const;  // -1 when not listed

    void SetMultipleSelection(bool allowed) { multiple = allowed; }
    // extend: add to the selection instead of replacing it (multiple only).
    void Select(int32 index, bool extend = false);
    void DeselectAll();
    bool IsSelected(int32 index) const;
    std::vector<int32> Selection() const;  // ascending

    float RowHeight() const { return rowHeight; }
    BRect ItemFrame(int32 index) const;  // in this view's coordinates
    void ScrollToItem(int32 index);      // the least scrolling that shows the row
    void SetScrollBar(BScrollBar* bar);  // not owned; kept in step with the rows

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void FrameResized(float newWidth, float newHeight) override;
    void MessageReceived(BMessage* message) override;

private:
    std::vector<Item> items;
    std::vector<bool> selected;  // parallel to items
    int32 anchor = -1;           // where a Shift-click range starts
    bool multiple = false;
    float rowHeight = 18;
    float baseline = 13;  // of the text within a row
    BScrollBar* scrollBar = nullptr;

    int32 IndexAt(BPoint where) const;
    void SelectRange(int32 from, int32 to);
    void InvalidateItem(int32 index);
    void UpdateScrollBar();
    void Notify(uint32 what, int32 index = -1);
};
