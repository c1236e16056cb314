/*
 * Pressing Go reads the offset field, parses its text as hexadecimal and posts the number to the
 * target, with no check here against a document's length. A field that cannot be found counts as
 * empty and gives offset 0.
 */
#include "GotoPanel.h"

#include <cctype>

#include <HEData.h>
#include <TextControl.h>

#include "CommandCodes.h"
#include "GotoPanelView.h"

GotoPanel::GotoPanel() : CommandPanel(BRect(250, 250, 430, 320), "Goto") { AddChild(new GotoPanelView(Bounds())); }

void GotoPanel::MessageReceived(BMessage* message) {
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

bool GotoPanel::QuitRequested() {
    Hide();
    return false;
}

int32 GotoPanel::ParseOffset(const char* text) {
    if (text[0] == 0) return 0;
    // The cast matters: a byte above 127 could otherwise reach isxdigit as a negative value, which
    // is undefined.
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    while (std::isspace(static_cast<unsigned char>(*text)))
        text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    // The prefix is skipped only before a digit: "0x1F" leaves "1F", while a bare "0x" reads as
    // its leading 0.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && isHex(text[2])) text += 2;
    uint32 value = 0;
    int digits = 0;
    for (; digits < 8 && isHex(*text); digits++, text++)
        value = value << 4 | HEData::HexToFourBit(*text);
    if (digits == 0) return -1;
    // Unsigned subtraction wraps, so "-10" becomes FFFFFFF0, which is -16 as signed.
    return int32(negative ? 0u - value : value);
}
