// The Find panel's content: builds the controls when attached; the panel finds
// them again by name.
#pragma once

#include <View.h>

class FindPanelView : public BView {
public:
    explicit FindPanelView(BRect frame);

    void AttachedToWindow() override;
};
