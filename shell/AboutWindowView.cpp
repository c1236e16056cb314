/*
 * The picture is drawn unscaled at the origin; the child strip begins below it, at row 100.
 */
#include "AboutWindowView.h"

#include "AboutScrollView.h"

AboutWindowView::AboutWindowView(BRect frame, BBitmap* bitmap)
    : BView(frame, "topview", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), bitmap(bitmap) {
    AddChild(new AboutScrollView());
}

void AboutWindowView::Draw(BRect) {
    if (bitmap != nullptr) DrawBitmap(bitmap, BPoint(0, 0));
}
