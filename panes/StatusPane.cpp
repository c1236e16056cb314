/*
 * Paints one line that holds either the selection's size and offsets or the progress of running
 * work. The setters store values and invalidate; the selection's text is formatted from the stored
 * fields when Draw or Text needs it. A selection set while progress shows is kept, so EndProgress
 * brings back the latest one.
 */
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

void StatusPane::SetDigits(int32 count) {
    if (count == digits) return;
    digits = count;
    Invalidate();
}

void StatusPane::FormatText() {
    using U = unsigned long long;
    int d = int(digits);
    // Means something only once hasSelection is checked, since old offsets stay stored. End is
    // excluded, so 16 to 32 at 8 digits reads "16 (0x10) bytes from 00000010 to 0000001F".
    int64 n = end - start;
    if (!hasSelection)
        snprintf(statusText, sizeof statusText, "Selection: None");
    else if (n == 1)
        snprintf(statusText, sizeof statusText, "Selection: 1 byte at %0*llX", d, U(start));
    else if (n < 10)
        snprintf(statusText, sizeof statusText, "Selection: %lld bytes from %0*llX to %0*llX", (long long)n, d,
                 U(start), d, U(end - 1));
    else
        snprintf(statusText, sizeof statusText, "Selection: %lld (0x%llX) bytes from %0*llX to %0*llX", (long long)n,
                 U(n), d, U(start), d, U(end - 1));
}

void StatusPane::SetProgress(const std::string& text, double fraction) {
    // Compared in thousandths, so 0.5004 after 0.5001 repaints nothing. The stored fraction stays
    // put on a skipped report, so small steps still add up to a repaint.
    if (showsProgress && text == progressText && int(fraction * 1000) == int(progressFraction * 1000)) return;
    showsProgress = true;
    progressText = text;
    progressFraction = fraction;
    Invalidate();
}

void StatusPane::EndProgress() {
    if (!showsProgress) return;
    showsProgress = false;
    Invalidate();
}

// Points into this object's own buffers: a later SetProgress or FormatText can change the text
// under the caller.
const char* StatusPane::Text() {
    if (showsProgress) return progressText.c_str();
    FormatText();
    return statusText;
}

// The bar takes the right part of the line, below the text's height, in the
// grey of the line's border with the filled part darker, so it reads as part
// of the status line rather than a control.
void StatusPane::DrawProgress() {
    BRect b = Bounds();
    float barWidth = (b.right - b.left) * 0.35f;
    // A negative fraction draws no bar, nor does a pane narrower than about 114 pixels, where 35%
    // falls below 40.
    if (progressFraction >= 0 && barWidth >= 40) {
        BRect bar(b.right - barWidth - 6, 3, b.right - 6, 12);
        SetHighColor(250, 250, 250);
        FillRect(bar);
        if (progressFraction > 0) {
            BRect done = bar;
            done.right = bar.left + float(double(bar.right - bar.left) * progressFraction);
            SetHighColor(96, 128, 176);
            FillRect(done);
        }
        // Stroked last, so neither fill covers the outline.
        SetHighColor(140, 140, 140);
        StrokeRect(bar);
    }
    SetHighColor(0, 0, 0);
    MovePenTo(4, 12);
    DrawString(progressText.c_str());
}

void StatusPane::Draw(BRect updateRect) {
    BBox::Draw(updateRect);
    if (showsProgress) {
        DrawProgress();
        return;
    }
    FormatText();
    // A fixed baseline, whatever the font's size.
    MovePenTo(4, 12);
    DrawString(statusText);
}
