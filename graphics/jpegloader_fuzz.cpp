#include "graphics/bad_image_data.h"
#include "graphics/image.h"
#include "graphics/jpegloader.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>

namespace {

// Whether a frame header (SOF0 to SOF15, but not DHT, JPG or DAC) anywhere in the data claims
// more than 512 x 512 pixels. A short file with such a header decodes to a full picture,
// correctly but too slowly for fuzzing.
bool claims_large_picture(const std::uint8_t *data, std::size_t size)
{
    for (std::size_t i = 0; i + 9 <= size; ++i) {
        const std::uint8_t marker = data[i + 1];
        if (data[i] != 0xFF || marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 ||
            marker == 0xCC)
            continue;
        const unsigned height = unsigned(data[i + 5]) << 8 | data[i + 6];
        const unsigned width = unsigned(data[i + 7]) << 8 | data[i + 8];
        if (std::uint64_t(width) * height > 512u * 512u)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace Qor::Graphics;
    if (claims_large_picture(data, size))
        return 0;
    Qor::IO::Memory io(reinterpret_cast<const char *>(data), unsigned(size));
    try {
        JpegLoader loader(io);
        Image image;
        loader.load(image);
    } catch (const bad_image_data &) {
    }
    return 0;
}
