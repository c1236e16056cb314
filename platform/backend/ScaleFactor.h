// How many device pixels a window's coordinate unit takes on this desktop.
// The layout is made for a 96-dpi display; on a denser one every window is
// drawn at a whole factor, so that text stays sharp and proportions stay.
#pragma once

#include <SupportDefs.h>

namespace platform {

// What the desktop tells of its density, most binding first. Null or zero
// where it says nothing.
struct ScaleHints {
    const char* forced = nullptr;      // TARNWICKET_SCALE: the user's own choice
    const char* gdkScale = nullptr;    // GDK_SCALE
    const char* qtScale = nullptr;     // QT_SCALE_FACTOR
    const char* xResources = nullptr;  // the display's resource database (Xft.dpi)
    float displayDpi = 0;              // what the display reports of itself
};

// Larger factors would only cost memory (a backing store grows with its
// square) for no desktop that exists.
constexpr int32 kMaxScaleFactor = 4;

// The first hint that names a usable factor, rounded to a whole one within
// 1 and kMaxScaleFactor; 1 when none does.
int32 choose_scale_factor(const ScaleHints& hints);

// Xft.dpi from the text of an X resource database; 0 when absent or not a
// number.
float xft_dpi(const char* resources);

}  // namespace platform
