// Colours, drawing modes and patterns.
#pragma once

#include "SupportDefs.h"

struct rgb_color {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;

    bool operator==(const rgb_color& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const rgb_color& o) const { return !(*this == o); }
};

// Colour with the ordering of fields of aggregate initialisation: {r, g, b, a}.
inline rgb_color make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255) { return rgb_color{r, g, b, a}; }

enum drawing_mode {
    B_OP_COPY,
    B_OP_OVER,
    B_OP_ERASE,
    B_OP_INVERT,
    B_OP_ADD,
    B_OP_SUBTRACT,
    B_OP_BLEND,
    B_OP_MIN,
    B_OP_MAX,
    B_OP_SELECT,
    B_OP_ALPHA,
};

struct pattern {
    uint8 data[8];
};

extern const pattern B_SOLID_HIGH;
extern const pattern B_MIXED_COLORS;
extern const pattern B_SOLID_LOW;

enum color_space {
    B_NO_COLOR_SPACE = 0,
    B_RGB32 = 0x0008,  // B, G, R, unused; 4 bytes a pixel
    B_RGBA32 = 0x2008,
    B_RGB24 = 0x0003,  // B, G, R; 3 bytes a pixel
};
