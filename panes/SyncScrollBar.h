// Keeps the columns of one window scrolled together: every scroll in the
// window is a value change of this bar, so this is the only place that
// moves the offset, data and text panes.
#pragma once

#include <ScrollBar.h>

// Width of the bar right of the text column; the column header reserves
// the same.
constexpr int32 kScrollBarWidth = 14;

class SyncScrollBar : public BScrollBar {
public:
    SyncScrollBar(int32 height, BView* offsetPane, BView* dataPane, BView* textPane);
    ~SyncScrollBar() override;

    void ValueChanged(double value) override;

    BView* offsetPane;  // not owned; all three are children of the same window
    BView* dataPane;
    BView* textPane;
};
