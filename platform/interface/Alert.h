// A modal alert: a text and one to three buttons, the rightmost the default
// (Enter); Escape presses a button labelled "Cancel". Go() waits for the answer
// and returns the pressed button's index. Called from a window's thread, that
// window keeps drawing its updates while it waits.
#pragma once

#include <string>

#include <Window.h>

class BAlert : public BWindow {
public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
           const char* button2 = nullptr, button_width widthStyle = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
    ~BAlert() override;

    // Shows the alert, waits, deletes it, and returns the button index (or -1
    // if it could not be shown).
    int32 Go();
    void SetShortcut(int32 index, char key);
    BButton* ButtonAt(int32 index) const;
    const char* Text() const;
    // The text as the alert lays it out, line by line.
    int32 CountTextLines() const;
    const char* TextLineAt(int32 index) const;
    int32 CountButtons() const;
    alert_type Type() const;

    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    bool QuitRequested() override;

private:
    struct AlertImpl;
    std::unique_ptr<AlertImpl> alertImpl;
};
