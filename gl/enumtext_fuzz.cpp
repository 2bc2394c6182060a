// Words from data files read as named values: pixel formats, data types, filters, wraps, cube
// faces and primitive types. A word that names no member is a lexical_error.

#include "gl/datatype.h"
#include "gl/pixelformat.h"
#include "gl/primitivetype.h"
#include "gl/texturecubeface.h"
#include "gl/texturefilter.h"
#include "gl/texturewrap.h"
#include "strings/fmt.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

template <typename E>
void read_as(const std::string &text)
{
    try {
        E value{};
        Qor::LexicalConverter(text, Qor::Fmt()) >> value;
    } catch (const Qor::lexical_error &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    read_as<Qor::GL::PixelFormat>(text);
    read_as<Qor::GL::DataType>(text);
    read_as<Qor::GL::TextureFilter>(text);
    read_as<Qor::GL::TextureWrap>(text);
    read_as<Qor::GL::TextureCubeFace>(text);
    read_as<Qor::GL::PrimitiveType>(text);
    return 0;
}
