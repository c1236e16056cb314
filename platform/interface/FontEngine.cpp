#include "FontEngine.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <Font.h>
#include <Utf8.h>

#include "GlyphRun.h"

namespace platform {

namespace {

// The advance of a laid-out text, in whole pixels as every measure here is.
float layout_width(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return std::round(logical.width / float(PANGO_SCALE));
}

struct ResolvedFont {
    PangoFontDescription* description = nullptr;
    FontMetrics metrics;
    PangoLayout* scratch = nullptr;             // reused for strings not worth caching
    PangoFontset* fallbacks = nullptr;          // the font and its fallbacks; loaded on first need
    std::unordered_map<uint32, bool> coverage;  // by code point: some font of fallbacks has it
};

// A short string laid out once: its layout, its measures and, where it
// qualifies, the glyphs to draw it again without Pango's renderer.
struct CachedText {
    PangoLayout* layout = nullptr;  // owned
    GlyphRun run;
    float width = 0;     // logical width, whole pixels
    float baseline = 0;  // pixels from the layout's top

    CachedText() = default;
    CachedText(const CachedText&) = delete;
    CachedText& operator=(const CachedText&) = delete;
    ~CachedText() {
        if (layout) g_object_unref(layout);
    }
};

// A thread's Pango state. Layouts of short strings (single characters, the
// bulk of per-cell drawing) are cached; the cache is dropped when it fills.
struct ThreadFonts {
    PangoContext* context = nullptr;
    std::unordered_map<std::string, ResolvedFont> fonts;                   // by description
    std::unordered_map<std::string, std::unique_ptr<CachedText>> layouts;  // description + '\n' + text
    uint64 generation = 0;               // counts the times the layout cache was dropped
    std::string lookup;                  // reused for the keys of lookups
    std::vector<const GlyphRun*> cells;  // reused by ShowCells

    static constexpr size_t kMaxCachedLayouts = 2048;
    static constexpr int32 kMaxCachedLength = 8;

    ThreadFonts() {
        PangoFontMap* map = pango_cairo_font_map_get_default();  // one per thread
        context = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 96);
    }

    ~ThreadFonts() {
        layouts.clear();
        for (auto& [key, font] : fonts) {
            if (font.scratch) g_object_unref(font.scratch);
            if (font.fallbacks) g_object_unref(font.fallbacks);
            pango_font_description_free(font.description);
        }
        g_object_unref(context);
    }

    ResolvedFont& Resolve(const BFont& font) {
        const std::string& key = font.CacheKey();
        auto found = fonts.find(key);
        if (found != fonts.end()) return found->second;

        ResolvedFont resolved;
        resolved.description = pango_font_description_from_string(key.c_str());
        // The description string carries family and style; the size is set in
        // absolute pixels here so that no resolution enters.
        pango_font_description_set_absolute_size(resolved.description, font.Size() * PANGO_SCALE);

        PangoFont* loaded = pango_context_load_font(context, resolved.description);
        if (loaded) {
            PangoFontMetrics* m = pango_font_get_metrics(loaded, nullptr);
            resolved.metrics.ascent = std::round(pango_font_metrics_get_ascent(m) / float(PANGO_SCALE));
            resolved.metrics.descent = std::round(pango_font_metrics_get_descent(m) / float(PANGO_SCALE));
            pango_font_metrics_unref(m);
            g_object_unref(loaded);
        }
        resolved.scratch = pango_layout_new(context);
        pango_layout_set_font_description(resolved.scratch, resolved.description);
        pango_layout_set_text(resolved.scratch, "W", 1);
        PangoRectangle logical;
        pango_layout_get_extents(resolved.scratch, nullptr, &logical);
        resolved.metrics.cellWidth = std::round(logical.width / float(PANGO_SCALE));
        float lineHeight = std::round(logical.height / float(PANGO_SCALE));
        resolved.metrics.leading = std::max(0.0f, lineHeight - resolved.metrics.ascent - resolved.metrics.descent);
        resolved.metrics.monospace = IsMonospaceFamily(font);
        return fonts.emplace(key, resolved).first->second;
    }

    // Pango draws a character with the first font of the fallback set that
    // has it, and a hex box when none has: asking that font answers whether
    // anything installed can draw the character.
    bool Covers(ResolvedFont& font, uint32 code) {
        auto found = font.coverage.find(code);
        if (found != font.coverage.end()) return found->second;
        if (font.fallbacks == nullptr)
            font.fallbacks = pango_context_load_fontset(context, font.description, pango_language_get_default());
        bool has = false;
        if (font.fallbacks != nullptr) {
            if (PangoFont* drawing = pango_fontset_get_font(font.fallbacks, code)) {
                has = pango_font_has_char(drawing, gunichar(code));
                g_object_unref(drawing);
            }
        }
        font.coverage.emplace(code, has);
        return has;
    }

    bool IsMonospaceFamily(const BFont& font) {
        font_family family;
        font.GetFamilyAndStyle(&family, nullptr);
        PangoFontFamily** families = nullptr;
        int count = 0;
        pango_font_map_list_families(pango_context_get_font_map(context), &families, &count);
        bool monospace = false;
        for (int i = 0; i < count; ++i) {
            if (g_ascii_strcasecmp(pango_font_family_get_name(families[i]), family) == 0) {
                monospace = pango_font_family_is_monospace(families[i]);
                break;
            }
        }
        g_free(families);
        return monospace;
    }

    // A layout holding the text (already valid UTF-8) in the font.
    PangoLayout* Layout(ResolvedFont& font, const std::string& fontKey, const char* text, int32 length) {
        if (length > kMaxCachedLength) {
            pango_layout_set_text(font.scratch, text, length);
            return font.scratch;
        }
        return Cached(font, fontKey, text, length)->layout;
    }

    // The cached layout of a short text (at most kMaxCachedLength bytes).
    CachedText* Cached(ResolvedFont& font, const std::string& fontKey, const char* text, int32 length) {
        lookup.assign(fontKey).push_back('\n');
        lookup.append(text, length);
        auto found = layouts.find(lookup);
        if (found != layouts.end()) return found->second.get();
        if (layouts.size() >= kMaxCachedLayouts) {
            layouts.clear();
            ++generation;
        }
        auto cached = std::make_unique<CachedText>();
        cached->layout = pango_layout_new(context);
        pango_layout_set_font_description(cached->layout, font.description);
        pango_layout_set_text(cached->layout, text, length);
        cached->width = layout_width(cached->layout);
        cached->baseline = pango_layout_get_baseline(cached->layout) / float(PANGO_SCALE);
        cached->run.Take(cached->layout);
        return layouts.emplace(lookup, std::move(cached)).first->second.get();
    }

    // Draws ASCII text of a monospace family one character a cell, from the
    // cached glyphs of each character, in one call. False (nothing drawn)
    // when a character's glyphs do not qualify or the cache was dropped
    // meanwhile; Pango then draws the text.
    bool ShowCells(cairo_t* cr, ResolvedFont& font, const std::string& fontKey, const char* text, int32 length, float x,
                   float cell, float y, float ascent) {
        uint64 start = generation;
        cells.clear();
        float baseline = 0;
        for (int32 i = 0; i < length; ++i) {
            CachedText* cached = Cached(font, fontKey, text + i, 1);
            if (!cached->run.Usable() ||
                (i > 0 && (cached->run.font != cells[0]->font || cached->baseline != baseline)))
                return false;
            baseline = cached->baseline;
            cells.push_back(&cached->run);
        }
        if (generation != start) return false;
        show_glyph_runs(cr, cells.data(), int32(cells.size()), x, cell, y - (baseline > 0 ? baseline : ascent));
        return true;
    }
};

ThreadFonts& thread_fonts() {
    thread_local ThreadFonts fonts;
    return fonts;
}

// The length of the well-formed character at p, or 0 for a byte that starts none.
int32 utf8_sequence_length(const char* p, int32 remaining) {
    const Utf8Char c = utf8_decode(p, size_t(remaining));
    return c.valid ? c.length : 0;
}

int32 bounded_length(const char* text, int32 length) {
    if (text == nullptr) return 0;
    if (length < 0) return int32(std::strlen(text));
    const void* zero = std::memchr(text, 0, size_t(length));
    return zero ? int32(static_cast<const char*>(zero) - text) : length;
}

}  // namespace

const char* sanitize_utf8(const char* text, int32 length, std::string* scratch, int32* validLength) {
    length = bounded_length(text, length);
    int32 i = 0;
    while (i < length) {
        int32 n = utf8_sequence_length(text + i, length - i);
        if (n == 0) break;
        i += n;
    }
    if (i == length) {
        *validLength = length;
        return text;
    }
    scratch->assign(text, i);
    while (i < length) {
        int32 n = utf8_sequence_length(text + i, length - i);
        if (n == 0) {
            scratch->append("\xEF\xBF\xBD");
            ++i;
        } else {
            scratch->append(text + i, n);
            i += n;
        }
    }
    *validLength = int32(scratch->size());
    return scratch->data();
}

void has_glyphs(const BFont& font, const char* text, int32 count, bool* has) {
    ThreadFonts& fonts = thread_fonts();
    ResolvedFont& resolved = fonts.Resolve(font);
    size_t remaining = size_t(bounded_length(text, -1));
    for (int32 i = 0; i < count; ++i) {
        if (remaining == 0) {
            has[i] = false;
            continue;
        }
        const Utf8Char c = utf8_decode(text, remaining);
        has[i] = c.valid && fonts.Covers(resolved, c.code);
        text += c.length;
        remaining -= size_t(c.length);
    }
}

int32 count_utf8_chars(const char* text, int32 length) {
    int32 count = 0;
    for (int32 i = 0; i < length; ++i)
        if (!utf8_is_continuation(text[i])) ++count;
    return count;
}

void init_fonts() {
    // Resolving the standard fonts loads fontconfig's configuration and
    // Pango's font map on this thread.
    ThreadFonts& fonts = thread_fonts();
    fonts.Resolve(*be_plain_font);
    fonts.Resolve(*be_bold_font);
    fonts.Resolve(*be_fixed_font);
    count_font_families();
}

FontMetrics font_metrics(const BFont& font) { return thread_fonts().Resolve(font).metrics; }

float text_width(const BFont& font, const char* text, int32 length) {
    std::string scratch;
    int32 valid = 0;
    const char* utf8 = sanitize_utf8(text, length, &scratch, &valid);
    if (valid == 0) return 0;
    ThreadFonts& fonts = thread_fonts();
    ResolvedFont& resolved = fonts.Resolve(font);
    if (font.Spacing() == B_FIXED_SPACING) return resolved.metrics.cellWidth * count_utf8_chars(utf8, valid);
    return layout_width(fonts.Layout(resolved, font.CacheKey(), utf8, valid));
}

float draw_text(cairo_t* cr, const BFont& font, const char* text, int32 length, float x, float y) {
    std::string scratch;
    int32 valid = 0;
    const char* utf8 = sanitize_utf8(text, length, &scratch, &valid);
    if (valid == 0) return 0;
    ThreadFonts& fonts = thread_fonts();
    ResolvedFont& resolved = fonts.Resolve(font);
    const std::string& key = font.CacheKey();
    float ascent = resolved.metrics.ascent;

    auto show = [&](const char* s, int32 n, float at) {
        if (n <= ThreadFonts::kMaxCachedLength) {
            CachedText* cached = fonts.Cached(resolved, key, s, n);
            float top = y - (cached->baseline > 0 ? cached->baseline : ascent);
            if (cached->run.Usable()) {
                cached->run.Show(cr, at, top);
            } else {
                cairo_move_to(cr, at, top);
                pango_cairo_show_layout(cr, cached->layout);
            }
            return cached->width;
        }
        PangoLayout* layout = fonts.Layout(resolved, key, s, n);
        float baseline = pango_layout_get_baseline(layout) / float(PANGO_SCALE);
        cairo_move_to(cr, at, y - (baseline > 0 ? baseline : ascent));
        pango_cairo_show_layout(cr, layout);
        return layout_width(layout);
    };

    if (font.Spacing() != B_FIXED_SPACING) return show(utf8, valid, x);

    // Fixed spacing: every character takes one cell. A monospace family drawing
    // plain ASCII already does that in one run; anything else (fallback glyphs,
    // a proportional family) is placed character by character.
    float cell = resolved.metrics.cellWidth;
    bool ascii = true;
    for (int32 i = 0; i < valid && ascii; ++i)
        ascii = static_cast<unsigned char>(utf8[i]) < 0x80;
    if (ascii && resolved.metrics.monospace) {
        if (!fonts.ShowCells(cr, resolved, key, utf8, valid, x, cell, y, ascent)) show(utf8, valid, x);
        return cell * valid;
    }
    float at = x;
    int32 i = 0;
    while (i < valid) {
        const int32 n = utf8_decode(utf8 + i, size_t(valid - i)).length;
        show(utf8 + i, n, at);
        at += cell;
        i += n;
    }
    return at - x;
}

}  // namespace platform

// fontconfig and Pango keep their configuration and caches for the life of
// the process; leak checkers in sanitizer builds are told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\n";
}
