// Image data of any format, detected through the loader registry and decoded by the loader it
// picks: data that no loader takes, or that its loader cannot decode, is refused with the
// documented errors. A decoded image holds as many pixel bytes as its size says.
#include "graphics/bad_image_data.h"
#include "graphics/image.h"
#include "graphics/imageloader.h"
#include "graphics/unsupported_image_format.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace Qor::Graphics;
    Qor::IO::Memory io(reinterpret_cast<const char *>(data), unsigned(size));
    try {
        const std::unique_ptr<ImageLoader> loader = ImageLoader::open_io(io);
        Image image;
        loader->load(image);
        if (image.height && image.stride && image.pixels)
            static_cast<void>(image.pixels[std::size_t(image.height) * image.stride - 1]);
    } catch (const bad_image_data &) {
    } catch (const unsupported_image_format &) {
    }
    return 0;
}
