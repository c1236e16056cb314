/*
 * Shows a label and, right of the divider, a box with the marked item's label that opens the menu
 * as a pop-up. A click in the box or a key leads to Open, which runs the tracker, invokes the
 * chosen item and redraws. The field owns the menu and registers itself as its owner view, through
 * which the menu asks for redraws and finds its window.
 */
#include <MenuField.h>

#include <algorithm>
#include <cmath>

#include <Menu.h>
#include <MenuItem.h>
#include <Window.h>

#include "ControlLook.h"
#include "MenuTracker.h"

namespace {

constexpr float kArrowRoom = 14;  // the pop-up mark at the field's right
constexpr float kTextPad = 6;

}  // namespace

BMenuField::BMenuField(BRect frame, const char* name, const char* text, BMenu* shown, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), menu(shown), label(text ? text : "") {
    // Without a label the box starts at the left edge; otherwise 5 pixels separate the two.
    divider = label.empty() ? 0 : std::ceil(StringWidth(label.c_str())) + 5;
    if (menu) menu->SetOwnerView({}, this);
}

BMenuField::~BMenuField() { delete menu; }

BMenu* BMenuField::Menu() const { return menu; }

const char* BMenuField::Label() const { return label.c_str(); }

void BMenuField::SetLabel(const char* text) {
    label = text ? text : "";
    Invalidate();
}

void BMenuField::SetDivider(float x) {
    divider = x;
    Invalidate();
}

float BMenuField::Divider() const { return divider; }

void BMenuField::SetEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    Invalidate();
}

bool BMenuField::IsEnabled() const { return enabled; }

// Sized for the widest label, or the menu's name, so the box keeps its width when another item is
// marked. With the divider at 50 and a widest text of 80, the right edge is 50 + 80 + 12 + 14 =
// 156, cut to the view's bounds but not below 64, which keeps room for the arrow.
BRect BMenuField::FieldRect() const {
    const BRect b = Bounds();
    float widest = 0;
    if (menu) {
        widest = std::ceil(StringWidth(menu->Name()));
        for (int32 i = 0; i < menu->CountItems(); ++i)
            widest = std::max(widest, std::ceil(StringWidth(menu->ItemAt(i)->Label())));
    }
    const double right = std::min(b.right, double(divider + widest + 2 * kTextPad + kArrowRoom));
    return BRect(divider, b.top, std::max(double(divider + kArrowRoom), right), b.bottom);
}

// With no item marked the menu's name stands in, which is why FieldRect measures it too.
const char* BMenuField::FieldText() const {
    if (menu == nullptr) return "";
    BMenuItem* marked = menu->FindMarked();
    return marked ? marked->Label() : menu->Name();
}

void BMenuField::AttachedToWindow() {
    BView::AttachedToWindow();
    if (Parent() != nullptr) SetViewColor(Parent()->ViewColor());
    SetLowColor(ViewColor());
    // The field is as tall as a line of its font needs, as a menu bar would be.
    font_height fh;
    GetFontHeight(&fh);
    const float needed = std::ceil(fh.ascent) + std::ceil(fh.descent) + 5;
    // Only grows the view: a frame already tall enough keeps its height. The 1 converts between
    // the extent and the pixel count.
    if (Bounds().Height() + 1 < needed) ResizeTo(Bounds().Width(), needed - 1);
}

void BMenuField::Draw(BRect /*updateRect*/) {
    const rgb_color saved = HighColor();
    const BRect field = FieldRect();
    const float baseline = look::centred_baseline(this, field);
    const rgb_color textColor = enabled ? look::kText : look::kDisabledText;

    if (!label.empty()) {
        SetHighColor(textColor);
        DrawString(label.c_str(), BPoint(Bounds().left, baseline));
    }
    SetHighColor(look::kPanel);
    FillRect(field.InsetByCopy(1, 1));
    // The fill comes first, then the bevel and the outline; the focus ring is drawn last, as it
    // runs over the bevel.
    look::draw_bevel(this, field.InsetByCopy(1, 1), false);
    SetHighColor(enabled ? look::kDarkShadow : look::kShadow);
    StrokeRect(field);
    SetHighColor(textColor);
    DrawString(FieldText(), BPoint(field.left + kTextPad, baseline));
    look::fill_arrow(this, BRect(field.right - kArrowRoom, field.top, field.right - 2, field.bottom), B_DOWN_ARROW,
                     textColor);
    if (IsFocus() && Window() && Window()->IsActive()) {
        SetHighColor(look::kFocus);
        StrokeRect(field.InsetByCopy(1, 1));
    }
    SetHighColor(saved);
}

void BMenuField::Open(bool byMouse) {
    if (!enabled || menu == nullptr) return;
    // The tracker works in screen coordinates. The pop-up starts one pixel below the box, so it
    // does not cover the outline.
    const BRect field = ConvertToScreen(FieldRect());
    BMenuItem* item = MenuTracker::TrackPopUp(menu, BPoint(field.left, field.bottom + 1), field, byMouse);
    if (item) item->Invoke();
    // Clears the tracking window held by the menu, so that no pointer to it stays behind once
    // tracking is over.
    menu->TrackingEnded({});
    Invalidate();
}

void BMenuField::MouseDown(BPoint where) {
    // A click on the label, left of the box, does nothing.
    if (FieldRect().Contains(where)) Open(true);
}

void BMenuField::KeyDown(const char* bytes, int32 numBytes) {
    // Only single-byte input is compared, so a longer character starting with one of these bytes
    // is not taken for a key; the rest goes to BView.
    if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER || bytes[0] == B_DOWN_ARROW)) {
        Open(false);
        return;
    }
    BView::KeyDown(bytes, numBytes);
}
