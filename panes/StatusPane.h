// The status line at the bottom of a document window: reports the data
// pane's selection, its length and its first and last offsets.
#pragma once

#include <Box.h>

class StatusPane : public BBox {
public:
    StatusPane();
    ~StatusPane() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;

    // start included, end excluded; equal values mean no selection.
    void SetSelectionRange(int64 start, int64 end);

    // The line as the next Draw formats it (tests read it without pixels).
    const char* Text();

    char statusText[96];  // the longest line the formats give is 85 characters
    int64 start;          // meaningful only while hasSelection
    int64 end;
    bool hasSelection;

private:
    void FormatText();
};
