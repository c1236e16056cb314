// Type codes of message fields.
#pragma once

#include <cstdint>

// Packs four characters into each 32-bit code. Use the names, since the letters can differ from
// them: B_INT32_TYPE is 'LONG' and B_INT8_TYPE is 'BYTE'.
enum : uint32_t {
    B_ANY_TYPE = 'ANYT',
    B_BOOL_TYPE = 'BOOL',
    B_CHAR_TYPE = 'CHAR',
    B_DOUBLE_TYPE = 'DBLE',
    B_FLOAT_TYPE = 'FLOT',
    B_INT8_TYPE = 'BYTE',
    B_INT16_TYPE = 'SHRT',
    B_INT32_TYPE = 'LONG',
    B_INT64_TYPE = 'LLNG',
    B_MESSAGE_TYPE = 'MSGG',
    B_MIME_TYPE = 'MIME',
    B_POINT_TYPE = 'BPNT',
    B_POINTER_TYPE = 'PNTR',
    B_RAW_TYPE = 'RAWT',
    B_RECT_TYPE = 'RECT',
    B_REF_TYPE = 'RREF',
    B_STRING_TYPE = 'CSTR',
    B_UINT32_TYPE = 'ULNG',
};
