/*
 * Holds its own copy of a label and draws it in the hex font, on a baseline taken from the shared
 * line height at each repaint.
 */
#include "TagBox.h"

#include <cstring>

TagBox::TagBox(BRect frame, const char* name, double textIndent, Metrics* m)
    : BBox(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER),
      metrics(m),
      indent(textIndent) {
    text[0] = '\0';
    SetFont(metrics->hexFont, B_FONT_ALL);
}

TagBox::~TagBox() = default;

void TagBox::AttachedToWindow() {
    SetViewColor(230, 230, 230, 0);
    SetHighColor(100, 100, 100, 0);
}

void TagBox::SetText(const char* label) {
    strncpy(text, label, sizeof text - 1);
    // strncpy writes no terminator when the label has 51 or more characters.
    text[sizeof text - 1] = '\0';
}

void TagBox::Draw(BRect) {
    // No border: the header reads as one flat strip.
    MovePenTo(indent, double(metrics->lineHeight - 1));
    DrawString(text);
}
