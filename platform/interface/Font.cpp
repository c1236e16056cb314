#include <Font.h>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "FontEngine.h"

namespace {

// Sizes are pixels. DejaVu Sans Mono at 12 px gives a 7-pixel cell, ascent 12
// and descent 3: a 15-pixel line.
BFont make_font(const char* family, const char* style, float size) {
    BFont font;
    font.SetFamilyAndStyle(family, style);
    font.SetSize(size);
    return font;
}

// The labels' fixed frames (panel dividers, check boxes, the status line, the
// About credits 10 pixels apart) were laid out for a narrow Helvetica-metric
// face of about 11 pixels: Nimbus Sans at 11 px holds them all, where a wider
// face such as DejaVu Sans at 12 px overruns several.
constexpr const char* kPlainFamily = "Nimbus Sans";
constexpr float kPlainSize = 11;

const BFont plain_font = make_font(kPlainFamily, "Regular", kPlainSize);
const BFont bold_font = make_font(kPlainFamily, "Bold", kPlainSize);
const BFont fixed_font = make_font("DejaVu Sans Mono", "Book", 12);

void copy_name(char* out, const std::string& name) {
    size_t n = std::min(name.size(), sizeof(font_family) - 1);
    std::memcpy(out, name.data(), n);
    out[n] = 0;
}

bool style_has(const std::string& style, const char* word) {
    auto lower = [](std::string s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return lower(style).find(word) != std::string::npos;
}

// fontconfig's generic aliases are not families a user picks.
bool is_generic_alias(const char* name) {
    static const char* const aliases[] = {"Sans",    "Serif",   "Monospace", "System-ui",
                                          "Cursive", "Fantasy", "Emoji",     "Math"};
    for (const char* alias : aliases)
        if (g_ascii_strcasecmp(alias, name) == 0) return true;
    return false;
}

// The families of which some face cannot draw the printable ASCII range.
// Every face is asked, not just the one drawing would pick: symbol and
// dingbat fonts in OpenType form spread their pictures over the ASCII codes,
// and their Type 1 faces, which name what they hold, give them away.
std::map<std::string, bool> families_without_text() {
    std::map<std::string, bool> without;
    FcCharSet* ascii = FcCharSetCreate();
    for (FcChar32 c = 0x20; c <= 0x7E; ++c)
        FcCharSetAddChar(ascii, c);
    FcPattern* any = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr);
    if (FcFontSet* fonts = FcFontList(nullptr, any, objects)) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcCharSet* charset = nullptr;
            bool text = FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch &&
                        FcCharSetIsSubset(ascii, charset);
            FcChar8* family = nullptr;
            for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
                without[reinterpret_cast<const char*>(family)] |= !text;
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(any);
    FcCharSetDestroy(ascii);
    return without;
}

struct Family {
    std::string name;
    uint32 flags;
};

// Installed families, read once and sorted so that an index stays meaningful.
const std::vector<Family>& installed_families() {
    static std::once_flag once;
    static std::vector<Family> families;
    std::call_once(once, [] {
        std::vector<std::string> names;
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoFontFamily** listed = nullptr;
        int count = 0;
        pango_font_map_list_families(map, &listed, &count);
        for (int i = 0; i < count; ++i) {
            const char* name = pango_font_family_get_name(listed[i]);
            if (!is_generic_alias(name) && std::strlen(name) < sizeof(font_family)) names.emplace_back(name);
        }
        g_free(listed);
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        const std::map<std::string, bool> without = families_without_text();
        for (const std::string& name : names) {
            auto found = without.find(name);
            bool noText = found != without.end() && found->second;
            families.push_back(Family{name, noText ? uint32(B_NO_TEXT_GLYPHS) : 0u});
        }
    });
    return families;
}

}  // namespace

const BFont* be_plain_font = &plain_font;
const BFont* be_bold_font = &bold_font;
const BFont* be_fixed_font = &fixed_font;

// A new font is the plain font, as every view starts with it.
BFont::BFont() : family(kPlainFamily), style("Regular"), size(kPlainSize) { key = Description(); }
BFont::BFont(const BFont& font) = default;
BFont::BFont(const BFont* font) : BFont(font ? *font : BFont()) {}
BFont& BFont::operator=(const BFont& font) = default;

bool BFont::operator==(const BFont& font) const {
    return family == font.family && style == font.style && size == font.size && spacing == font.spacing;
}

status_t BFont::SetFamilyAndStyle(const font_family newFamily, const font_style newStyle) {
    if (newFamily == nullptr && newStyle == nullptr) return B_BAD_VALUE;
    if (newFamily != nullptr) family = newFamily;
    style = newStyle != nullptr ? newStyle : "Regular";
    key = Description();
    return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* outFamily, font_style* outStyle) const {
    if (outFamily) copy_name(*outFamily, family);
    if (outStyle) copy_name(*outStyle, style);
}

void BFont::SetSize(float newSize) {
    size = newSize > 0 ? newSize : 1;
    key = Description();
}
float BFont::Size() const { return size; }
void BFont::SetSpacing(uint8 newSpacing) { spacing = newSpacing; }
uint8 BFont::Spacing() const { return spacing; }

void BFont::GetHeight(font_height* height) const {
    platform::FontMetrics metrics = platform::font_metrics(*this);
    height->ascent = metrics.ascent;
    height->descent = metrics.descent;
    height->leading = metrics.leading;
}

void BFont::GetHasGlyphs(const char* chars, int32 numChars, bool* hasArray) const {
    if (chars == nullptr || hasArray == nullptr) return;
    platform::has_glyphs(*this, chars, numChars, hasArray);
}

float BFont::StringWidth(const char* string) const { return platform::text_width(*this, string, -1); }

float BFont::StringWidth(const char* string, int32 length) const { return platform::text_width(*this, string, length); }

const std::string& BFont::CacheKey() const { return key; }

std::string BFont::Description() const {
    // "Family, Style words Npx": the comma ends the family so that its own
    // words are never taken for style words.
    std::string description = family + ",";
    if (style_has(style, "bold"))
        description += " Bold";
    else if (style_has(style, "light"))
        description += " Light";
    if (style_has(style, "italic"))
        description += " Italic";
    else if (style_has(style, "oblique"))
        description += " Oblique";
    char sizeText[32];
    std::snprintf(sizeText, sizeof sizeText, " %gpx", double(size));
    description += sizeText;
    return description;
}

int32 count_font_families() { return int32(installed_families().size()); }

status_t get_font_family(int32 index, font_family* name, uint32* flags) {
    const auto& families = installed_families();
    if (index < 0 || index >= int32(families.size()) || name == nullptr) return B_BAD_VALUE;
    copy_name(*name, families[size_t(index)].name);
    if (flags) *flags = families[size_t(index)].flags;
    return B_OK;
}
