// A labelled or plain frame around a group of views.
#pragma once

#include <string>

#include <View.h>

class BBox : public BView {
public:
    BBox(BRect frame, const char* name = nullptr, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
         uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, border_style border = B_FANCY_BORDER);
    ~BBox() override;

    void SetBorder(border_style border);
    border_style Border() const;
    void SetLabel(const char* label);
    const char* Label() const;

    void Draw(BRect updateRect) override;  // draws the border
    void FrameResized(float newWidth, float newHeight) override;

private:
    border_style boxBorder;
    std::string boxLabel;
};
