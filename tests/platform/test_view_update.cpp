// The update model and drawing: dirty areas erased to the view colour, Draw
// clipped to the update, drawing outside Draw straight to the backing store,
// the drawing modes and the inclusive pixel edges of Be rectangles.
#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Font.h>

#include "ViewFixture.h"

namespace {

const rgb_color kRed{255, 0, 0, 255};
const rgb_color kGreen{0, 255, 0, 255};
const rgb_color kBlue{0, 0, 255, 255};
const rgb_color kWhite{255, 255, 255, 255};
const rgb_color kBlack{0, 0, 0, 255};
const rgb_color kGrey{200, 200, 200, 255};

BWindow* make_window(float width = 100, float height = 60) {
    return new BWindow(BRect(100, 100, 100 + width - 1, 100 + height - 1), "update", B_TITLED_WINDOW, 0);
}

TEST(ViewUpdate, FirstShowDrawsEveryViewAndErasesToViewColour) {
    Scene scene([] {
        BWindow* w = make_window();
        w->AddChild(new FillView(BRect(0, 0, 49, 29), "filled", kRed));
        auto* plain = new BView(BRect(50, 0, 99, 29), "plain", B_FOLLOW_NONE, 0);  // no Draw: colour only
        plain->SetViewColor(kBlue);
        w->AddChild(plain);
        return w;
    });
    ASSERT_NE(scene.window, nullptr);
    EXPECT_TRUE(same_rgb(scene.At(0, 0), kRed));
    EXPECT_TRUE(same_rgb(scene.At(49, 29), kRed));
    EXPECT_TRUE(same_rgb(scene.At(50, 0), kBlue)) << rgb_text(scene.At(50, 0));
    EXPECT_TRUE(same_rgb(scene.At(10, 40), kWhite));  // the window's own background
}

TEST(ViewUpdate, InvalidateRedrawsOnlyTheUpdateRectangle) {
    FillView* view = nullptr;
    Scene scene([&] {
        BWindow* w = make_window();
        view = new FillView(BRect(10, 10, 89, 49), "filled", kRed);
        w->AddChild(view);
        return w;
    });
    scene.Locked([&] {
        view->updates.clear();
        view->SetHighColor(kGreen);
        view->Invalidate(BRect(5, 5, 14, 9));
    });
    scene.Locked([&] {
        ASSERT_EQ(view->updates.size(), 1u);
        EXPECT_EQ(view->updates[0], BRect(5, 5, 14, 9));
    });
    // View (5, 5) is window (15, 15): inside is the new colour, the rest kept.
    EXPECT_TRUE(same_rgb(scene.At(15, 15), kGreen));
    EXPECT_TRUE(same_rgb(scene.At(24, 19), kGreen));
    EXPECT_TRUE(same_rgb(scene.At(25, 19), kRed));
    EXPECT_TRUE(same_rgb(scene.At(24, 20), kRed));
    EXPECT_TRUE(same_rgb(scene.At(14, 15), kRed));
}

// Draws more than it is asked to: the clip must hold it to the update area,
// which is erased to the view colour first.
class OverdrawView : public BView {
public:
    OverdrawView(BRect frame) : BView(frame, "overdraw", B_FOLLOW_NONE, B_WILL_DRAW) { SetViewColor(kBlue); }
    void Draw(BRect) override {
        if (paint) FillRect(Bounds());
    }
    bool paint = true;
};

TEST(ViewUpdate, DrawIsClippedToTheUpdateAreaAfterErasing) {
    OverdrawView* view = nullptr;
    Scene scene([&] {
        BWindow* w = make_window();
        view = new OverdrawView(BRect(0, 0, 99, 59));
        w->AddChild(view);
        return w;
    });
    EXPECT_TRUE(same_rgb(scene.At(50, 30), kBlack));
    scene.Locked([&] {
        view->paint = false;
        view->Invalidate(BRect(0, 0, 9, 9));
    });
    EXPECT_TRUE(same_rgb(scene.At(9, 9), kBlue));  // erased, nothing drawn on it
    EXPECT_TRUE(same_rgb(scene.At(10, 9), kBlack));
    scene.Locked([&] {
        view->paint = true;
        view->Invalidate(BRect(20, 20, 29, 29));
    });
    EXPECT_TRUE(same_rgb(scene.At(9, 9), kBlue));  // FillRect(Bounds()) stayed inside the update
    EXPECT_TRUE(same_rgb(scene.At(25, 25), kBlack));
}

TEST(ViewUpdate, ChildrenCoverTheirParentAndDrawAfterIt) {
    FillView* parent = nullptr;
    Scene scene([&] {
        BWindow* w = make_window();
        parent = new FillView(BRect(0, 0, 99, 59), "parent", kRed);
        parent->AddChild(new FillView(BRect(10, 10, 19, 19), "child", kGreen));
        w->AddChild(parent);
        return w;
    });
    EXPECT_TRUE(same_rgb(scene.At(15, 15), kGreen));
    // Direct drawing of the parent does not reach into its child.
    scene.Locked([&] { parent->FillRect(parent->Bounds(), B_SOLID_HIGH); });
    EXPECT_TRUE(same_rgb(scene.At(15, 15), kGreen));
    EXPECT_TRUE(same_rgb(scene.At(5, 5), kRed));
    // Invalidating the parent redraws the child in that area too.
    scene.Locked([&] {
        parent->ChildAt(0)->SetHighColor(kBlue);
        parent->Invalidate(BRect(0, 0, 99, 59));
    });
    EXPECT_TRUE(same_rgb(scene.At(15, 15), kBlue));
}

TEST(ViewDrawing, RectanglesAndLinesCoverInclusiveEdges) {
    BView* view = nullptr;
    Scene scene([&] {
        BWindow* w = make_window(60, 60);
        view = new BView(BRect(0, 0, 59, 59), "canvas", B_FOLLOW_NONE, 0);
        w->AddChild(view);
        return w;
    });
    scene.Locked([&] {
        view->FillRect(BRect(0, 0, 9, 9));
        view->StrokeLine(BPoint(20, 0), BPoint(20, 9));
        view->StrokeRect(BRect(30, 30, 39, 39));
    });
    struct Case {
        float x, y;
        rgb_color expected;
    } cases[] = {
        {0, 0, kBlack},   {9, 9, kBlack},   {10, 9, kWhite},  {9, 10, kWhite},                    // 10 x 10 fill
        {20, 0, kBlack},  {20, 9, kBlack},  {20, 10, kWhite}, {19, 5, kWhite},  {21, 5, kWhite},  // column 20
        {30, 30, kBlack}, {39, 39, kBlack}, {30, 35, kBlack}, {39, 35, kBlack}, {35, 35, kWhite}, {40, 35, kWhite},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same_rgb(scene.At(c.x, c.y), c.expected))
            << "pixel (" << c.x << ", " << c.y << ") is " << rgb_text(scene.At(c.x, c.y));
}

TEST(ViewDrawing, InvertingTwiceRestoresEveryPixel) {
    BView* view = nullptr;
    Scene scene([&] {
        BWindow* w = make_window(80, 30);
        view = new BView(BRect(0, 0, 79, 29), "canvas", B_FOLLOW_NONE, 0);
        w->AddChild(view);
        return w;
    });
    std::vector<uint32> before, inverted, after;
    auto snapshot = [&](std::vector<uint32>* out) {
        out->clear();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 80; ++x)
                out->push_back(scene.driver.Pixel(scene.window, BPoint(x, y)));
    };
    scene.Locked([&] {
        view->SetHighColor(make_color(30, 90, 150));
        view->FillRect(BRect(0, 0, 39, 29));
        view->SetHighColor(kBlack);
        view->DrawString("Tq", BPoint(42, 20));
    });
    snapshot(&before);
    auto invert = [&] {
        scene.Locked([&] {
            view->InvertRect(BRect(5, 5, 60, 25));
            // The caret's way: a line in B_OP_INVERT.
            view->SetDrawingMode(B_OP_INVERT);
            view->StrokeLine(BPoint(70, 0), BPoint(70, 29));
            view->SetDrawingMode(B_OP_COPY);
        });
    };
    invert();
    snapshot(&inverted);
    EXPECT_EQ(inverted[5 * 80 + 5], 0xFFFFFFFFu - before[5 * 80 + 5] + 0xFF000000u);  // RGB inverted, alpha kept
    EXPECT_EQ(inverted[0], before[0]);                                                // outside the rectangle
    invert();
    snapshot(&after);
    EXPECT_EQ(after, before);
}

TEST(ViewDrawing, MinModeGreysTheBackgroundAndKeepsBlackText) {
    BView* view = nullptr;
    Scene scene([&] {
        BWindow* w = make_window(60, 30);
        view = new BView(BRect(0, 0, 59, 29), "text", B_FOLLOW_NONE, 0);
        view->SetFont(be_fixed_font);
        w->AddChild(view);
        return w;
    });
    scene.Locked([&] {
        view->DrawString("HHH", BPoint(2, 15));
        view->SetDrawingMode(B_OP_MIN);
        view->SetHighColor(kGrey);
        view->FillRect(view->Bounds());
    });
    EXPECT_TRUE(same_rgb(scene.At(50, 25), kGrey));
    // Every pixel is the minimum of grey and what was there: glyph cores stay black.
    int black = 0;
    for (int y = 3; y < 16; ++y)
        for (int x = 2; x < 23; ++x) {
            rgb_color c = scene.At(x, y);
            EXPECT_LE(c.red, 200);
            if (same_rgb(c, kBlack)) ++black;
        }
    EXPECT_GT(black, 10);
}

TEST(ViewDrawing, EraseAndOverModesUseTheLowAndHighColours) {
    BView* view = nullptr;
    Scene scene([&] {
        BWindow* w = make_window(60, 20);
        view = new BView(BRect(0, 0, 59, 19), "modes", B_FOLLOW_NONE, 0);
        w->AddChild(view);
        return w;
    });
    scene.Locked([&] {
        view->SetHighColor(kRed);
        view->SetLowColor(kBlue);
        view->SetDrawingMode(B_OP_ERASE);
        view->FillRect(BRect(0, 0, 9, 9));  // the low colour
        view->SetDrawingMode(B_OP_OVER);
        view->FillRect(BRect(10, 0, 19, 9));               // the high colour
        view->FillRect(BRect(20, 0, 29, 9), B_SOLID_LOW);  // nothing: low is transparent
        view->SetDrawingMode(B_OP_COPY);
        view->FillRect(BRect(30, 0, 39, 9), B_SOLID_LOW);  // copies the low colour
    });
    EXPECT_TRUE(same_rgb(scene.At(5, 5), kBlue));
    EXPECT_TRUE(same_rgb(scene.At(15, 5), kRed));
    EXPECT_TRUE(same_rgb(scene.At(25, 5), kWhite));
    EXPECT_TRUE(same_rgb(scene.At(35, 5), kBlue));
}

TEST(ViewDrawing, TextAdvancesThePenByItsWidth) {
    BView* view = nullptr;
    Scene scene([&] {
        BWindow* w = make_window(100, 20);
        view = new BView(BRect(0, 0, 99, 19), "pen", B_FOLLOW_NONE, 0);
        BFont fixed(be_fixed_font);
        fixed.SetSpacing(B_FIXED_SPACING);
        view->SetFont(&fixed);
        w->AddChild(view);
        return w;
    });
    scene.Locked([&] {
        view->MovePenTo(4, 12);
        view->DrawString("00 11");
        EXPECT_EQ(view->PenLocation(), BPoint(4 + 5 * 7, 12));
        view->DrawChar('A');
        EXPECT_EQ(view->PenLocation(), BPoint(4 + 6 * 7, 12));
        // Bytes that are not UTF-8 draw as one replacement mark each.
        view->DrawString("\xff\xfe", BPoint(60, 12));
        EXPECT_EQ(view->PenLocation(), BPoint(60 + 2 * 7, 12));
    });
    // The glyphs sit above the baseline inside their cells.
    int inked = 0;
    for (int y = 0; y <= 12; ++y)
        for (int x = 4; x < 11; ++x)
            inked += scene.At(x, y).red < 128;
    EXPECT_GT(inked, 5);
    EXPECT_TRUE(same_rgb(scene.At(3, 6), kWhite));
}

TEST(ViewDrawing, BitmapsAreCopiedPixelForPixelOrScaled) {
    BView* view = nullptr;
    Scene scene([&] {
        BWindow* w = make_window(40, 30);
        view = new BView(BRect(0, 0, 39, 29), "bitmap", B_FOLLOW_NONE, 0);
        w->AddChild(view);
        return w;
    });
    // 2 x 2 pixels given as blue, green, red triples: red, green / blue, grey.
    const uint8 pixels[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 200, 200, 200};
    BBitmap bitmap(BRect(0, 0, 1, 1), B_RGB32);
    bitmap.SetBits(pixels, sizeof pixels, 0, B_RGB32);
    scene.Locked([&] {
        view->DrawBitmap(&bitmap, BPoint(5, 5));
        view->DrawBitmap(&bitmap, bitmap.Bounds(), BRect(20, 10, 23, 13));  // twice the size
    });
    struct Case {
        float x, y;
        rgb_color expected;
    } cases[] = {
        {5, 5, kRed},   {6, 5, kGreen}, {5, 6, kBlue},    {6, 6, kGrey},   {7, 7, kWhite},
        {20, 10, kRed}, {21, 11, kRed}, {22, 10, kGreen}, {23, 13, kGrey}, {24, 13, kWhite},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same_rgb(scene.At(c.x, c.y), c.expected))
            << "pixel (" << c.x << ", " << c.y << ") is " << rgb_text(scene.At(c.x, c.y));
}

// A long document's pane is scrolled millions of pixels down, and what it
// draws spans millions of pixels: each call must show exactly the part that
// falls in view, beyond the range of cairo's fixed-point coordinates.
TEST(ViewDrawing, ShapesFarFromTheOriginAndMillionsOfPixelsLongAreExact) {
    const double top = 100e6;  // the view's first visible row
    BView* view = nullptr;
    Scene scene([&] {
        BWindow* w = make_window(80, 40);
        view = new BView(BRect(0, 0, 79, 39), "canvas", B_FOLLOW_NONE, 0);
        w->AddChild(view);
        return w;
    });
    scene.Locked([&] { view->ScrollTo(0, top); });
    scene.Locked([&] {
        // From 50 million rows above the view to row 9 of it.
        view->FillRect(BRect(0, top - 50e6, 9, top + 9));
        BRegion region;
        region.Include(BRect(10, top - 30e6, 19, top + 40e6));
        region.Include(BRect(20, top + 20, 29, top + 1e9));
        view->FillRegion(&region);
        // Inverted over the rows of the previous fill: white again there.
        view->InvertRect(BRect(20, top - 1e9, 29, top + 29));
        view->StrokeLine(BPoint(40, top - 20e6), BPoint(40, top + 4));
        // From far above and to the left down to (60, top + 20): crosses
        // (50, top + 10).
        view->StrokeLine(BPoint(60 - 1e7, top + 20 - 1e7), BPoint(60, top + 20));
        view->DrawString("X", BPoint(70, top - 3e7));  // nothing of it in view
    });
    struct Case {
        float x, y;
        rgb_color expected;
    } cases[] = {
        {0, 0, kBlack},   {9, 9, kBlack},   {9, 10, kWhite},  {5, 39, kWhite},  // the fill
        {10, 0, kBlack},  {19, 39, kBlack},                                     // the region
        {20, 0, kBlack},  {25, 19, kBlack}, {25, 20, kWhite}, {29, 29, kWhite}, {25, 30, kBlack},
        {40, 0, kBlack},  {40, 4, kBlack},  {40, 5, kWhite},  {41, 2, kWhite},   // the vertical line
        {50, 10, kBlack}, {60, 20, kBlack}, {60, 10, kWhite}, {50, 20, kWhite},  // the diagonal
        {72, 0, kWhite},  {75, 5, kWhite},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same_rgb(scene.At(c.x, c.y), c.expected))
            << "pixel (" << c.x << ", " << c.y << ") is " << rgb_text(scene.At(c.x, c.y));
}

}  // namespace
