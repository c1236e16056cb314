// Short strings and fixed-spacing text are drawn from cached glyphs rather
// than by Pango's renderer; the pixels must be the ones Pango draws. Long
// strings in character spacing still go through Pango, so each text is drawn
// that way and through each cached route, and the rows are compared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Font.h>

#include "ViewFixture.h"

namespace {

constexpr float kRow = 20;  // rows are this far apart; each text fits in one

// The text with a space after each character, so that no two glyphs touch:
// row 0 in character spacing (Pango, being longer than the cache takes), row
// 1 in fixed spacing (a monospace family: one cell per character, from
// cached glyphs in one call), row 2 each character alone in character
// spacing at its cell (the cached glyphs of a short string). Then the text
// as it is, where neighbouring glyphs may share pixels: row 3 by Pango, row 4
// in fixed spacing.
class GlyphView : public BView {
public:
    GlyphView(BRect frame, const char* newText)
        : BView(frame, "glyphs", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), text(newText) {}

    void Draw(BRect) override {
        std::vector<std::string> characters;
        for (size_t i = 0; i < text.size();) {
            size_t n = 1;
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
                ++n;
            characters.push_back(text.substr(i, n));
            i += n;
        }
        std::string spaced;
        for (const std::string& c : characters)
            spaced += c + " ";

        BFont font(be_fixed_font);
        float cell = font.StringWidth("W");
        auto draw = [&](uint32 spacing, const std::string& s, int row) {
            font.SetSpacing(spacing);
            SetFont(&font);
            DrawString(s.c_str(), BPoint(2, 15 + row * kRow));
        };
        draw(B_CHAR_SPACING, spaced, 0);
        draw(B_FIXED_SPACING, spaced, 1);
        font.SetSpacing(B_CHAR_SPACING);
        SetFont(&font);
        for (size_t i = 0; i < characters.size(); i++)
            DrawString(characters[i].c_str(), BPoint(2 + 2 * cell * float(i), 15 + 2 * kRow));
        draw(B_CHAR_SPACING, text, 3);
        draw(B_FIXED_SPACING, text, 4);
    }

    std::string text;
};

// Pixels of rows a and b of the scene's window that differ.
int Differing(Scene& scene, int a, int b, int* inked = nullptr) {
    int differing = 0;
    uint32 background = scene.driver.Pixel(scene.window, BPoint(0, 0));
    for (float y = 0; y < kRow; y++) {
        for (float x = 0; x < 480; x++) {
            uint32 p = scene.driver.Pixel(scene.window, BPoint(x, y + a * kRow));
            if (inked) *inked += p != background;
            differing += p != scene.driver.Pixel(scene.window, BPoint(x, y + b * kRow));
        }
    }
    return differing;
}

TEST(ViewGlyphs, CachedGlyphsDrawWhatPangoDraws) {
    const char* texts[] = {
        "0123456789ABCDEF: 7F 00 E0", "0007FFF0: abcdefghijklmnopqrstuvwxyz", "!\"#$%&'()*+,-./;<=>?@[\\]^_`{|}~",
        "\xEF\xBF\xBD.\xC3\xA9\xE2\x82\xAC-\xEF\xBF\xBD",  // U+FFFD, e acute, euro sign
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Scene scene([&] {
            auto* w = new BWindow(BRect(0, 0, 479, 5 * kRow - 1), "glyphs", B_TITLED_WINDOW, 0);
            w->AddChild(new GlyphView(BRect(0, 0, 479, 5 * kRow - 1), text));
            return w;
        });
        ASSERT_NE(scene.window, nullptr);
        int inked = 0;
        EXPECT_EQ(Differing(scene, 0, 1, &inked), 0) << "fixed spacing, spaced out";
        EXPECT_GT(inked, 50);  // the text was drawn at all
        EXPECT_EQ(Differing(scene, 0, 2), 0) << "one character at a time";
        EXPECT_EQ(Differing(scene, 3, 4), 0) << "fixed spacing";
    }
}

// A proportional family: a short string (cached glyphs) draws as the same
// string begins a longer one (Pango).
TEST(ViewGlyphs, ShortStringsOfAProportionalFamily) {
    class PrefixView : public BView {
    public:
        PrefixView(BRect frame) : BView(frame, "prefix", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW) {}
        void Draw(BRect) override {
            SetFont(be_plain_font);
            DrawString("Offset", BPoint(2, 15));
            DrawString("Offset column", BPoint(2, 15 + kRow));
        }
    };
    Scene scene([] {
        auto* w = new BWindow(BRect(0, 0, 199, 49), "prefix", B_TITLED_WINDOW, 0);
        w->AddChild(new PrefixView(BRect(0, 0, 199, 49)));
        return w;
    });
    ASSERT_NE(scene.window, nullptr);
    float width = be_plain_font->StringWidth("Offset");
    int differing = 0;
    for (float y = 0; y < kRow; y++)
        for (float x = 0; x < 2 + width - 1; x++)
            differing += scene.driver.Pixel(scene.window, BPoint(x, y)) !=
                         scene.driver.Pixel(scene.window, BPoint(x, y + kRow));
    EXPECT_EQ(differing, 0);
}

}  // namespace
