// A font: family, style, size and spacing. Measured and drawn with Pango.
// Any bytes may be measured: invalid UTF-8 counts as a replacement mark.
#pragma once

#include <string>

#include <SupportDefs.h>

enum {
    B_CHAR_SPACING = 0,  // natural advances
    B_STRING_SPACING = 1,
    B_BITMAP_SPACING = 2,
    B_FIXED_SPACING = 3,  // every glyph advances the width of the family's cell
};

enum {
    B_FONT_FAMILY_AND_STYLE = 0x1,
    B_FONT_SIZE = 0x2,
    B_FONT_SPACING = 0x10,
    B_FONT_ALL = 0x1ff,
};

typedef char font_family[64];
typedef char font_style[64];

struct font_height {
    float ascent;
    float descent;
    float leading;
};

class BFont {
public:
    BFont();
    BFont(const BFont& font);
    BFont(const BFont* font);
    BFont& operator=(const BFont& font);
    bool operator==(const BFont& font) const;
    bool operator!=(const BFont& font) const { return !(*this == font); }

    // style may be null: keep size and spacing, take the family's regular face.
    status_t SetFamilyAndStyle(const font_family family, const font_style style);
    void GetFamilyAndStyle(font_family* family, font_style* style) const;
    void SetSize(float size);
    float Size() const;
    void SetSpacing(uint8 spacing);
    uint8 Spacing() const;

    void GetHeight(font_height* height) const;
    // For each of the first numChars UTF-8 characters of chars: whether it can
    // be drawn in this font, by its own glyphs or an installed fallback's
    // (false where drawing would show a missing-glyph box). A byte that starts
    // no valid sequence is one character that cannot.
    void GetHasGlyphs(const char* chars, int32 numChars, bool* hasArray) const;
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;

    // Implementation helpers for drawing code: a Pango font description string.
    std::string Description() const;
    // The same, kept with the font (drawing looks fonts up by it on every call).
    const std::string& CacheKey() const;

private:
    std::string family;
    std::string style;
    float size = 12;
    uint8 spacing = B_CHAR_SPACING;
    std::string key;  // Description(), kept up to date by every change
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

// Flags of get_font_family. This platform's own: the family cannot draw the
// printable ASCII range (a symbol, dingbat or emoji family).
enum { B_NO_TEXT_GLYPHS = 0x100 };

// Installed families in a stable (sorted) order.
int32 count_font_families();
status_t get_font_family(int32 index, font_family* name, uint32* flags = nullptr);
