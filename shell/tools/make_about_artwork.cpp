// Draws the About box's title picture and writes it as a C++ source file that
// defines AboutBitmapbits (see AboutBitmap.h). With --icon it draws the
// program's desktop icon in the same colours instead, as a square PNG. Run by
// the build; the output depends only on this program and the installed DejaVu
// fonts.
//
// Usage: make_about_artwork OUTPUT.cpp
//        make_about_artwork --icon SIZE OUTPUT.png
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 248;
constexpr int kHeight = 100;

void DrawText(cairo_t* cr, const char* text, const char* font, double x, double y, double r, double g, double b,
              double a) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, -1);
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(desc);
    g_object_unref(layout);
}

// The width of a text in pixels, to centre the title.
int TextWidth(cairo_t* cr, const char* text, const char* font) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    pango_font_description_free(desc);
    g_object_unref(layout);
    return width;
}

void Draw(cairo_t* cr) {
    // Night-blue background fading to teal, like a terminal at dusk.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, kHeight);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.04, 0.07, 0.20);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.02, 0.30, 0.36);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);

    // Faint columns of hexadecimal digits behind the title.
    static const char digits[] = "0123456789ABCDEF";
    unsigned seed = 0x7a11;
    for (int row = 0; row < 8; row++) {
        char line[64];
        int n = 0;
        for (int group = 0; group < 8; group++) {
            for (int k = 0; k < 4; k++) {
                seed = seed * 1103515245u + 12345u;
                line[n++] = digits[(seed >> 16) & 15];
            }
            line[n++] = ' ';
        }
        line[n] = 0;
        DrawText(cr, line, "DejaVu Sans Mono 9px", -6 + (row % 2) * 4, 2 + row * 12, 0.55, 0.85, 0.85, 0.13);
    }

    // A band of light across the middle.
    cairo_pattern_t* band = cairo_pattern_create_linear(0, 30, 0, 74);
    cairo_pattern_add_color_stop_rgba(band, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(band, 0.5, 0.86, 0.86, 0.0, 0.18);
    cairo_pattern_add_color_stop_rgba(band, 1, 1, 1, 1, 0);
    cairo_set_source(cr, band);
    cairo_rectangle(cr, 0, 30, kWidth, 44);
    cairo_fill(cr);
    cairo_pattern_destroy(band);

    const char* title = "Tarnwicket";
    const char* titleFont = "DejaVu Sans Bold 34px";
    int x = (kWidth - TextWidth(cr, title, titleFont)) / 2;
    DrawText(cr, title, titleFont, x + 2, 28, 0, 0, 0, 0.5);  // shadow
    DrawText(cr, title, titleFont, x, 26, 0.86, 0.86, 0.0, 1);

    const char* subtitle = "a hex editor";
    const char* subtitleFont = "DejaVu Sans Mono 11px";
    DrawText(cr, subtitle, subtitleFont, (kWidth - TextWidth(cr, subtitle, subtitleFont)) / 2, 74, 0.80, 0.92, 0.92, 1);
}

// The icon: a rounded tile in the artwork's night-blue to teal, faint hex
// digits behind a yellow initial. Drawn in a 128-unit square scaled to `size`,
// so every size shows the same picture; corners are transparent.
void DrawIcon(cairo_t* cr, int size) {
    cairo_scale(cr, size / 128.0, size / 128.0);

    const double inset = 4, radius = 24, side = 128 - 2 * inset;
    cairo_new_sub_path(cr);
    cairo_arc(cr, inset + side - radius, inset + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, inset + side - radius, inset + side - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, inset + radius, inset + side - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, inset + radius, inset + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, inset, 0, inset + side);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.04, 0.07, 0.20);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.02, 0.30, 0.36);
    cairo_set_source(cr, sky);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sky);
    cairo_set_source_rgba(cr, 0.55, 0.85, 0.85, 0.35);
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    cairo_clip(cr);

    static const char digits[] = "0123456789ABCDEF";
    unsigned seed = 0x7a11;
    for (int row = 0; row < 7; row++) {
        char line[16];
        for (int k = 0; k < 8; k++) {
            seed = seed * 1103515245u + 12345u;
            line[k] = digits[(seed >> 16) & 15];
        }
        line[8] = 0;
        DrawText(cr, line, "DejaVu Sans Mono Bold 22px", 6, 6 + row * 17, 0.55, 0.85, 0.85, 0.16);
    }

    // The initial is centred by its ink, not by the line box around it.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans Bold 92px");
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, "T", -1);
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    double x = (128 - ink.width) / 2.0 - ink.x, y = (128 - ink.height) / 2.0 - ink.y;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);  // shadow
    cairo_move_to(cr, x + 3, y + 3);
    pango_cairo_show_layout(cr, layout);
    cairo_set_source_rgb(cr, 0.86, 0.86, 0.0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(desc);
    g_object_unref(layout);
}

int WriteIcon(int size, const char* path) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    DrawIcon(cr, size);
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(surface, path);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "%s: %s\n", path, cairo_status_to_string(status));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--icon") == 0) {
        int size = std::atoi(argv[2]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "%s: icon size must be 16 to 1024\n", argv[0]);
            return 2;
        }
        return WriteIcon(size, argv[3]);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n       %s --icon SIZE OUTPUT.png\n", argv[0], argv[0]);
        return 2;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr, options);  // layouts take their hinting from the context
    Draw(cr);
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Generated by make_about_artwork at build time; do not edit.\n");
    std::fprintf(out, "#include \"AboutBitmap.h\"\n\n");
    std::fprintf(out, "const unsigned char AboutBitmapbits[kAboutBitmapLength] = {\n");
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    int count = 0;
    for (int y = 0; y < kHeight; y++) {
        // CAIRO_FORMAT_RGB24 is a native-endian 32-bit word per pixel: 0x00RRGGBB.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < kWidth; x++) {
            uint32_t p = row[x];
            std::fprintf(out, "%u,%u,%u,", p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF);
            if (++count % 12 == 0) std::fputc('\n', out);
        }
    }
    std::fprintf(out, "};\n");
    bool ok = std::fclose(out) == 0;
    cairo_surface_destroy(surface);
    if (!ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
