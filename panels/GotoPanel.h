// The Go To panel, shared by every document window: a hexadecimal offset and
// a Go button that posts it to the document window activated last. Closing it
// only hides it.
#pragma once

#include "CommandPanel.h"

class GotoPanel : public CommandPanel {
public:
    GotoPanel();

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    // The offset a text stands for: empty is 0; otherwise at most eight
    // hexadecimal digits after any leading blanks, as an unsigned 32-bit value
    // taken as signed (FFFFFFFF is -1); text without a hexadecimal digit
    // (possible only by pasting) is -1, which the document refuses.
    static int32 ParseOffset(const char* text);
};
