// A window drawn on a display of twice the density: the backing store and the
// frame handed to the display have twice the pixels, geometry is the factor-1
// image with every pixel doubled, text keeps its layout (drawn from fonts of
// the device size), and nothing the application measures changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <Bitmap.h>
#include <Font.h>

#include "ViewFixture.h"

namespace {

constexpr float kTextTop = 20;  // window rows above hold geometry only

// Shapes whose pixels follow the inclusive-edge rules, then three strings.
class SampleView : public BView {
public:
    SampleView()
        : BView(BRect(6, 5, 125, 54), "sample", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
          bitmap(BRect(0, 0, 2, 1), B_RGB32) {
        const uint8 bits[] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 128, 128, 128, 0};
        bitmap.SetBits(bits, sizeof bits, 0, B_RGB32);
    }

    void Draw(BRect) override {
        SetHighColor(0, 0, 160);
        FillRect(BRect(1, 1, 10, 6));
        SetHighColor(200, 0, 0);
        StrokeRect(BRect(13, 0, 24, 8));
        SetHighColor(0, 120, 0);
        FillRect(BRect(27, 0, 42, 8), B_MIXED_COLORS);  // the pattern is fixed to the window
        SetHighColor(0, 0, 0);
        StrokeLine(BPoint(45, 1), BPoint(55, 1));
        SetPenSize(2);
        StrokeLine(BPoint(45, 3), BPoint(45, 10));
        SetPenSize(1);
        DrawBitmap(&bitmap, BPoint(58, 2));
        FillRect(BRect(64, 0, 75, 9));
        InvertRect(BRect(66, 2, 69, 5));

        BFont fixed(be_fixed_font);
        fixed.SetSpacing(B_FIXED_SPACING);
        SetFont(&fixed);
        DrawString("0A7F", BPoint(2, 28));
        SetFont(be_plain_font);
        DrawString("Hexagonal", BPoint(40, 28));  // long enough for Pango to draw it
        SetFont(be_bold_font);
        DrawString("Wq", BPoint(2, 44));
    }

    BBitmap bitmap;
};

// What a test sees of one run: the pixels, the device size and the measures.
struct Capture {
    int32 width = 0, height = 0;  // device pixels
    std::vector<uint32> pixels;
    uint32 At(int32 x, int32 y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    std::vector<float> measures;  // StringWidth, GetHeight, Bounds, frames
};

Capture Draw(int32 scale) {
    Capture capture;
    SampleView* view = nullptr;
    platform::TestDriver driver(
        [&view] {
            return new FixtureApp([&view] {
                auto* window = new BWindow(BRect(100, 80, 239, 149), "hidpi", B_TITLED_WINDOW, 0);
                view = new SampleView();
                window->AddChild(view);
                return window;
            });
        },
        {}, scale);
    BWindow* window = driver.Windows().front().window;
    // Drawn outside Draw, straight to the backing store.
    driver.WithLocked(window, [&] { view->InvertRect(BRect(3, 2, 6, 4)); });

    driver.WithLocked(window, [&] {
        font_height fixed, plain;
        be_fixed_font->GetHeight(&fixed);
        be_plain_font->GetHeight(&plain);
        BRect frame = window->Frame(), bounds = view->Bounds();
        BPoint screen = view->ConvertToScreen(BPoint(0, 0));
        capture.measures = {be_plain_font->StringWidth("Hexagonal"),
                            be_fixed_font->StringWidth("0A7F"),
                            view->StringWidth("Wq"),
                            fixed.ascent,
                            fixed.descent,
                            fixed.leading,
                            plain.ascent,
                            plain.descent,
                            plain.leading,
                            float(frame.left),
                            float(frame.top),
                            float(frame.right),
                            float(frame.bottom),
                            float(bounds.right),
                            float(bounds.bottom),
                            float(screen.x),
                            float(screen.y)};
    });
    capture.pixels = driver.DeviceImage(window, &capture.width, &capture.height);
    // What the display was given has the backing store's size.
    int32 shownWidth = 0, shownHeight = 0;
    driver.DeviceSize(window, &shownWidth, &shownHeight);
    EXPECT_EQ(shownWidth, capture.width);
    EXPECT_EQ(shownHeight, capture.height);
    return capture;
}

struct Box {
    int32 left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// The inked pixels' bounds within device columns x0..x1 and rows y0..y1.
Box Ink(const Capture& c, int32 x0, int32 y0, int32 x1, int32 y1) {
    Box box;
    uint32 background = c.At(0, 0);
    for (int32 y = y0; y <= y1; ++y)
        for (int32 x = x0; x <= x1; ++x)
            if (c.At(x, y) != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

TEST(HiDpi, FactorTwoIsTheFactorOneLayoutAtTwiceTheSize) {
    Capture one = Draw(1), two = Draw(2);
    ASSERT_EQ(one.width, 140);
    ASSERT_EQ(one.height, 70);
    EXPECT_EQ(two.width, 2 * one.width);
    EXPECT_EQ(two.height, 2 * one.height);
    EXPECT_EQ(two.measures, one.measures);
    if (two.width != 2 * one.width || two.height != 2 * one.height) return;

    // Geometry, inside and outside Draw: every window pixel is 2 x 2 device
    // pixels of the same colour.
    int32 mismatched = 0;
    for (int32 y = 0; y < 2 * int32(kTextTop); ++y)
        for (int32 x = 0; x < two.width; ++x)
            if (two.At(x, y) != one.At(x / 2, y / 2) && mismatched++ < 5)
                ADD_FAILURE() << "device pixel (" << x << ", " << y << ")";
    EXPECT_EQ(mismatched, 0);

    // Text: each string's ink where the factor-1 ink lies, at twice the
    // coordinates (a glyph hinted at twice the size may shift by a device
    // pixel), and drawn at the device's resolution: an enlarged factor-1
    // image would have every 2 x 2 block of one colour.
    struct Area {
        const char* what;
        int32 left, top, right, bottom;  // window pixels
    } areas[] = {{"fixed", 6, 20, 44, 38}, {"plain", 45, 20, 125, 38}, {"bold", 6, 39, 44, 54}};
    for (const Area& a : areas) {
        Box small = Ink(one, a.left, a.top, a.right, a.bottom);
        Box large = Ink(two, 2 * a.left, 2 * a.top, 2 * a.right + 1, 2 * a.bottom + 1);
        ASSERT_GE(small.right, 0) << a.what << ": no ink";
        EXPECT_NEAR(large.left, 2 * small.left, 1) << a.what;
        EXPECT_NEAR(large.top, 2 * small.top, 1) << a.what;
        EXPECT_NEAR(large.right, 2 * small.right + 1, 1) << a.what;
        EXPECT_NEAR(large.bottom, 2 * small.bottom + 1, 1) << a.what;
        int32 inked = 0, uneven = 0;
        for (int32 y = 2 * a.top; y <= 2 * a.bottom; y += 2)
            for (int32 x = 2 * a.left; x <= 2 * a.right; x += 2) {
                uint32 p = two.At(x, y);
                bool even = two.At(x + 1, y) == p && two.At(x, y + 1) == p && two.At(x + 1, y + 1) == p;
                inked += !even || p != two.At(0, 0);
                uneven += !even;
            }
        EXPECT_GT(uneven, inked / 4) << a.what << ": the factor-1 glyphs enlarged";
    }
}

}  // namespace
