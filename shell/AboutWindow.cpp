#include "AboutWindow.h"

#include <Application.h>
#include <Bitmap.h>

#include "AboutBitmap.h"
#include "AboutScrollView.h"
#include "AboutWindowView.h"
#include "CommandCodes.h"

AboutWindow::AboutWindow()
    : BWindow(BRect(100, 100, 347, 249), "About Tarnwicket", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE,
              B_CURRENT_WORKSPACE) {
    bitmap = new BBitmap(BRect(0, 0, 247, 99), B_RGB32, false, false);
    // The compact 24-bit array fills the 32-bit bitmap pixel by pixel.
    bitmap->SetBits(AboutBitmapbits, kAboutBitmapLength, 0, B_RGB32);
    AddChild(new AboutWindowView(Bounds(), bitmap));
    PostMessage(kAboutScrollStep);
}

// The picture goes with the window, after its loop has ended: nothing can draw
// it any more by then.
AboutWindow::~AboutWindow() { delete bitmap; }

void AboutWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kAboutScrollStep:
        if (auto* scroller = dynamic_cast<AboutScrollView*>(FindView("scrollview"))) scroller->ScrollUp();
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

bool AboutWindow::QuitRequested() {
    be_app->PostMessage(kAboutClosed);
    return true;
}
