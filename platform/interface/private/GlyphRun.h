// The glyphs Pango laid out for a short text, kept so that drawing the text
// again is one cairo call rather than Pango's layout rendering, which costs
// several microseconds per call and dominates views that draw cell by cell.
// Only a text laid out as one line in one font with every glyph present
// qualifies; anything else stays with Pango.
#pragma once

#include <vector>

#include <SupportDefs.h>

typedef struct _cairo cairo_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _PangoLayout PangoLayout;

namespace platform {

struct GlyphRun {
    GlyphRun() = default;
    GlyphRun(const GlyphRun&) = delete;
    GlyphRun& operator=(const GlyphRun&) = delete;
    ~GlyphRun();

    // What Pango would draw for the layout, placed from the layout's top
    // left corner. False leaves the run unusable.
    bool Take(PangoLayout* layout);
    bool Usable() const { return font != nullptr; }

    // Draws with the layout's top left corner at (x, top), in the current
    // source and operator of cr, as pango_cairo_show_layout does from there.
    void Show(cairo_t* cr, double x, double top) const;

    struct Glyph {
        unsigned long index;
        double x, y;  // from the layout's top left corner
    };
    cairo_scaled_font_t* font = nullptr;  // referenced while the run lives
    std::vector<Glyph> glyphs;
};

// Draws runs side by side in one call, run i from (x + i * step, top). All
// must share one font (the caller checks). For fixed-spacing text in a
// monospace family, where each character takes one cell.
void show_glyph_runs(cairo_t* cr, const GlyphRun* const* runs, int32 count, double x, double step, double top);

}  // namespace platform
