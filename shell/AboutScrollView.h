// The black strip under the About picture; its three lines of credits move up
// one pixel a step, 30 steps 50 ms apart, then stay.
#pragma once

#include <View.h>

class AboutScrollView : public BView {
public:
    AboutScrollView();

    void Draw(BRect updateRect) override;
    virtual void ScrollUp();
};
