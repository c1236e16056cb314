// The About box's content: the title picture, with the credit strip as child.
#pragma once

#include <View.h>

class BBitmap;

class AboutWindowView : public BView {
public:
    AboutWindowView(BRect frame, BBitmap* bitmap);

    void Draw(BRect updateRect) override;

private:
    BBitmap* bitmap;  // not owned: the window's picture
};
