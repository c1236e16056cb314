/*
 * Reads the typed hexadecimal offset and posts it as a goto command. A separate message sets the
 * digit count, 8 or 16, which limits the field's typing and the parse alike.
 */
#include "GotoPanel.h"

#include <cctype>

#include <HEData.h>
#include <TextControl.h>
#include <TextView.h>

#include "CommandCodes.h"
#include "GotoPanelView.h"

GotoPanel::GotoPanel() : CommandPanel(BRect(250, 250, 430, 320), "Goto") { AddChild(new GotoPanelView(Bounds())); }

void GotoPanel::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kPanelGo: {
        auto* field = dynamic_cast<BTextControl*>(FindView("offset"));
        BMessage command(kCmdGoto);
        command.AddInt64("offset", ParseOffset(field != nullptr ? field->Text() : "", digits));
        PostToTarget(&command);
        break;
    }
    case kPanelOffsetDigits: {
        int32 wanted = 8;
        message->FindInt32("digits", &wanted);
        // Only two widths exist: a request for 9 digits already selects the 64-bit reading.
        digits = wanted > 8 ? 16 : 8;
        if (auto* field = dynamic_cast<BTextControl*>(FindView("offset"))) field->TextView()->SetMaxBytes(digits);
        break;
    }
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

int32 GotoPanel::ParseOffset(const char* text) { return int32(ParseOffset(text, 8)); }

int64 GotoPanel::ParseOffset(const char* text, int32 most) {
    if (text[0] == 0) return 0;
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    while (std::isspace(static_cast<unsigned char>(*text)))
        text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    // The prefix is skipped only before a digit; a bare "0x" stops at the x and gives 0, not -1.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && isHex(text[2])) text += 2;
    uint64 value = 0;
    int count = 0;
    for (; count < most && isHex(*text); count++, text++)
        value = value << 4 | HEData::HexToFourBit(*text);
    if (count == 0) return -1;
    // Negating unsigned avoids signed overflow: "-1" becomes 0 - 1 = FFFFFFFF, which is -1 as
    // int32.
    if (most <= 8) return int32(negative ? 0u - uint32(value) : uint32(value));
    return int64(negative ? 0u - value : value);
}
