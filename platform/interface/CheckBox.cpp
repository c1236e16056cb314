/*
 * Draws a box with a label beside it and flips its value when clicked. Mouse clicks come from the
 * base class's press tracking and key presses from KeyDown; both end in Clicked(), which changes
 * the value and then sends the message. Draw() and GetPreferredSize() share the same box size and
 * gap, so a change to either constant moves both.
 */
#include <CheckBox.h>

#include <algorithm>
#include <cmath>

#include <Window.h>

#include "ControlLook.h"

namespace {

// The box is a square of this many pixels at the left, centred vertically.
constexpr float kBoxSize = 12;
constexpr float kLabelGap = 6;

// For bounds at 0,0 with a height of 19 (20 pixel rows), top is (20 - 12) / 2 = 4, giving rows 4
// to 15 and columns 1 to 12.
BRect box_rect(BRect bounds) {
    const float top = std::floor(bounds.top + (bounds.Height() + 1 - kBoxSize) / 2);
    return BRect(bounds.left + 1, top, bounds.left + kBoxSize, top + kBoxSize - 1);
}

}  // namespace

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
                     uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {}

BCheckBox::~BCheckBox() = default;

void BCheckBox::Draw(BRect /*updateRect*/) {
    const rgb_color saved = HighColor();
    const bool on = IsEnabled();
    const BRect box = box_rect(Bounds());

    SetHighColor(IsPressed() ? look::kPanel : look::kLight);
    FillRect(box);
    SetHighColor(on ? look::kDarkShadow : look::kShadow);
    StrokeRect(box);
    if (Value() != B_CONTROL_OFF) {
        // A cross, two pixels thick, inside the box.
        SetHighColor(on ? look::kText : look::kDisabledText);
        const BRect in = box.InsetByCopy(3, 3);
        for (float d = 0; d <= 1; ++d) {
            StrokeLine(BPoint(in.left + d, in.top), BPoint(in.right, in.bottom - d));
            StrokeLine(BPoint(in.left + d, in.bottom), BPoint(in.right, in.top + d));
        }
    }

    const float x = box.right + kLabelGap;
    const float baseline = look::centred_baseline(this, Bounds());
    SetHighColor(on ? look::kText : look::kDisabledText);
    DrawString(Label(), BPoint(x, baseline));
    if (IsFocus() && Window() && Window()->IsActive()) {
        SetHighColor(look::kFocus);
        StrokeLine(BPoint(x, baseline + 2), BPoint(x + StringWidth(Label()) - 1, baseline + 2));
    }
    SetHighColor(saved);
}

void BCheckBox::Clicked() {
    // Any value other than off counts as on and goes to off. The value is set before Invoke() so
    // that a receiver reading it finds the new state.
    SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
    Invoke();
}

void BCheckBox::KeyDown(const char* bytes, int32 numBytes) {
    // Clicked() does not check the enabled state itself, so it is tested here; for the mouse,
    // MouseDown refuses to start a press.
    if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
        Clicked();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BCheckBox::GetPreferredSize(float* width, float* height) {
    font_height fh;
    GetFontHeight(&fh);
    const float textHeight = std::ceil(fh.ascent) + std::ceil(fh.descent);
    if (width) *width = kBoxSize + kLabelGap + std::ceil(StringWidth(Label())) + 2;
    if (height) *height = std::max(kBoxSize, textHeight) + 1;
}
