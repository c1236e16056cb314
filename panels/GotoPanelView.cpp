/*
 * Builds the offset field and its button on attachment, and limits typing to hexadecimal digits.
 */
#include "GotoPanelView.h"

#include <Button.h>
#include <TextControl.h>
#include <TextView.h>

#include "CommandCodes.h"

GotoPanelView::GotoPanelView(BRect frame) : BView(frame, "topview", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {
    SetViewColor(180, 230, 230);
}

void GotoPanelView::AttachedToWindow() {
    constexpr uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP;
    constexpr uint32 flags = B_WILL_DRAW | B_NAVIGABLE;

    auto* offset = new BTextControl(BRect(10, 10, 160, 30), "offset", "Offset:", "", nullptr, mode, flags);
    offset->SetDivider(50);
    AddChild(offset);
    BTextView* text = offset->TextView();
    // Eight digits fill 32 bits, which is also where ParseOffset stops reading.
    text->SetMaxBytes(8);
    // Bar every character first, then let the digits back in; the reverse order would leave
    // nothing to type.
    for (uint32 c = 1; c <= 255; c++)
        text->DisallowChar(c);
    for (const char* p = "0123456789ABCDEFabcdef"; *p != 0; p++)
        text->AllowChar(uint8(*p));
    offset->MakeFocus(true);

    auto* go = new BButton(BRect(110, 40, 170, 65), "goB", "Go", new BMessage(kPanelGo), mode, flags);
    AddChild(go);
    go->MakeDefault(true);
    // Replaces the frame's size: the button now reaches x 180 and y 70, the panel's right and
    // bottom edges.
    go->ResizeTo(70, 30);
}
