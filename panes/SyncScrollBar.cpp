#include "SyncScrollBar.h"

SyncScrollBar::SyncScrollBar(int32 height, BView* offset, BView* data, BView* text)
    : BScrollBar(BRect(0, 0, 100, 100), "syncbar", offset, 0, 1000, B_VERTICAL),
      offsetPane(offset),
      dataPane(data),
      textPane(text) {
    SetResizingMode(B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM);
    ResizeTo(kScrollBarWidth, height + 2);
}

SyncScrollBar::~SyncScrollBar() = default;

void SyncScrollBar::ValueChanged(double value) {
    // Replaces the base class's scrolling of its target alone; the columns
    // never scroll sideways.
    offsetPane->ScrollTo(0, value);
    dataPane->ScrollTo(0, value);
    textPane->ScrollTo(0, value);
}
