#include "StatusPane.h"

#include <cstdio>

#include <Font.h>

StatusPane::StatusPane()
    : BBox(BRect(0, 0, 100, 100), "statuspane", B_FOLLOW_BOTTOM, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
           B_FANCY_BORDER),
      start(0),
      end(0),
      hasSelection(false) {
    statusText[0] = '\0';
}

StatusPane::~StatusPane() = default;

void StatusPane::AttachedToWindow() {
    SetViewColor(230, 230, 230, 0);
    SetFont(be_plain_font, B_FONT_ALL);
}

void StatusPane::SetSelectionRange(int64 newStart, int64 newEnd) {
    if (newStart == newEnd) {
        hasSelection = false;  // the stored offsets stay as they were
    } else {
        hasSelection = true;
        start = newStart;
        end = newEnd;
    }
    Invalidate();
}

void StatusPane::FormatText() {
    using U = unsigned long long;
    int64 n = end - start;
    if (!hasSelection)
        snprintf(statusText, sizeof statusText, "Selection: None");
    else if (n == 1)
        snprintf(statusText, sizeof statusText, "Selection: 1 byte at %08llX", U(start));
    else if (n < 10)
        snprintf(statusText, sizeof statusText, "Selection: %lld bytes from %08llX to %08llX", (long long)n, U(start),
                 U(end - 1));
    else
        snprintf(statusText, sizeof statusText, "Selection: %lld (0x%llX) bytes from %08llX to %08llX", (long long)n,
                 U(n), U(start), U(end - 1));
}

const char* StatusPane::Text() {
    FormatText();
    return statusText;
}

void StatusPane::Draw(BRect updateRect) {
    BBox::Draw(updateRect);
    FormatText();
    // A fixed baseline, whatever the font's size.
    MovePenTo(4, 12);
    DrawString(statusText);
}
