/*
 * Keeps the state shared by clickable controls and carries a mouse press through to a sent
 * message. MouseDown sets tracking, without which MouseMoved and MouseUp do nothing; a release
 * inside the bounds runs Clicked, by default Invoke, which prepares the message and sends it
 * through Messenger(). The label, value and enabled setters return early when nothing changes.
 */
#include <Control.h>

#include <Window.h>

BControl::BControl(BRect frame, const char* name, const char* text, BMessage* msg, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), controlLabel(text ? text : ""), invocation(msg) {}

BControl::~BControl() = default;

void BControl::SetLabel(const char* text) {
    std::string next = text ? text : "";
    if (next == controlLabel) return;
    controlLabel = std::move(next);
    Invalidate();
}

const char* BControl::Label() const { return controlLabel.c_str(); }

// Stores and redraws only: no message is sent here, that takes Invoke.
void BControl::SetValue(int32 newValue) {
    if (newValue == controlValue) return;
    controlValue = newValue;
    Invalidate();
}

int32 BControl::Value() const { return controlValue; }

void BControl::SetEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    // A disabled control is skipped by keyboard navigation and gives up the
    // focus; enabling it again restores what it had.
    if (!on) {
        // Read before the flag is cleared. The early return above protects it: a second
        // SetEnabled(false) would save false, and enabling would no longer restore navigation.
        navigableWhenEnabled = (Flags() & B_NAVIGABLE) != 0;
        SetFlags(Flags() & ~B_NAVIGABLE);
        if (IsFocus()) MakeFocus(false);
    } else if (navigableWhenEnabled) {
        SetFlags(Flags() | B_NAVIGABLE);
    }
    Invalidate();
}

bool BControl::IsEnabled() const { return enabled; }

void BControl::SetMessage(BMessage* msg) { invocation.SetMessage(msg); }

BMessage* BControl::Message() const { return invocation.Message(); }

uint32 BControl::Command() const { return invocation.Command(); }

status_t BControl::SetTarget(const BHandler* handler, const BLooper* newLooper) {
    return invocation.SetTarget(handler, newLooper);
}

status_t BControl::SetTarget(const BMessenger& messenger) { return invocation.SetTarget(messenger); }

BMessenger BControl::Messenger() const { return invocation.Target(Window()); }

status_t BControl::Invoke(BMessage* msg) {
    std::optional<BMessage> sent = invocation.Prepare(msg, this);
    if (!sent) return B_BAD_VALUE;
    return Messenger().SendMessage(&*sent);
}

void BControl::AttachedToWindow() {
    // Controls sit on their parent's background.
    if (Parent() != nullptr) SetViewColor(Parent()->ViewColor());
    // Comes after the parent's colour is taken over, or the low colour would keep the old
    // background.
    SetLowColor(ViewColor());
    BView::AttachedToWindow();
}

void BControl::MakeFocus(bool focus) {
    // Only gaining focus is refused: SetEnabled(false) has already cleared enabled when it calls
    // MakeFocus(false).
    if (focus && !enabled) return;
    BView::MakeFocus(focus);
    Invalidate();  // the focus mark comes or goes
}

void BControl::MouseDown(BPoint /*where*/) {
    if (!enabled) return;
    SetTracking(true);
    pressed = true;
    Invalidate();
}

void BControl::MouseMoved(BPoint where, uint32 /*transit*/, const BMessage* /*dragMessage*/) {
    if (!IsTracking()) return;
    const bool inside = Bounds().Contains(where);
    if (inside == pressed) return;
    pressed = inside;
    Invalidate();
}

void BControl::MouseUp(BPoint where) {
    if (!IsTracking()) return;
    // Tracking and pressed are reset before Clicked, so an override sees the control already
    // released.
    SetTracking(false);
    pressed = false;
    Invalidate();
    if (Bounds().Contains(where)) Clicked();
}

void BControl::Clicked() { Invoke(); }
