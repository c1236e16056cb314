#include "GotoPanel.h"

#include <TextControl.h>

#include "CommandCodes.h"
#include "GotoPanelView.h"

GotoPanel::GotoPanel()
    : CommandPanel(BRect(250, 250, 430, 320), "Goto")
{
    AddChild(new GotoPanelView(Bounds()));
}

void GotoPanel::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kPanelGo: {
        auto* field = dynamic_cast<BTextControl*>(FindView("offset"));
        BMessage command(kCmdGoto);
        command.AddInt32("offset", ParseOffset(field != nullptr ? field->Text() : ""));
        PostToTarget(&command);
        break;
    }
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

bool GotoPanel::QuitRequested()
{
    Hide();
    return false;
}

int32 GotoPanel::ParseOffset(const char* text)
{
    if (text[0] == 0)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n')
        text++;
    uint32 value = 0;
    int digits = 0;
    for (; digits < 8; digits++, text++) {
        char c = *text;
        uint32 nibble;
        if (c >= '0' && c <= '9') nibble = c - '0';
        else if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
        else break;
        value = value << 4 | nibble;
    }
    if (digits == 0)
        return -1;
    return int32(value);
}
