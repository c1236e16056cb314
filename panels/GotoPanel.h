// The Go To panel, shared by every document window: a hexadecimal offset and
// a Go button that posts it to the document window activated last. Closing it
// only hides it.
#pragma once

#include "CommandPanel.h"

class GotoPanel : public CommandPanel {
public:
    GotoPanel();

    void MessageReceived(BMessage* message) override;

    // The offset a text stands for, read as a C library's hexadecimal input
    // reads it: empty is 0; otherwise, after leading white space, an optional
    // sign and an optional "0x" or "0X", at most eight hexadecimal digits as
    // an unsigned 32-bit value, negated for "-", taken as signed (FFFFFFFF is
    // -1). Text without a hexadecimal digit (possible only by pasting) is -1,
    // which the document refuses.
    static int32 ParseOffset(const char* text);
    // The same with up to `digits` digits: 8 as above; 16 as an unsigned
    // 64-bit value, negated for "-", taken as signed.
    static int64 ParseOffset(const char* text, int32 digits);

private:
    int32 digits = 8;  // the hex digits the target's offsets need
};
