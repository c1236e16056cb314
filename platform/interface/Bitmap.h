// An off-screen image. B_RGB32 stores 4 bytes a pixel (blue, green, red, unused).
#pragma once

#include <vector>

#include <GraphicsDefs.h>
#include <Rect.h>

class BBitmap {
public:
    BBitmap(BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
    ~BBitmap();

    status_t InitCheck() const;
    BRect Bounds() const;
    void* Bits() const;
    int32 BitsLength() const;
    int32 BytesPerRow() const;
    color_space ColorSpace() const;
    // Copies pixels in from data starting at byte offset; data of the given
    // space. B_RGB32 with a source of 3 bytes a pixel (blue, green, red) is
    // accepted as the compact 24-bit form: each pixel takes the next 3 bytes.
    void SetBits(const void* data, int32 length, int32 offset, color_space space);

private:
    BRect bitmapBounds;
    color_space colorSpace;
    int32 bytesPerRow;
    std::vector<uint8> bits;
};
