#include <Bitmap.h>

#include <algorithm>
#include <cstring>

namespace {

int32 bytes_per_pixel(color_space space) {
    switch (space) {
    case B_RGB32:
    case B_RGBA32:
        return 4;
    default:
        return 0;  // not supported: drawing code reads 4-byte pixels only
    }
}

}  // namespace

BBitmap::BBitmap(BRect bounds, color_space space, bool /*acceptsViews*/, bool /*needsContiguous*/)
    : bitmapBounds(bounds), colorSpace(space), bytesPerRow(0) {
    const int32 perPixel = bytes_per_pixel(space);
    if (perPixel == 0 || !bounds.IsValid()) return;
    const int32 width = bounds.IntegerWidth() + 1;
    const int32 height = bounds.IntegerHeight() + 1;
    bytesPerRow = width * perPixel;
    bits.assign(size_t(bytesPerRow) * size_t(height), 0);
    // Opaque black until SetBits: the unused byte of B_RGB32 is kept at 255
    // so that code reading it as alpha sees an opaque picture.
    for (size_t i = 3; i < bits.size(); i += 4)
        bits[i] = 255;
}

BBitmap::~BBitmap() = default;

status_t BBitmap::InitCheck() const { return bits.empty() ? B_BAD_VALUE : B_OK; }

BRect BBitmap::Bounds() const { return bitmapBounds; }

void* BBitmap::Bits() const { return bits.empty() ? nullptr : const_cast<uint8*>(bits.data()); }

int32 BBitmap::BitsLength() const { return int32(bits.size()); }

int32 BBitmap::BytesPerRow() const { return bytesPerRow; }

color_space BBitmap::ColorSpace() const { return colorSpace; }

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space sourceSpace) {
    if (data == nullptr || length <= 0 || offset < 0 || bits.empty()) return;
    if (size_t(offset) >= bits.size()) return;
    const auto* src = static_cast<const uint8*>(data);
    const int32 pixels = int32(bits.size() / 4);

    // 3 bytes a pixel: an explicit B_RGB24 source, or a B_RGB32 source whose
    // length is exactly 3 bytes for every pixel (the compact form the picture
    // data of the program is stored in).
    const bool compact = sourceSpace == B_RGB24 || (sourceSpace == B_RGB32 && length == pixels * 3);
    if (compact) {
        int32 pixel = offset / 4;
        for (int32 i = 0; i + 2 < length && pixel < pixels; i += 3, ++pixel) {
            uint8* dst = &bits[size_t(pixel) * 4];
            dst[0] = src[i];      // blue
            dst[1] = src[i + 1];  // green
            dst[2] = src[i + 2];  // red
            dst[3] = 255;
        }
        return;
    }
    if (bytes_per_pixel(sourceSpace) != 4) return;
    const size_t count = std::min(size_t(length), bits.size() - size_t(offset));
    std::memcpy(&bits[size_t(offset)], src, count);
    if (sourceSpace == B_RGB32) {
        // The fourth byte of B_RGB32 is unused: keep the picture opaque.
        for (size_t i = size_t(offset); i < size_t(offset) + count; ++i)
            if (i % 4 == 3) bits[i] = 255;
    }
}
