#include <Control.h>

#include <OS.h>
#include <Window.h>

BControl::BControl(BRect frame, const char* name, const char* text, BMessage* msg, uint32 resizingMode,
                   uint32 flags)
    : BView(frame, name, resizingMode, flags), label(text ? text : ""), message(msg) {}

BControl::~BControl() { delete message; }

void BControl::SetLabel(const char* text) {
    std::string next = text ? text : "";
    if (next == label) return;
    label = std::move(next);
    Invalidate();
}

const char* BControl::Label() const { return label.c_str(); }

void BControl::SetValue(int32 newValue) {
    if (newValue == value) return;
    value = newValue;
    Invalidate();
}

int32 BControl::Value() const { return value; }

void BControl::SetEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    // A disabled control is skipped by keyboard navigation and gives up the
    // focus; enabling it again restores what it had.
    if (!on) {
        navigableWhenEnabled = (Flags() & B_NAVIGABLE) != 0;
        SetFlags(Flags() & ~B_NAVIGABLE);
        if (IsFocus()) MakeFocus(false);
    } else if (navigableWhenEnabled) {
        SetFlags(Flags() | B_NAVIGABLE);
    }
    Invalidate();
}

bool BControl::IsEnabled() const { return enabled; }

void BControl::SetMessage(BMessage* msg) {
    if (msg == message) return;
    delete message;
    message = msg;
}

BMessage* BControl::Message() const { return message; }

uint32 BControl::Command() const { return message ? message->what : 0; }

status_t BControl::SetTarget(const BHandler* handler, const BLooper* looper) {
    if (handler == nullptr && looper == nullptr) {
        target = BMessenger();
        targetSet = false;
        return B_BAD_VALUE;
    }
    status_t result = B_OK;
    target = BMessenger(handler, looper, &result);
    targetSet = true;
    return result;
}

status_t BControl::SetTarget(const BMessenger& messenger) {
    target = messenger;
    targetSet = true;
    return messenger.IsValid() ? B_OK : B_BAD_VALUE;
}

BMessenger BControl::Messenger() const {
    if (targetSet) return target;
    return Window() ? BMessenger(Window(), Window()) : BMessenger();
}

status_t BControl::Invoke(BMessage* msg) {
    const BMessage* source = msg ? msg : message;
    if (source == nullptr) return B_BAD_VALUE;
    BMessage copy(*source);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    return Messenger().SendMessage(&copy);
}

void BControl::AttachedToWindow() {
    // Controls sit on their parent's background.
    if (Parent() != nullptr) SetViewColor(Parent()->ViewColor());
    SetLowColor(ViewColor());
    BView::AttachedToWindow();
}

void BControl::MakeFocus(bool focus) {
    if (focus && !enabled) return;
    BView::MakeFocus(focus);
    Invalidate();  // the focus mark comes or goes
}
