// The column header strip above the offset, hex and text columns. Does not
// scroll; its boxes follow the columns' widths at every layout.
#pragma once

#include <View.h>

#include "Metrics.h"

class TagBox;

class TagPane : public BView {
public:
    explicit TagPane(Metrics* metrics);
    ~TagPane() override;

    // Widths in pixels of the three columns (each ceil(bounds width) + 1) and
    // the grouping, 1, 2 or 4; another grouping keeps the header text.
    void Refresh(int32 offsetWidth, int32 dataWidth, int32 textWidth, int32 spacing);

    Metrics* metrics;  // not owned
};
