// The status line at the bottom of a document window: reports the data
// pane's selection, its length and its first and last offsets.
#pragma once

#include <string>

#include <Box.h>

class StatusPane : public BBox {
public:
    StatusPane();
    ~StatusPane() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;

    // start included, end excluded; equal values mean no selection.
    void SetSelectionRange(int64 start, int64 end);
    // Hex digits of the offsets shown: those of the offset column (8, more
    // past 4 GiB).
    void SetDigits(int32 count);

    // While long work runs, the line tells what it is and how far it has
    // come (fraction 0 to 1, drawn as a bar; -1: no bar) instead of the
    // selection, which returns with EndProgress.
    void SetProgress(const std::string& text, double fraction);
    void EndProgress();
    bool ShowsProgress() const { return showsProgress; }

    // The line as the next Draw formats it (tests read it without pixels).
    const char* Text();

    char statusText[128];  // the longest line the formats give is 99 characters
    int64 start;           // meaningful only while hasSelection
    int64 end;
    bool hasSelection;
    int32 digits = 8;

private:
    void FormatText();
    void DrawProgress();

    bool showsProgress = false;
    std::string progressText;
    double progressFraction = -1;
};
