#include "TagPane.h"

#include "SyncScrollBar.h"
#include "TagBox.h"

namespace {

// Each label starts over the first digit of the byte it names.
const char* const kHeader8 = "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F";
const char* const kHeader16 = "+0   +2   +4   +6   +8   +A   +C   +E";
const char* const kHeader32 = "+0  +2   +4  +6   +8  +A   +C  +E";

}  // namespace

TagPane::TagPane(Metrics* m)
    : BView(BRect(0, 0, 100, 100), "tagpane", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), metrics(m) {
    TagBox* offsetBox = new TagBox(BRect(0, 0, 100, 100), "offsetbox", 2, metrics);
    offsetBox->SetText("Offset");
    AddChild(offsetBox);
    AddChild(new TagBox(BRect(0, 0, 100, 100), "databox", 4, metrics));
    TagBox* textBox = new TagBox(BRect(0, 0, 100, 100), "textbox", 8, metrics);
    textBox->SetText("Text");
    AddChild(textBox);
    // The real width comes with the first Refresh.
    ResizeTo(10, double(metrics->lineHeight + 2));
}

TagPane::~TagPane() = default;

void TagPane::Refresh(int32 offsetWidth, int32 dataWidth, int32 textWidth, int32 spacing) {
    int32 lh = metrics->lineHeight;
    // The boxes are one row taller than the strip, which clips them.
    BView* offsetBox = FindView("offsetbox");
    offsetBox->ResizeTo(double(offsetWidth + 1), double(lh + 3));
    offsetBox->MoveTo(0, 0);

    TagBox* dataBox = static_cast<TagBox*>(FindView("databox"));
    dataBox->ResizeTo(double(dataWidth + 1), double(lh + 3));
    dataBox->MoveTo(double(offsetWidth), 0);
    // Erase the old label at once; B_OP_ERASE paints the low colour.
    dataBox->SetDrawingMode(B_OP_ERASE);
    dataBox->FillRect(dataBox->Bounds(), B_SOLID_HIGH);
    dataBox->SetDrawingMode(B_OP_OVER);
    dataBox->Invalidate();
    switch (spacing) {
    case 1:
        dataBox->SetText(kHeader8);
        break;
    case 2:
        dataBox->SetText(kHeader16);
        break;
    case 4:
        dataBox->SetText(kHeader32);
        break;
    default:
        break;
    }

    BView* textBox = FindView("textbox");
    textBox->ResizeTo(double(textWidth + kScrollBarWidth + 1), double(lh + 3));
    textBox->MoveTo(double(offsetWidth + dataWidth), 0);

    ResizeTo(double(offsetWidth + dataWidth + textWidth + kScrollBarWidth - 1), double(lh + 2));
}
