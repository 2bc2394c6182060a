#ifndef QOR_GL_DATATYPE_H_
#define QOR_GL_DATATYPE_H_

#include "gl/pixelformat.h"

#include <cstdint>

namespace Qor {
class LexicalConverter;
}

namespace Qor::GL {

// The type of the components of pixel, index or uniform data, held as its GL value.
enum DataType : std::uint32_t {
    BYTE = 0x1400,
    UNSIGNED_BYTE = 0x1401,
    SHORT = 0x1402,
    UNSIGNED_SHORT = 0x1403,
    INT = 0x1404,
    UNSIGNED_INT = 0x1405,
    FLOAT = 0x1406,
    HALF_FLOAT = 0x140B,
    // Packed: one 32-bit value per pixel.
    UNSIGNED_INT_24_8 = 0x84FA,
    UNSIGNED_INT_10F_11F_11F_REV = 0x8C3B,
    UNSIGNED_INT_2_10_10_10_REV = 0x8368,
};

// Bytes of one component (of one pixel for packed types); invalid_argument for a value that is no DataType.
unsigned get_type_size(DataType type);
// The type of data-less allocations: UNSIGNED_SHORT for depth formats, else UNSIGNED_BYTE.
DataType get_default_data_type(PixelFormat format);

// Reads the member names.
void operator>>(const LexicalConverter &conv, DataType &type);

} // namespace Qor::GL

#endif
