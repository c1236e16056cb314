// The Go To panel's content: the offset field and the Go button.
#pragma once

#include <View.h>

class GotoPanelView : public BView {
public:
    explicit GotoPanelView(BRect frame);

    void AttachedToWindow() override;
};
