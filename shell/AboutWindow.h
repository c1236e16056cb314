// The About box: the title picture above a strip in which the credits slide
// up once when the window opens. At most one exists; the application is told
// with 'AWqt' when it goes.
#pragma once

#include <Window.h>

class BBitmap;

class AboutWindow : public BWindow {
public:
    AboutWindow();
    ~AboutWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

private:
    BBitmap* bitmap;  // owned; drawn by the content view
};
