// A view with a label, a value and a message invoked at its target.
#pragma once

#include <string>

#include <Invocation.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>

enum { B_CONTROL_OFF = 0, B_CONTROL_ON = 1 };

class BControl : public BView {
public:
    // The control owns message.
    BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode, uint32 flags);
    ~BControl() override;

    virtual void SetLabel(const char* label);
    const char* Label() const;
    virtual void SetValue(int32 value);
    int32 Value() const;
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;
    void SetMessage(BMessage* message);
    BMessage* Message() const;
    uint32 Command() const;
    status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
    status_t SetTarget(const BMessenger& messenger);
    BMessenger Messenger() const;
    // Sends a copy of the message with "when" and "source" to the target (the
    // window when unset).
    virtual status_t Invoke(BMessage* message = nullptr);

    void AttachedToWindow() override;
    void MakeFocus(bool focus = true) override;

    // Press tracking for a control clicked as a whole (a button, a check
    // box): a press on the enabled control holds it, shown pressed while the
    // pointer stays over it; releasing over it is a click (Clicked), sliding
    // off and releasing elsewhere cancels.
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;

protected:
    bool IsTracking() const { return tracking; }
    void SetTracking(bool state) { tracking = state; }
    // Held and over the control: drawn pressed.
    bool IsPressed() const { return pressed; }
    // A press released over the control. Invokes by default.
    virtual void Clicked();

private:
    std::string controlLabel;
    Invocation invocation;
    int32 controlValue = 0;
    bool enabled = true;
    bool tracking = false;
    bool pressed = false;
    bool navigableWhenEnabled = false;  // B_NAVIGABLE to restore on SetEnabled(true)
};
