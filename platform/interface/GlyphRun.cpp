#include "GlyphRun.h"

#include <pango/pangocairo.h>

namespace platform {

GlyphRun::~GlyphRun() {
    if (font) cairo_scaled_font_destroy(font);
}

bool GlyphRun::Take(PangoLayout* layout) {
    if (pango_layout_get_line_count(layout) != 1) return false;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    PangoRectangle logical;
    pango_layout_iter_get_run_extents(iter, nullptr, &logical);
    int baseline = pango_layout_iter_get_baseline(iter);
    // One run only: a second one (another font, or the line's end) ends it.
    bool single = run != nullptr && (!pango_layout_iter_next_run(iter) || !pango_layout_iter_get_run_readonly(iter));
    pango_layout_iter_free(iter);
    if (!single || !PANGO_IS_CAIRO_FONT(run->item->analysis.font)) return false;

    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
    if (scaled == nullptr || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) return false;
    const PangoGlyphString* string = run->glyphs;
    std::vector<Glyph> taken;
    taken.reserve(size_t(string->num_glyphs));
    int position = logical.x;
    for (int i = 0; i < string->num_glyphs; ++i) {
        const PangoGlyphInfo& info = string->glyphs[i];
        // Pango draws a box with the code for a missing glyph: left to it.
        if (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) return false;
        if (info.glyph != PANGO_GLYPH_EMPTY)
            taken.push_back({info.glyph, double(position + info.geometry.x_offset) / PANGO_SCALE,
                             double(baseline + info.geometry.y_offset) / PANGO_SCALE});
        position += info.geometry.width;
    }
    glyphs = std::move(taken);
    font = cairo_scaled_font_reference(scaled);
    return true;
}

namespace {

// Reused by every draw on the thread: no allocation per call.
std::vector<cairo_glyph_t>& glyph_buffer() {
    thread_local std::vector<cairo_glyph_t> buffer;
    return buffer;
}

}  // namespace

void GlyphRun::Show(cairo_t* cr, double x, double top) const {
    const GlyphRun* self = this;
    show_glyph_runs(cr, &self, 1, x, 0, top);
}

void show_glyph_runs(cairo_t* cr, const GlyphRun* const* runs, int32 count, double x, double step, double top) {
    if (count <= 0) return;
    std::vector<cairo_glyph_t>& buffer = glyph_buffer();
    buffer.clear();
    for (int32 i = 0; i < count; ++i) {
        double left = x + i * step;
        for (const GlyphRun::Glyph& g : runs[i]->glyphs)
            buffer.push_back({g.index, left + g.x, top + g.y});
    }
    if (buffer.empty()) return;
    // The run's font is laid out at one unit a pixel. On a scaled target
    // cairo takes its face, size and options and draws with the font of the
    // target's scale (its own cache, keyed by that scale): glyphs hinted and
    // rasterised at their device size, at the places of the laid out text.
    cairo_set_scaled_font(cr, runs[0]->font);
    cairo_show_glyphs(cr, buffer.data(), int(buffer.size()));
}

}  // namespace platform
