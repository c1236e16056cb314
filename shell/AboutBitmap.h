// The About box's title picture, drawn at build time by tools/make_about_artwork
// and compiled in: 100 rows of 248 pixels, top row first, 3 bytes a pixel in
// blue, green, red order, nothing between rows.
#pragma once

constexpr int kAboutBitmapWidth = 248;
constexpr int kAboutBitmapHeight = 100;
constexpr int kAboutBitmapLength = kAboutBitmapWidth * kAboutBitmapHeight * 3;  // 74,400

extern const unsigned char AboutBitmapbits[kAboutBitmapLength];
