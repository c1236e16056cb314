/*
 * Shows a column of rows of one height, so a row's place is a multiplication and the row under a
 * point a division; no layout is stored per row. SetItems replaces the rows and their selection
 * flags together, and the other methods index both by the same number. Clicks and keys change the
 * flags, invalidate the rows concerned and then post a message to the window, which reads the
 * selection back. Calls such as Select and DeselectAll made from outside change the rows without
 * posting. Scrolling goes through the scroll bar when one is set, so that bar and view agree.
 */
#include "FileListView.h"

#include <algorithm>
#include <cmath>

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Message.h>
#include <ScrollBar.h>
#include <Window.h>

#include "ControlLook.h"

namespace {

constexpr float kTextLeft = 24;  // after the icon
constexpr float kWheelRows = 3;  // rows scrolled per notch of the wheel
constexpr rgb_color kFolderColor{226, 184, 84, 255};
constexpr rgb_color kFileColor{250, 250, 250, 255};

}  // namespace

// B_FRAME_EVENTS is what makes FrameResized run, and with it the scroll range follow the view's
// height.
FileListView::FileListView(BRect frame, const char* name, uint32 resizingMode)
    : BView(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE) {
    SetViewColor(look::kLight);
    SetLowColor(look::kLight);
}

// Each font measure is rounded up by itself so that rows and baselines fall on whole pixels:
// ascent 10.2, descent 2.6 and leading 0.5 give 11 + 3 + 1 = 15, a row height of 18 and a baseline
// of 12. The scroll range depends on the row height and so is computed last.
void FileListView::AttachedToWindow() {
    font_height fh;
    GetFontHeight(&fh);
    float line = std::ceil(fh.ascent) + std::ceil(fh.descent) + std::ceil(fh.leading);
    rowHeight = line + 3;
    baseline = 1 + std::ceil(fh.ascent);
    UpdateScrollBar();
}

// The anchor is an index into the old rows and must be dropped with them. ScrollTo covers a view
// without a scroll bar. The range is computed after the new rows are in place.
void FileListView::SetItems(std::vector<Item> newItems) {
    items = std::move(newItems);
    selected.assign(items.size(), false);
    anchor = -1;
    if (scrollBar != nullptr) scrollBar->SetValue(0);
    ScrollTo(BPoint(0, 0));
    UpdateScrollBar();
    Invalidate();
}

int32 FileListView::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].name == name) return static_cast<int32>(i);
    return -1;
}

// An index out of range leaves the old selection as it was. Without multiple selection, extend is
// ignored and the row replaces the selection.
void FileListView::Select(int32 index, bool extend) {
    if (index < 0 || index >= CountItems()) return;
    if (!extend || !multiple) DeselectAll();
    selected[index] = true;
    anchor = index;
    InvalidateItem(index);
}

// The anchor is kept, so arrow keys go on from the last row used.
void FileListView::DeselectAll() {
    for (size_t i = 0; i < selected.size(); i++) {
        if (!selected[i]) continue;
        selected[i] = false;
        InvalidateItem(static_cast<int32>(i));
    }
}

bool FileListView::IsSelected(int32 index) const { return index >= 0 && index < CountItems() && selected[index]; }

std::vector<int32> FileListView::Selection() const {
    std::vector<int32> result;
    for (size_t i = 0; i < selected.size(); i++)
        if (selected[i]) result.push_back(static_cast<int32>(i));
    return result;
}

// Edges are inclusive, hence the -1: with a row height of 18, row 2 covers 36 to 53 and row 3
// starts at 54.
BRect FileListView::ItemFrame(int32 index) const {
    BRect b = Bounds();
    return BRect(b.left, index * double(rowHeight), b.right, (index + 1) * double(rowHeight) - 1);
}

// A row above the view is aligned with its top, a row below with its bottom. With bounds from 0 to
// 99 and rows of 18, row 6 (108 to 125) gives a top of 125 - 99 = 26.
void FileListView::ScrollToItem(int32 index) {
    if (index < 0 || index >= CountItems()) return;
    BRect b = Bounds();
    BRect row = ItemFrame(index);
    double top = b.top;
    if (row.top < b.top)
        top = row.top;
    else if (row.bottom > b.bottom)
        top = row.bottom - b.Height();
    if (top == b.top) return;
    if (scrollBar != nullptr)
        scrollBar->SetValue(top);  // scrolls this view through ValueChanged
    else
        ScrollTo(BPoint(b.left, top));
}

void FileListView::SetScrollBar(BScrollBar* bar) {
    scrollBar = bar;
    UpdateScrollBar();
}

void FileListView::Draw(BRect updateRect) {
    if (items.empty()) return;
    // Limits the loop to rows that meet the update area: with rows of 18, an update from 40 to 75
    // draws rows 2 to 4. Both ends are clamped, as the area can reach past the last row.
    int32 first = std::max<int32>(0, static_cast<int32>(std::floor(updateRect.top / rowHeight)));
    int32 last = std::min<int32>(CountItems() - 1, static_cast<int32>(std::floor(updateRect.bottom / rowHeight)));
    BRect b = Bounds();
    for (int32 i = first; i <= last; i++) {
        BRect row = ItemFrame(i);
        if (selected[i]) {
            SetHighColor(look::kSelection);
            FillRect(BRect(b.left, row.top, b.right, row.bottom));
        }
        // A small mark tells folders (a tabbed, filled folder) from files
        // (a sheet).
        BRect icon(b.left + 6, row.top + 3, b.left + 17, row.bottom - 3);
        if (items[i].isDirectory) {
            SetHighColor(kFolderColor);
            FillRect(BRect(icon.left, icon.top + 2, icon.right, icon.bottom));
            FillRect(BRect(icon.left, icon.top, icon.left + 4, icon.top + 1));
            SetHighColor(look::kDarkShadow);
            StrokeRect(BRect(icon.left, icon.top + 2, icon.right, icon.bottom));
        } else {
            BRect sheet(icon.left + 1, icon.top, icon.right - 1, icon.bottom);
            SetHighColor(kFileColor);
            FillRect(sheet);
            SetHighColor(look::kDarkShadow);
            StrokeRect(sheet);
        }
        SetHighColor(look::kText);
        SetLowColor(selected[i] ? look::kSelection : ViewColor());
        DrawString(items[i].name.c_str(), BPoint(b.left + kTextLeft, row.top + baseline));
    }
    // Otherwise the selection colour would stay set after a selected last row.
    SetLowColor(ViewColor());
}

// Gives -1 above the first row and below the last; the horizontal position does not matter.
int32 FileListView::IndexAt(BPoint where) const {
    if (where.y < 0) return -1;
    int32 index = static_cast<int32>(std::floor(where.y / rowHeight));
    return index < CountItems() ? index : -1;
}

// Takes its ends in either order, so 5 and 2 select rows 2 to 5, and clears the rows outside. Rows
// that already have the right state are not redrawn.
void FileListView::SelectRange(int32 from, int32 to) {
    if (from > to) std::swap(from, to);
    for (int32 i = 0; i < CountItems(); i++) {
        bool inside = i >= from && i <= to;
        if (selected[i] == inside) continue;
        selected[i] = inside;
        InvalidateItem(i);
    }
}

void FileListView::MouseDown(BPoint where) {
    MakeFocus(true);
    int32 clicks = 1, mods = 0;
    if (BMessage* message = Window()->CurrentMessage()) {
        message->FindInt32("clicks", &clicks);
        message->FindInt32("modifiers", &mods);
    }
    int32 index = IndexAt(where);
    if (index < 0) {
        DeselectAll();
        anchor = -1;
        Notify(kFileListSelectionChanged);
        return;
    }
    // Tested before the modifiers, so a double click with Shift or Command held still selects this
    // one row and invokes it.
    if (clicks >= 2) {
        Select(index);
        Notify(kFileListInvoked, index);
        return;
    }
    if (multiple && (mods & B_SHIFT_KEY) && anchor >= 0) {
        SelectRange(anchor, index);  // the anchor stays where the range started
    } else if (multiple && (mods & B_COMMAND_KEY)) {
        selected[index] = !selected[index];
        // The row becomes the anchor even if the click has just deselected it; a later Shift-click
        // starts here.
        anchor = index;
        InvalidateItem(index);
    } else {
        Select(index);
    }
    Notify(kFileListSelectionChanged);
}

void FileListView::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes != 1 || items.empty()) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    std::vector<int32> current = Selection();
    // Keys move from the anchor, else from the last selected row. With neither, Down starts at the
    // first row and Up at the last. Moves stop at the ends: with 5 rows, Down from row 4 gives
    // min(4, 5) = 4.
    int32 from = anchor >= 0 ? anchor : (current.empty() ? -1 : current.back());
    int32 to;
    switch (bytes[0]) {
    case B_UP_ARROW:
        to = from < 0 ? CountItems() - 1 : std::max<int32>(0, from - 1);
        break;
    case B_DOWN_ARROW:
        to = from < 0 ? 0 : std::min<int32>(CountItems() - 1, from + 1);
        break;
    case B_HOME:
        to = 0;
        break;
    case B_END:
        to = CountItems() - 1;
        break;
    default:
        BView::KeyDown(bytes, numBytes);
        return;
    }
    Select(to);
    ScrollToItem(to);
    Notify(kFileListSelectionChanged);
}

void FileListView::FrameResized(float /*newWidth*/, float /*newHeight*/) { UpdateScrollBar(); }

void FileListView::MessageReceived(BMessage* message) {
    switch (message->what) {
    case B_MOUSE_WHEEL_CHANGED: {
        float delta = 0;
        if (scrollBar != nullptr && message->FindFloat("be:wheel_delta_y", &delta) == B_OK)
            scrollBar->SetValue(scrollBar->Value() + delta * kWheelRows * rowHeight);
        break;
    }
    default:
        BView::MessageReceived(message);
    }
}

void FileListView::InvalidateItem(int32 index) { Invalidate(ItemFrame(index)); }

// Bounds().Height() is one less than the pixels shown. For a height of 99 and 10 rows of 18, 100
// of 180 pixels are visible: the range is 0 to 80, the proportion about 0.56 and the steps 18 and
// 82. When the rows fit, the range is empty and the proportion 1; the test for total also avoids
// dividing by zero without rows.
void FileListView::UpdateScrollBar() {
    if (scrollBar == nullptr) return;
    double visible = Bounds().Height() + 1;
    double total = CountItems() * double(rowHeight);
    scrollBar->SetRange(0, std::max(0.0, total - visible));
    scrollBar->SetProportion(total > 0 ? std::min(1.0, visible / total) : 1.0);
    scrollBar->SetSteps(rowHeight, std::max(double(rowHeight), visible - rowHeight));
}

// The message is posted to the window's queue, so the window reacts after the current mouse or key
// handler has returned.
void FileListView::Notify(uint32 what, int32 index) {
    if (Window() == nullptr) return;
    BMessage message(what);
    if (index >= 0) message.AddInt32("index", index);
    Window()->PostMessage(&message, Window());
}
