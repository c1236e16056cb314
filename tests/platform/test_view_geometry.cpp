// Scrolling and resizing: bounds that follow the scroll position, children
// that follow their parent by their resizing modes, and the window's size
// limits under programmatic and user resizes.
#include <gtest/gtest.h>

#include "ViewFixture.h"

namespace {

// Paints horizontal bands whose colour encodes the view's own y coordinate,
// so that the pixels show which part of the view is on screen.
class BandView : public BView {
public:
    explicit BandView(BRect frame) : BView(frame, "bands", B_FOLLOW_NONE, B_WILL_DRAW) {}
    // Coordinates are the view's own, so the colours move with the scroll position. The uint8 cast
    // wraps after 255; the test stays below that, at 139 or less.
    void Draw(BRect update) override {
        for (int32 y = int32(update.top); y <= int32(update.bottom); ++y) {
            SetHighColor(make_color(uint8(y), 0, 0));
            StrokeLine(BPoint(update.left, y), BPoint(update.right, y));
        }
    }
};

TEST(ViewGeometry, ScrollingMovesTheBoundsAndRedrawsWhatIsShown) {
    BandView* view = nullptr;
    Scene scene([&] {
        auto* w = new BWindow(BRect(50, 50, 99, 99), "scroll", B_TITLED_WINDOW, 0);
        view = new BandView(BRect(0, 10, 49, 49));
        w->AddChild(view);
        return w;
    });
    EXPECT_EQ(scene.At(5, 10).red, 0);
    scene.Locked([&] {
        // Scrolling by 100 shifts only the bounds. The view still fills window rows 10 to 49,
        // which now show its rows 100 to 139.
        view->ScrollTo(0, 100);
        EXPECT_EQ(view->Bounds(), BRect(0, 100, 49, 139));
        EXPECT_EQ(view->Frame(), BRect(0, 10, 49, 49));
        // Conversions follow the scroll position.
        EXPECT_EQ(view->ConvertToParent(BPoint(0, 100)), BPoint(0, 10));
        // Down: 100 less the scroll of 100, plus the view's top 10 and the window's top 50, gives
        // 60. Across: 3 + 0 + 50 = 53.
        EXPECT_EQ(view->ConvertToScreen(BPoint(3, 100)), BPoint(53, 60));
        EXPECT_EQ(view->ConvertFromScreen(BPoint(53, 60)), BPoint(3, 100));
    });
    EXPECT_EQ(scene.At(5, 10).red, 100);
    EXPECT_EQ(scene.At(5, 49).red, 139);
    // ScrollBy is relative: 100 - 90 leaves the view's row 10 at its top edge.
    scene.Locked([&] { view->ScrollBy(0, -90); });
    EXPECT_EQ(scene.At(5, 10).red, 10);
}

// Remembers the sizes FrameResized reported.
class ResizeView : public BView {
public:
    // B_FRAME_EVENTS is what makes a view receive FrameResized; without it resizes would stay
    // empty.
    ResizeView(BRect frame, const char* name, uint32 mode, uint32 flags = B_FRAME_EVENTS)
        : BView(frame, name, mode, flags) {}
    // The point is just a pair here: x holds the width, y the height, both edge differences.
    void FrameResized(float width, float height) override { resizes.push_back(BPoint(width, height)); }
    std::vector<BPoint> resizes;
};

class ResizeWindow : public BWindow {
public:
    ResizeWindow() : BWindow(BRect(0, 0, 199, 99), "resize", B_DOCUMENT_WINDOW, 0) {}
    void FrameResized(float width, float height) override { resizes.push_back(BPoint(width, height)); }
    std::vector<BPoint> resizes;
};

TEST(ViewGeometry, ChildrenFollowTheirResizingModes) {
    // Each view starts at (40, 20, 59, 39) in a 200 x 100 window that grows by 40 x 20.
    struct Case {
        uint32 mode;
        // With 40 more columns, following the right moves both edges by 40 (80 to 99), following
        // left and right moves only the right edge (59 to 99), and centring moves both by half (60
        // to 79). Vertically the same holds with 20 and 10.
        BRect expected;
    } cases[] = {
        {B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(40, 20, 59, 39)},
        {B_FOLLOW_NONE, BRect(40, 20, 59, 39)},
        {B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(80, 20, 99, 39)},
        {B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(40, 20, 99, 39)},
        {B_FOLLOW_H_CENTER | B_FOLLOW_TOP, BRect(60, 20, 79, 39)},
        {B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(40, 40, 59, 59)},
        {B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(40, 20, 59, 59)},
        {B_FOLLOW_LEFT | B_FOLLOW_V_CENTER, BRect(40, 30, 59, 49)},
        {B_FOLLOW_ALL, BRect(40, 20, 99, 59)},
    };
    // Filled in the order of cases, so views[i] is checked against cases[i].
    std::vector<ResizeView*> views;
    ResizeWindow* window = nullptr;
    ResizeView* nested = nullptr;
    Scene scene([&] {
        window = new ResizeWindow;
        for (const Case& c : cases) {
            views.push_back(new ResizeView(BRect(40, 20, 59, 39), "v", c.mode));
            window->AddChild(views.back());
        }
        // A child of a stretching view follows that view, not the window.
        nested = new ResizeView(BRect(0, 0, 9, 9), "nested", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
        // The parent is the last row's view, B_FOLLOW_ALL, so that row must stay last. It grows by
        // 40 x 20 like the window, which takes the nested view from (0, 0) to (40, 20).
        views.back()->AddChild(nested);
        return window;
    });
    scene.Locked([&] { window->ResizeBy(40, 20); });
    scene.Locked([&] {
        for (size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(views[i]->Frame(), cases[i].expected) << "mode " << std::hex << cases[i].mode;
            // The starting 20 x 20 pixels measure 19. A view that only moved gets no FrameResized,
            // while a stretched one gets exactly one.
            bool sized = cases[i].expected.Width() != 19 || cases[i].expected.Height() != 19;
            EXPECT_EQ(views[i]->resizes.size(), sized ? 1u : 0u) << "mode " << std::hex << cases[i].mode;
        }
        EXPECT_EQ(nested->Frame(), BRect(40, 20, 49, 29));
        ASSERT_EQ(window->resizes.size(), 1u);
        // The old extents 199 and 99 plus 40 and 20.
        EXPECT_EQ(window->resizes[0], BPoint(239, 119));
        EXPECT_EQ(window->Bounds(), BRect(0, 0, 239, 119));
    });
}

TEST(ViewGeometry, SizeLimitsHoldForProgrammaticAndUserResizes) {
    ResizeWindow* window = nullptr;
    Scene scene([&] {
        window = new ResizeWindow;
        // The order is minimum and maximum width, then minimum and maximum height. The check below
        // regroups them as a rectangle of minima and maxima.
        window->SetSizeLimits(100, 300, 50, 150);
        return window;
    });
    scene.Locked([&] {
        float minW, maxW, minH, maxH;
        window->GetSizeLimits(&minW, &maxW, &minH, &maxH);
        EXPECT_EQ(BRect(minW, minH, maxW, maxH), BRect(100, 50, 300, 150));
        // Each axis is clamped on its own: 1000 comes down to 300 and 10 goes up to 50.
        window->ResizeTo(1000, 10);
        EXPECT_EQ(window->Bounds(), BRect(0, 0, 300, 50));
    });
    // The user's width of 150 is within the limits and stays; only the height is cut, from 1000 to
    // 150.
    scene.driver.Resize(scene.window, 150, 1000);
    scene.Locked([&] { EXPECT_EQ(window->Bounds(), BRect(0, 0, 150, 150)); });
    // The driver must hold the clamped frame, not the requested one, or the window and its surface
    // would disagree.
    auto windows = scene.driver.Windows();
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows[0].frame, BRect(0, 0, 150, 150));
    // The backing store follows: the new bottom-right pixel exists.
    EXPECT_EQ(scene.driver.Pixel(scene.window, BPoint(150, 150)) >> 24, 0xFFu);
}

TEST(ViewGeometry, AWindowTheUserMayNotWidenKeepsItsWidth) {
    BWindow* window = nullptr;
    Scene scene([&] {
        window = new BWindow(BRect(0, 0, 199, 99), "narrow", B_DOCUMENT_WINDOW, B_NOT_H_RESIZABLE);
        return window;
    });
    // The flag blocks one axis only: the width 400 is dropped while the height 300 is taken.
    scene.driver.Resize(scene.window, 400, 300);
    scene.Locked([&] { EXPECT_EQ(window->Bounds(), BRect(0, 0, 199, 300)); });
    // The program itself may still set the width.
    scene.Locked([&] { window->ResizeTo(249, 300); });
    // The width kept is the current 249, not the 199 the window was created with.
    scene.driver.Resize(scene.window, 100, 200);
    scene.Locked([&] { EXPECT_EQ(window->Bounds(), BRect(0, 0, 249, 200)); });
}

TEST(ViewGeometry, HiddenAndRemovedViewsNeitherDrawNorTakeTheMouse) {
    FillView* back = nullptr;
    FillView* front = nullptr;
    BWindow* window = nullptr;
    Scene scene([&] {
        window = new BWindow(BRect(0, 0, 99, 49), "tree", B_TITLED_WINDOW, 0);
        back = new FillView(BRect(0, 0, 99, 49), "back", make_color(255, 0, 0));
        front = new FillView(BRect(10, 10, 29, 29), "front", make_color(0, 255, 0));
        // The front view's frame is relative to back, which starts at the window's origin, so (15,
        // 15) means the same point in both.
        back->AddChild(front);
        window->AddChild(back);
        return window;
    });
    scene.Locked([&] {
        EXPECT_EQ(window->FindView("front"), front);
        // Lookup by point returns the deepest visible view; once front is hidden, the same point
        // falls through to back.
        EXPECT_EQ(window->FindView(BPoint(15, 15)), front);
        front->Hide();
        EXPECT_TRUE(front->IsHidden());
        EXPECT_EQ(window->FindView(BPoint(15, 15)), back);
    });
    EXPECT_EQ(scene.At(15, 15).red, 255);  // the parent drew where the child was
    scene.Locked([&] { front->Show(); });
    EXPECT_EQ(scene.At(15, 15).green, 255);
    scene.Locked([&] {
        // A removed view belongs to the caller, hence the delete. If removal fails, the assertion
        // leaves the lambda first, so a view still in the tree is not deleted.
        ASSERT_TRUE(back->RemoveChild(front));
        EXPECT_EQ(front->Window(), nullptr);
        EXPECT_EQ(window->FindView("front"), nullptr);
        delete front;
    });
    // Removal must also repaint the uncovered area, or front's green pixels would remain.
    EXPECT_EQ(scene.At(15, 15).red, 255);
}

}  // namespace
