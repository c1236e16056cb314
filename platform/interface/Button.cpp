/*
 * Draws a push button and turns key presses into messages. Enter and Space call Invoke() from
 * KeyDown, and a mouse click reaches the same virtual through the base class's Clicked(), so the
 * enabled check there covers both. Default status lives in the button and is passed on to the
 * window, at once or, if there is no window yet, on attachment.
 */
#include <Button.h>

#include <algorithm>
#include <cmath>

#include <Window.h>

#include "ControlLook.h"

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {}

BButton::~BButton() = default;

void BButton::MakeDefault(bool flag) {
    if (flag == isDefault) return;
    isDefault = flag;
    // The state is set before the window hears of it, so a window that calls
    // back into MakeDefault finds nothing left to do.
    if (BWindow* w = Window()) {
        // Clearing the flag touches the window only while this button still holds the role, so a
        // button that has already been replaced cannot unset its successor.
        if (flag)
            w->SetDefaultButton(this);
        else if (w->DefaultButton() == this)
            w->SetDefaultButton(nullptr);
    }
    Invalidate();
}

bool BButton::IsDefault() const { return isDefault; }

void BButton::AttachedToWindow() {
    BControl::AttachedToWindow();
    if (isDefault && Window()->DefaultButton() != this) Window()->SetDefaultButton(this);
}

void BButton::Draw(BRect /*updateRect*/) {
    BRect r = Bounds();
    const rgb_color saved = HighColor();
    const bool on = IsEnabled();
    const rgb_color outline = on ? look::kDarkShadow : look::kShadow;

    if (isDefault) {
        // The default button wears an extra dark ring: Enter presses it.
        SetHighColor(outline);
        StrokeRect(r);
        r.InsetBy(1, 1);
    }
    SetHighColor(outline);
    StrokeRect(r);
    r.InsetBy(1, 1);
    SetHighColor(IsPressed() ? look::tint(look::kPanel, 0.85f) : look::tint(look::kPanel, 1.4f));
    FillRect(r);
    look::draw_bevel(this, r, IsPressed());

    const char* text = Label();
    const float width = StringWidth(text);
    // Rectangle edges are inclusive, hence the + 1. With r.left 2, r.Width() 75 and text 40 wide,
    // x is 2 + (76 - 40) / 2 = 20, or 21 while pressed, so the label moves with the sunken face.
    const float x = std::floor(r.left + (r.Width() + 1 - width) / 2) + (IsPressed() ? 1 : 0);
    const float baseline = look::centred_baseline(this, r) + (IsPressed() ? 1 : 0);
    SetHighColor(on ? look::kText : look::kDisabledText);
    DrawString(text, BPoint(x, baseline));
    if (IsFocus() && Window() && Window()->IsActive()) {
        SetHighColor(look::kFocus);
        StrokeLine(BPoint(x, baseline + 2), BPoint(x + width - 1, baseline + 2));
    }
    SetHighColor(saved);
}

void BButton::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes == 1 && (bytes[0] == B_ENTER || bytes[0] == B_SPACE)) {
        Invoke();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BButton::GetPreferredSize(float* width, float* height) {
    font_height fh;
    GetFontHeight(&fh);
    const float textHeight = std::ceil(fh.ascent) + std::ceil(fh.descent);
    // A label 40 wide gets the minimum of 75; one 60 wide gets 80.
    if (width) *width = std::max(75.0f, std::ceil(StringWidth(Label())) + 20);
    if (height) *height = textHeight + 9;
}

status_t BButton::Invoke(BMessage* message) {
    // Enter reaches the default button even when it is disabled: ignore it then.
    if (!IsEnabled()) return B_ERROR;
    return BControl::Invoke(message);
}
