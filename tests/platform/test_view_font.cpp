// Fonts: the hinted metrics the editor's fixed layouts rest on, widths of
// any bytes, fixed spacing, the list of installed families and which
// characters can be drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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
        {"W", -1, 7, 7},       {"00 11 22", -1, 56, 56},
        {"", -1, 0, 0},        {"\xc3\xa9", -1, 7, 7},  // one character, two bytes
        {"\xff", -1, 7, 7},                             // not UTF-8: one replacement mark
        {"\xc3", -1, 7, 7},                             // a lead byte cut short
        {"ab\0cd", 5, 14, 14},                          // a zero byte ends the text
        {"abcdef", 3, 21, 21},                          // only the given length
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

// Families that cannot draw text are marked: the dingbat and symbol families
// of the URW set the plain font comes from, never the standard fonts' own.
TEST(Font, FamiliesWithoutTextGlyphsAreMarked) {
    struct Row {
        const char* family;
        bool noText;
    } rows[] = {
        {"DejaVu Sans Mono", false}, {"DejaVu Sans", false},        {"Nimbus Sans", false},
        {"D050000L", true},          {"Standard Symbols PS", true},
    };
    for (const Row& row : rows) {
        bool found = false;
        for (int32 i = 0; i < count_font_families() && !found; ++i) {
            font_family name;
            uint32 flags = 0;
            ASSERT_EQ(get_font_family(i, &name, &flags), B_OK);
            if (std::strcmp(name, row.family) != 0) continue;
            found = true;
            EXPECT_EQ((flags & B_NO_TEXT_GLYPHS) != 0, row.noText) << row.family;
        }
        EXPECT_TRUE(found) << row.family << " is installed with the build's fonts";
    }
}

// Whether a character can be drawn at all: by the font or a fallback, never
// a code point no installed font has, nor a byte that starts no character.
TEST(Font, HasGlyphsAsksEveryInstalledFont) {
    struct Row {
        const char* text;
        std::vector<bool> has;
    } rows[] = {
        {"A", {true}},
        {"\xC3\xA9\xE2\x82\xAC", {true, true}},  // e acute, euro sign
        {"\xE2\x86\x92", {true}},                // an arrow
        {"\xCD\xB8", {false}},                   // U+0378, unassigned
        {"\xEF\xBF\xBF", {false}},               // U+FFFF, not a character
        {"\xC3(A", {false, true, true}},         // a lead byte without its continuation
        {"AB", {true, true, false}},             // past the end of the text
    };
    for (const Row& row : rows) {
        bool has[4] = {true, true, true, true};
        be_plain_font->GetHasGlyphs(row.text, int32(row.has.size()), has);
        for (size_t i = 0; i < row.has.size(); ++i)
            EXPECT_EQ(has[i], row.has[i]) << row.text << " #" << i;
    }
}

}  // namespace
