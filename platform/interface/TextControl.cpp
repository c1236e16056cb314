/*
 * Puts a label and a one-line text field side by side and makes them behave as one control. Edits
 * and Enter come up from the child field, which calls FieldChanged or Invoke on the control;
 * focus, font and enabled state are handed down to it. FieldFrame works out the field's box from
 * the bounds, the divider and the font height, LayoutField places the child inside that box and
 * Draw paints the rim around it. Code that changes one of those inputs must lay out the field
 * again and invalidate the control.
 */
#include <TextControl.h>

#include <algorithm>
#include <cmath>

#include <TextView.h>
#include <Window.h>

#include "ControlLook.h"

namespace {

// The field of a text control: reports edits and Enter to the control.
class TextControlField : public BTextView {
public:
    TextControlField(BTextControl* newControl, uint32 flags)
        : BTextView(BRect(0, 0, 10, 10), "_input_", BRect(0, 0, 10, 10), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, flags),
          control(newControl) {}

    void KeyDown(const char* bytes, int32 numBytes) override {
        if (numBytes == 1 && bytes[0] == B_ENTER) {
            control->Invoke();
            return;
        }
        BTextView::KeyDown(bytes, numBytes);
    }

    void TextChanged() override { control->FieldChanged(); }

private:
    BTextControl* control;  // not owned: the parent
};

}  // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* initialText, BMessage* message,
                           uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, (flags & ~B_NAVIGABLE) | B_FRAME_EVENTS) {
    // Tab stops at the field, not at the control around it.
    textView = new TextControlField(this, B_WILL_DRAW | (flags & B_NAVIGABLE));
    // A label 41.3 wide puts the field at 42 + 5 = 47; with a null or empty label it starts at the
    // left edge.
    divider = label && *label ? std::ceil(StringWidth(label)) + 5 : 0;
    AddChild(textView);
    // modificationMessage is still null here, so the initial text sends nothing.
    textView->SetText(initialText);
    LayoutField();
}

BTextControl::~BTextControl() { delete modificationMessage; }

void BTextControl::SetText(const char* text) { textView->SetText(text); }

const char* BTextControl::Text() const { return textView->Text(); }

BTextView* BTextControl::TextView() const { return textView; }

void BTextControl::SetDivider(float x) {
    divider = x;
    LayoutField();
    Invalidate();
}

float BTextControl::Divider() const { return divider; }

void BTextControl::SetFont(const BFont* font, uint32 mask) {
    BControl::SetFont(font, mask);
    textView->SetFont(font, mask);
    LayoutField();
    Invalidate();
}

void BTextControl::SetEnabled(bool on) {
    // This also keeps a second disable from overwriting fieldNavigable with the flag already
    // cleared.
    if (on == IsEnabled()) return;
    BControl::SetEnabled(on);
    textView->MakeEditable(on);
    if (on) {
        textView->SetFlags(textView->Flags() | fieldNavigable);
    } else {
        fieldNavigable = textView->Flags() & B_NAVIGABLE;
        textView->SetFlags(textView->Flags() & ~B_NAVIGABLE);
        if (textView->IsFocus()) textView->MakeFocus(false);
    }
    textView->SetViewColor(on ? look::kLight : look::kPanel);
    const rgb_color color = on ? look::kText : look::kDisabledText;
    textView->SetFontAndColor(nullptr, 0, &color);
    textView->Invalidate();
}

void BTextControl::SetModificationMessage(BMessage* message) {
    // Setting the message already held must not delete it.
    if (message == modificationMessage) return;
    delete modificationMessage;
    modificationMessage = message;
}

BMessage* BTextControl::ModificationMessage() const { return modificationMessage; }

void BTextControl::FieldChanged() {
    if (modificationMessage) Invoke(modificationMessage);
}

BRect BTextControl::FieldFrame() const {
    // The field is one line of the font high, at the top of the control.
    font_height fh;
    GetFontHeight(&fh);
    const float line = std::ceil(fh.ascent) + std::ceil(fh.descent);
    const BRect b = Bounds();
    // With ascent 9.2 and descent 2.6 the line is 10 + 3 = 13 and the box 18 high; LayoutField's
    // inset of 2 leaves 14, and its text rect, starting at 1, leaves 13 for the line. A control
    // too low for this cuts the box at its own bottom.
    return BRect(b.left + divider, b.top, b.right, std::min(b.bottom, b.top + line + 5));
}

void BTextControl::LayoutField() {
    const BRect box = FieldFrame();
    const BRect inner = box.InsetByCopy(2, 2);
    textView->MoveTo(inner.LeftTop());
    textView->ResizeTo(std::max(0.0, inner.Width()), std::max(0.0, inner.Height()));
    textView->SetTextRect(BRect(2, 1, std::max(2.0, inner.Width() - 2), inner.Height()));
}

void BTextControl::Draw(BRect /*updateRect*/) {
    const rgb_color saved = HighColor();
    const BRect box = FieldFrame();
    font_height fh;
    GetFontHeight(&fh);
    // The 3 is LayoutField's inset of 2 plus the text rect's top of 1, so the label is measured
    // from the same top as the field's text.
    const float baseline = box.top + 3 + std::ceil(fh.ascent);
    if (Label() && *Label()) {
        SetHighColor(IsEnabled() ? look::kText : look::kDisabledText);
        DrawString(Label(), BPoint(Bounds().left, baseline));
    }
    // A sunken well around the field; blue while it has the keyboard.
    look::draw_bevel(this, box, true);
    const bool focused = textView->IsFocus() && Window() && Window()->IsActive();
    SetHighColor(focused ? look::kFocus : look::kShadow);
    StrokeRect(box.InsetByCopy(1, 1));
    SetHighColor(saved);
}

void BTextControl::MouseDown(BPoint /*where*/) {
    if (IsEnabled()) textView->MakeFocus(true);
}

// Focus goes on to the field, so the control itself does not become the window's focus view.
void BTextControl::MakeFocus(bool focus) { textView->MakeFocus(focus); }

// SetFrame calls FrameResized only while attached, so a resize made before that is caught up with
// here.
void BTextControl::AttachedToWindow() {
    BControl::AttachedToWindow();
    LayoutField();
}

void BTextControl::FrameResized(float /*newWidth*/, float /*newHeight*/) {
    LayoutField();
    Invalidate();
}
