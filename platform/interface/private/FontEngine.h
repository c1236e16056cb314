// Text measuring and drawing with Pango on cairo, shared by BFont and BView.
// Pango objects are not shared between threads: each thread keeps its own
// context, resolved fonts and a small cache of layouts for short strings.
#pragma once

#include <string>

#include <SupportDefs.h>

class BFont;
typedef struct _cairo cairo_t;

namespace platform {

// Hinted whole-pixel metrics of a resolved font.
struct FontMetrics {
    float ascent = 0;
    float descent = 0;
    float leading = 0;
    float cellWidth = 0;  // advance of "W": the cell of B_FIXED_SPACING
    bool monospace = false;
};

// Does the first Pango/fontconfig use on the calling thread (the main thread,
// before windows start), so that later threads find the libraries set up.
void init_fonts();

FontMetrics font_metrics(const BFont& font);

// Width of the first length bytes (stopping at a zero byte); invalid UTF-8
// counts as U+FFFD.
float text_width(const BFont& font, const char* text, int32 length);

// Draws with the pen's baseline at (x, y) using the current source and
// operator of cr; returns the advance.
float draw_text(cairo_t* cr, const BFont& font, const char* text, int32 length, float x, float y);

// For each of the first count characters of UTF-8 text: whether the font,
// or a font Pango falls back to for it, has a glyph. A byte that starts no
// valid sequence counts as one character without a glyph. Answers are cached
// per font and character on the calling thread.
void has_glyphs(const BFont& font, const char* text, int32 count, bool* has);

// Replaces what is not valid UTF-8 by U+FFFD; stops at a zero byte. Returns
// text itself (with its valid length) when nothing needs replacing.
const char* sanitize_utf8(const char* text, int32 length, std::string* scratch, int32* validLength);

// Number of characters of valid UTF-8.
int32 count_utf8_chars(const char* text, int32 length);

}  // namespace platform
