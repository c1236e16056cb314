// Font and line measurements that one document window shares with all its
// panes. The window owns the record and both fonts; panes keep a pointer and
// read the fields at each use, so a font change reaches every column at once.
// Line n of every column spans y = n * lineHeight to (n + 1) * lineHeight - 1,
// its text on the baseline n * lineHeight + ascent.
#pragma once

#include <Font.h>
#include <SupportDefs.h>

// Every column shows this many bytes a line.
constexpr int32 kBytesPerLine = 16;

struct Metrics {
    BFont* hexFont;    // hex, offset and header columns: fixed spacing; owned by the window
    BFont* textFont;   // text column: character spacing, family chosen by the user; owned by the window
    int32 ascent;      // pixels: the larger ascent of the two fonts, truncated
    int32 descent;     // pixels: the larger descent, truncated
    int32 lineHeight;  // pixels: the larger truncated ascent + descent + leading
};
