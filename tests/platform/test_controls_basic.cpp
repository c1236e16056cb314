// Bitmaps, boxes, buttons and check boxes.
#include <gtest/gtest.h>

#include <cstring>

#include <Bitmap.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>

#include "ControlsFixture.h"

namespace {

// Checks bitmaps, boxes, buttons and check boxes by what comes out of them: bytes in a bitmap,
// pixels read back from a drawn window, and the messages its controls send. The drawing and input
// tests each build a Scene from a lambda that returns the window, then act or sample in window
// coordinates. Messages collect over the whole life of a scene, so later expectations in a test
// include the earlier ones.
TEST(Bitmap, SetBitsTakesCompactAndFourBytePixels) {
    const uint8 compact[] = {1, 2, 3, 4, 5, 6};
    const uint8 full[] = {1, 2, 3, 9, 4, 5, 6, 9};
    struct Row {
        const char* what;
        const uint8* data;
        // Both in bytes; the offset counts into the bitmap, so 4 skips its first pixel, which
        // keeps its initial 0, 0, 0, 255.
        int32 length, offset;
        // The layout claimed for the source data; the bitmap itself is B_RGB32 in every row, and
        // only a B_RGBA32 source carries its fourth byte over.
        color_space space;
        std::vector<uint8> expected;  // blue, green, red, unused for the two pixels
    } rows[] = {
        {"3 bytes a pixel given as B_RGB32", compact, 6, 0, B_RGB32, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"B_RGB24", compact, 6, 0, B_RGB24, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"4 bytes a pixel", full, 8, 0, B_RGB32, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"B_RGBA32 keeps alpha", full, 8, 0, B_RGBA32, {1, 2, 3, 9, 4, 5, 6, 9}},
        {"at an offset", full, 4, 4, B_RGB32, {0, 0, 0, 255, 1, 2, 3, 255}},
        {"too long", full, 8, 4, B_RGB32, {0, 0, 0, 255, 1, 2, 3, 255}},
    };
    for (const Row& row : rows) {
        // BRect edges are inclusive: 0 to 1 by 0 to 0 is two pixels in one row, hence 8 bytes. In
        // the "too long" row, 8 bytes at offset 4 leave room for one pixel, and the second is
        // dropped.
        BBitmap bitmap(BRect(0, 0, 1, 0), B_RGB32);
        ASSERT_EQ(bitmap.InitCheck(), B_OK);
        EXPECT_EQ(bitmap.BytesPerRow(), 8);
        EXPECT_EQ(bitmap.BitsLength(), 8);
        bitmap.SetBits(row.data, row.length, row.offset, row.space);
        const auto* bits = static_cast<const uint8*>(bitmap.Bits());
        EXPECT_EQ(std::vector<uint8>(bits, bits + 8), row.expected) << row.what;
    }
    // A right edge one less than the left means a width of zero.
    EXPECT_EQ(BBitmap(BRect(0, 0, -1, 5), B_RGB32).InitCheck(), B_BAD_VALUE);
}

// Borrows the bitmap without owning it, so the bitmap must outlive the view.
class BitmapView : public BView {
public:
    BitmapView(BRect frame, const BBitmap* newBitmap)
        : BView(frame, "picture", B_FOLLOW_NONE, B_WILL_DRAW), bitmap(newBitmap) {}
    void Draw(BRect) override { DrawBitmap(bitmap, BPoint(0, 0)); }

private:
    const BBitmap* bitmap;
};

TEST(Bitmap, APictureOfCompactPixelsDrawsInItsColours) {
    // 248 x 100 pixels, 3 bytes each: blue = x, green = y, red = 200.
    static std::vector<uint8> data;
    // The vector is static, so a repeated run in the same process would otherwise append to the
    // old pixels and fail the size check.
    data.clear();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 248; ++x) {
            data.push_back(uint8(x));
            data.push_back(uint8(y));
            data.push_back(200);
        }
    ASSERT_EQ(data.size(), 74400u);
    // Static storage lets the captureless lambda below name it, and keeps it alive after the scene
    // and its view are gone.
    static BBitmap bitmap(BRect(0, 0, 247, 99), B_RGB32);
    bitmap.SetBits(data.data(), int32(data.size()), 0, B_RGB32);
    Scene scene([] {
        auto* w = new BWindow(BRect(100, 100, 347, 249), "picture", B_TITLED_WINDOW, 0);
        w->AddChild(new BitmapView(BRect(0, 0, 247, 99), &bitmap));
        return w;
    });
    for (BPoint p : {BPoint(0, 0), BPoint(247, 0), BPoint(10, 99), BPoint(123, 45)}) {
        const rgb_color c = scene.At(p.x, p.y);
        // The data is stored blue first while rgb_color starts with red: at (123, 45) the bytes
        // 123, 45, 200 must read back as {200, 45, 123}.
        EXPECT_TRUE(same_rgb(c, rgb_color{200, uint8(p.y), uint8(p.x), 255}))
            << p.x << "," << p.y << " " << rgb_text(c);
    }
}

TEST(Box, EachBorderStyleDrawsItsEdges) {
    const rgb_color face{230, 230, 230, 255};
    Scene scene([&] {
        auto* w = new BWindow(BRect(100, 100, 399, 199), "boxes", B_TITLED_WINDOW, 0);
        const border_style styles[] = {B_FANCY_BORDER, B_PLAIN_BORDER, B_NO_BORDER};
        for (int i = 0; i < 3; ++i) {
            // Boxes are 80 x 40 pixels with inclusive edges, 100 apart: they start at x 10, 110
            // and 210, and the first ends at 89.
            auto* box =
                new BBox(BRect(10 + 100 * i, 10, 89 + 100 * i, 49), "box", B_FOLLOW_NONE, B_WILL_DRAW, styles[i]);
            box->SetViewColor(face);
            w->AddChild(box);
        }
        return w;
    });
    const rgb_color white{255, 255, 255, 255};
    struct Row {
        const char* what;
        float x, y;
        // With both flags false the pixel must match the face exactly.
        bool dark;   // darker than the face
        bool light;  // white
    } rows[] = {
        {"fancy: outer top-left", 10, 10, true, false},
        {"fancy: inner top-left", 11, 11, false, true},
        {"fancy: outer bottom-right", 89, 49, false, true},
        {"fancy: inner bottom-right", 88, 48, true, false},
        {"fancy: inside", 50, 30, false, false},
        {"plain: corner", 110, 10, true, false},
        {"plain: bottom-right", 189, 49, true, false},
        {"plain: inside the line", 111, 11, false, false},
        {"none: corner", 210, 10, false, false},
    };
    for (const Row& row : rows) {
        const rgb_color c = scene.At(row.x, row.y);
        if (row.dark)
            EXPECT_LT(c.red, face.red) << row.what << " " << rgb_text(c);
        else if (row.light)
            EXPECT_TRUE(same_rgb(c, white)) << row.what << " " << rgb_text(c);
        else
            EXPECT_TRUE(same_rgb(c, face)) << row.what << " " << rgb_text(c);
    }
}

// A base listed ahead of Scene, so the pointers are initialised before Scene's constructor
// receives the lambda that sets them. As members of ButtonScene they would be reset to null
// afterwards.
struct ButtonParts {
    BButton* button = nullptr;
    BCheckBox* check = nullptr;
};

struct ButtonScene : ButtonParts, Scene {
    ButtonScene()
        : Scene([this] {
              auto* w = new RecordingWindow(BRect(100, 100, 399, 199), "buttons");
              button = new BButton(BRect(10, 10, 89, 39), "go", "Go", new BMessage('gtiv'));
              check = new BCheckBox(BRect(10, 50, 200, 65), "wrapcheck", "Wrap-around search", new BMessage('fiwr'));
              w->AddChild(button);
              w->AddChild(check);
              return w;
          }) {}
};

TEST(Button, InvokesOnReleaseInsideAndLooksPressedWhileHeld) {
    ButtonScene scene;
    const BPoint face(14, 14);  // inside the bevel, away from the label
    const rgb_color up = scene.At(face.x, face.y);
    scene.driver.MouseDown(scene.window, BPoint(50, 25));
    EXPECT_FALSE(same_rgb(scene.At(face.x, face.y), up));
    // Slid off and released outside: nothing.
    scene.driver.MouseMove(scene.window, BPoint(150, 25), B_PRIMARY_MOUSE_BUTTON);
    // The button is still held here; leaving it is enough to restore the raised look.
    EXPECT_TRUE(same_rgb(scene.At(face.x, face.y), up));
    scene.driver.MouseUp(scene.window, BPoint(150, 25));
    EXPECT_TRUE(received(scene).empty());

    scene.driver.Click(scene.window, BPoint(50, 25));
    // Exactly one message: the press that was slid off left nothing behind to be sent later.
    EXPECT_EQ(received(scene), std::vector<uint32>{'gtiv'});
    EXPECT_TRUE(same_rgb(scene.At(face.x, face.y), up));

    // Disabled, it neither presses nor invokes.
    scene.Locked([&] { scene.button->SetEnabled(false); });
    scene.driver.Click(scene.window, BPoint(50, 25));
    // Still the one from the click before it was disabled.
    EXPECT_EQ(received(scene).size(), 1u);
}

TEST(CheckBox, EachClickTogglesAndInvokes) {
    ButtonScene scene;
    // A press slid off and released outside toggles nothing, as on a button.
    scene.driver.MouseDown(scene.window, BPoint(15, 57));
    // The box ends at y 65, so 90 is outside it.
    scene.driver.MouseMove(scene.window, BPoint(15, 90), B_PRIMARY_MOUSE_BUTTON);
    scene.driver.MouseUp(scene.window, BPoint(15, 90));
    scene.Locked([&] { EXPECT_EQ(scene.check->Value(), B_CONTROL_OFF); });
    EXPECT_TRUE(received(scene).empty());
    for (int32 expected : {B_CONTROL_ON, B_CONTROL_OFF}) {
        scene.driver.Click(scene.window, BPoint(15, 57));
        scene.Locked([&] { EXPECT_EQ(scene.check->Value(), expected); });
    }
    EXPECT_EQ(received(scene), (std::vector<uint32>{'fiwr', 'fiwr'}));
    // The keyboard: focused by Tab, toggled by the space bar.
    scene.driver.Key(scene.window, B_TAB);
    // The button was added before the check box, so it takes two Tabs to be sure of landing here.
    scene.driver.Key(scene.window, B_TAB);
    scene.Locked([&] { EXPECT_TRUE(scene.check->IsFocus()); });
    scene.driver.Key(scene.window, ' ');
    scene.Locked([&] { EXPECT_EQ(scene.check->Value(), B_CONTROL_ON); });
    // Two from the clicks and one from the space bar, which invokes as a click does.
    EXPECT_EQ(received(scene).size(), 3u);
}

}  // namespace
