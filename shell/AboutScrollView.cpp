#include "AboutScrollView.h"

#include <OS.h>
#include <Window.h>

#include "CommandCodes.h"

AboutScrollView::AboutScrollView() : BView(BRect(0, 100, 247, 149), "scrollview", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {
    SetViewColor(0, 0, 0);
    SetLowColor(0, 0, 0);
    SetHighColor(220, 220, 0);
}

void AboutScrollView::Draw(BRect) {
    // In the view's own coordinates: scrolling moves the bounds, not these.
    MovePenTo(20, 50);
    DrawString("Version 1.3");
    MovePenTo(20, 60);
    DrawString("Tarnwicket contributors, 2026");
    MovePenTo(20, 70);
    DrawString("Bugs: the project's issue tracker");
}

void AboutScrollView::ScrollUp() {
    ScrollBy(0, 1);
    if (Bounds().top == 30) return;
    // Blocks only the About window's thread; a close that arrives meanwhile is
    // handled before the next step.
    snooze(50000);
    Window()->PostMessage(kAboutScrollStep);
}
