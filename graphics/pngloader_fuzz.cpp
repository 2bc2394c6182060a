/*
 * Runs arbitrary bytes through the PNG loader from memory; the two image exceptions count as
 * ordinary refusals, while anything else that escapes, or a crash, ends the run as a finding.
 */
#include "graphics/bad_image_data.h"
#include "graphics/image.h"
#include "graphics/pngloader.h"
#include "graphics/unsupported_image_format.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace Qor::Graphics;
    Qor::IO::Memory io(reinterpret_cast<const char *>(data), unsigned(size));
    try {
        PngLoader loader(io);
        Image image;
        loader.load(image);
    } catch (const bad_image_data &) {
    } catch (const unsupported_image_format &) {
    }
    return 0;
}
