/*
 * Draws the picture at the top left and holds the credit strip that AboutWindow finds by name.
 */
#include "AboutWindowView.h"

#include "AboutScrollView.h"

AboutWindowView::AboutWindowView(BRect frame, BBitmap* newBitmap)
    : BView(frame, "topview", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), bitmap(newBitmap) {
    AddChild(new AboutScrollView());
}

void AboutWindowView::Draw(BRect) {
    if (bitmap != nullptr) DrawBitmap(bitmap, BPoint(0, 0));
}
