// One label of the column header strip: a flat grey field with its text at
// the same indent as the column below starts its own text.
#pragma once

#include <Box.h>

#include "Metrics.h"

class TagBox : public BBox {
public:
    TagBox(BRect frame, const char* name, double indent, Metrics* metrics);
    ~TagBox() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;

    // Copies the label (at most 51 characters); does not repaint.
    void SetText(const char* text);

    Metrics* metrics;  // not owned
    double indent;     // x of the text's baseline start
    char text[52];
};
