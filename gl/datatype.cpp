/*
 * Gives GL data types their byte size, their default for a pixel format and their text form.
 */
#include "gl/datatype.h"

#include "gl/enumtext.h"

#include <stdexcept>

namespace Qor::GL {

namespace {

// A member without a row here cannot be read from text.
constexpr EnumText<DataType> datatype_texts[] = {
    {"BYTE", BYTE},
    {"UNSIGNED_BYTE", UNSIGNED_BYTE},
    {"SHORT", SHORT},
    {"UNSIGNED_SHORT", UNSIGNED_SHORT},
    {"INT", INT},
    {"UNSIGNED_INT", UNSIGNED_INT},
    {"FLOAT", FLOAT},
    {"HALF_FLOAT", HALF_FLOAT},
    {"UNSIGNED_INT_24_8", UNSIGNED_INT_24_8},
    {"UNSIGNED_INT_10F_11F_11F_REV", UNSIGNED_INT_10F_11F_11F_REV},
    {"UNSIGNED_INT_2_10_10_10_REV", UNSIGNED_INT_2_10_10_10_REV},
};

} // namespace

unsigned get_type_size(DataType type)
{
    switch (type) {
    case BYTE:
    case UNSIGNED_BYTE: return 1;
    case SHORT:
    case UNSIGNED_SHORT:
    case HALF_FLOAT: return 2;
    case INT:
    case UNSIGNED_INT:
    case FLOAT:
    case UNSIGNED_INT_24_8:
    case UNSIGNED_INT_10F_11F_11F_REV:
    case UNSIGNED_INT_2_10_10_10_REV: return 4;
    // Reachable, since an enum with a fixed underlying type can hold values that match no member.
    default: throw std::invalid_argument("get_type_size");
    }
}

DataType get_default_data_type(PixelFormat format)
{
    // The base format is compared, so any format whose base is DEPTH_COMPONENT counts as depth.
    return get_base_pixelformat(format) == DEPTH_COMPONENT ? UNSIGNED_SHORT : UNSIGNED_BYTE;
}

void operator>>(const LexicalConverter &conv, DataType &type)
{
    type = parse_enum_text<DataType>(conv, datatype_texts, "DataType");
}

} // namespace Qor::GL
