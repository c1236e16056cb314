// A push button. The default button of a window is pressed by Enter.
#pragma once

#include <Control.h>

// Adds default status and its own look to BControl, which supplies the label, the press tracking
// and the message. Invoke() is overridden so that a disabled button sends nothing, whichever way
// it was pressed.
class BButton : public BControl {
public:
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BButton() override;

    virtual void MakeDefault(bool isDefault);
    bool IsDefault() const;

    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void GetPreferredSize(float* width, float* height) override;
    status_t Invoke(BMessage* message = nullptr) override;

private:
    bool isDefault = false;
};
