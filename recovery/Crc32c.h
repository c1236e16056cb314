// CRC-32C (Castagnoli), the checksum of every journal record and of a file's
// sampled blocks. Table-driven, eight bytes a step: about 1.5 GB/s, on the
// journal's own thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Crc32c {

// Continues `crc` (0 to start) over `size` bytes.
uint32_t Extend(uint32_t crc, const void* bytes, size_t size);

}  // namespace Crc32c
