// Fonts: the hinted metrics the editor's fixed layouts rest on, widths of
// any bytes, fixed spacing, and the list of installed families.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <Font.h>

namespace {

TEST(Font, StandardFontsHaveWholePixelMetrics) {
    struct Case {
        const BFont* font;
        const char* name;
        float size, ascent, descent, leading;
    } cases[] = {
        {be_fixed_font, "fixed", 12, 12, 3, 0},
        {be_plain_font, "plain", 11, 9, 3, 0},
        {be_bold_font, "bold", 11, 9, 3, 0},
    };
    for (const Case& c : cases) {
        font_height h;
        c.font->GetHeight(&h);
        EXPECT_EQ(h.ascent, c.ascent) << c.name;
        EXPECT_EQ(h.descent, c.descent) << c.name;
        EXPECT_EQ(h.leading, c.leading) << c.name;
        EXPECT_EQ(c.font->Size(), c.size) << c.name;
    }
}

TEST(Font, WidthsOfTextInTheFixedFont) {
    BFont fixed(be_fixed_font);
    BFont cells(be_fixed_font);
    cells.SetSpacing(B_FIXED_SPACING);
    struct Case {
        const char* text;
        int32 length;  // -1: up to the zero byte
        float natural, fixed;
    } cases[] = {
        {"W", -1, 7, 7},
        {"00 11 22", -1, 56, 56},
        {"", -1, 0, 0},
        {"\xc3\xa9", -1, 7, 7},            // one character, two bytes
        {"\xff", -1, 7, 7},                // not UTF-8: one replacement mark
        {"\xc3", -1, 7, 7},                // a lead byte cut short
        {"ab\0cd", 5, 14, 14},             // a zero byte ends the text
        {"abcdef", 3, 21, 21},             // only the given length
    };
    for (const Case& c : cases) {
        float natural = c.length < 0 ? fixed.StringWidth(c.text) : fixed.StringWidth(c.text, c.length);
        float inCells = c.length < 0 ? cells.StringWidth(c.text) : cells.StringWidth(c.text, c.length);
        EXPECT_EQ(natural, c.natural) << '"' << c.text << '"';
        EXPECT_EQ(inCells, c.fixed) << '"' << c.text << '"';
    }
}

TEST(Font, FixedSpacingGivesEveryCharacterTheCellOfAProportionalFamily) {
    BFont font(be_plain_font);
    float natural = font.StringWidth("iW");
    font.SetSpacing(B_FIXED_SPACING);
    float cell = font.StringWidth("W");
    EXPECT_EQ(font.StringWidth("iW"), 2 * cell);
    EXPECT_NE(natural, 2 * cell);
}

TEST(Font, SetFamilyWithoutStyleKeepsSizeAndSpacing) {
    BFont font(be_fixed_font);
    font.SetSize(15);
    font.SetSpacing(B_FIXED_SPACING);
    ASSERT_EQ(font.SetFamilyAndStyle("DejaVu Serif", nullptr), B_OK);
    font_family family;
    font.GetFamilyAndStyle(&family, nullptr);
    EXPECT_STREQ(family, "DejaVu Serif");
    EXPECT_EQ(font.Size(), 15);
    EXPECT_EQ(font.Spacing(), B_FIXED_SPACING);
    EXPECT_NE(font, BFont(be_fixed_font));
}

TEST(Font, InstalledFamiliesAreListedSortedAndStable) {
    int32 count = count_font_families();
    ASSERT_GT(count, 0);
    std::string previous;
    bool hasMono = false;
    for (int32 i = 0; i < count; ++i) {
        font_family name;
        ASSERT_EQ(get_font_family(i, &name), B_OK);
        EXPECT_LT(previous, std::string(name));
        previous = name;
        hasMono |= std::strcmp(name, "DejaVu Sans Mono") == 0;
    }
    EXPECT_TRUE(hasMono);
    EXPECT_EQ(count_font_families(), count);
    font_family name;
    EXPECT_NE(get_font_family(count, &name), B_OK);
    EXPECT_NE(get_font_family(-1, &name), B_OK);
}

}  // namespace
