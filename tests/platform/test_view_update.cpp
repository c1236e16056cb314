// The update model: dirty areas erased to the view colour, Draw clipped to
// the update, drawing outside Draw straight to the backing store.
#include <gtest/gtest.h>

#include "view_fixture.h"

namespace {

const rgb_color kRed{255, 0, 0, 255};
const rgb_color kGreen{0, 255, 0, 255};
const rgb_color kBlue{0, 0, 255, 255};
const rgb_color kWhite{255, 255, 255, 255};

TEST(ViewUpdate, FirstShowDrawsEveryViewAndErasesToViewColour) {
    FillView* filled = nullptr;
    BView* plain = nullptr;
    Scene scene([&] {
        auto* w = new BWindow(BRect(100, 100, 199, 99 + 60), "update", B_TITLED_WINDOW, 0);
        filled = new FillView(BRect(0, 0, 49, 29), "filled", kRed);
        plain = new BView(BRect(50, 0, 99, 29), "plain", B_FOLLOW_NONE, 0);  // never drawn itself
        plain->SetViewColor(kBlue);
        w->AddChild(filled);
        w->AddChild(plain);
        return w;
    });
    ASSERT_NE(scene.window, nullptr);
    EXPECT_TRUE(same_rgb(scene.At(0, 0), kRed));
    EXPECT_TRUE(same_rgb(scene.At(49, 29), kRed));
    EXPECT_TRUE(same_rgb(scene.At(50, 0), kBlue)) << rgb_text(scene.At(50, 0));
    EXPECT_TRUE(same_rgb(scene.At(10, 40), kWhite));  // the window's own background
}
}  // namespace
