/*
 * Picks a whole scale factor from the desktop's hints. Explicit factors are parsed first, then the
 * resource text's dpi, then the display's own dpi. Each helper returns 0 for an unusable hint,
 * which sends the choice on to the next.
 */
#include "ScaleFactor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

namespace {

// A factor written as a number ("2", "1.5"); 0 when it is not one. Rounding
// takes 1.5 to 2: a little large is more legible than a little small.
int32 parse_factor(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // Trailing blanks are accepted but other text is not: "2 " gives 2, "2x" gives 0. A positive
    // value below one half, such as 0.4, rounds to 0 and is raised to 1.
    if (end == text || (end && *end != '\0') || !std::isfinite(value) || value <= 0) return 0;
    return int32(std::clamp(std::lround(value), 1L, long(kMaxScaleFactor)));
}

int32 factor_of_dpi(double dpi) {
    if (!std::isfinite(dpi) || dpi <= 0) return 0;
    // 144 dpi is 1.5 and gives 2; 120 dpi is 1.25 and gives 1.
    return int32(std::clamp(std::lround(dpi / 96), 1L, long(kMaxScaleFactor)));
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

float xft_dpi(const char* resources) {
    if (resources == nullptr) return 0;
    std::string_view rest(resources);
    float dpi = 0;
    while (!rest.empty()) {
        size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // "Xft.dpi", or a loosely bound "*Xft.dpi" / "*.Xft.dpi".
        std::string_view key = trim(line.substr(0, colon));
        while (!key.empty() && (key.front() == '*' || key.front() == '.'))
            key.remove_prefix(1);
        if (key != "Xft.dpi") continue;
        // strtod needs a terminated string, which a view into the middle of the resources is not.
        std::string value(trim(line.substr(colon + 1)));
        char* end = nullptr;
        double parsed = std::strtod(value.c_str(), &end);
        // The last binding in the database is the one in force.
        if (end != value.c_str() && *end == '\0' && std::isfinite(parsed) && parsed > 0) dpi = float(parsed);
    }
    return dpi;
}

int32 choose_scale_factor(const ScaleHints& hints) {
    for (const char* text : {hints.forced, hints.gdkScale, hints.qtScale}) {
        // A valid "1" is an answer too: it ends the search, even if Xft.dpi is 192.
        if (int32 factor = parse_factor(text)) return factor;
    }
    if (int32 factor = factor_of_dpi(xft_dpi(hints.xResources))) return factor;
    if (int32 factor = factor_of_dpi(hints.displayDpi)) return factor;
    return 1;
}

}  // namespace platform
