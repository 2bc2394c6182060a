/*
 * Works out how many bytes GL would read for a box of texels under the current unpack state, and
 * throws when the string holds fewer.
 */
#include "gl/rawdata.h"

#include "gl/incompatible_data.h"
#include "gl/pixelstore.h"

#include <cstdint>

namespace Qor::GL {

void check_raw_data(const std::string &bytes, unsigned width, unsigned height, unsigned depth,
                    PixelFormat format, const char *operation)
{
    // An empty box reads nothing. Going on would let the minus 1 below wrap round to a huge row
    // number.
    if (!width || !height || !depth)
        return;
    // GL reads the rows at the stride of the unpack state, the last one unpadded.
    const PixelStore &store = PixelStore::effective();
    const std::uint64_t pixel_size = get_component_count(format);
    const std::uint64_t stride = store.get_row_stride(width, unsigned(pixel_size));
    const std::uint64_t image_rows = store.get_image_height() ? store.get_image_height() : height;
    const std::uint64_t last_row = (std::uint64_t(store.get_skip_images()) + depth - 1) * image_rows +
                                   store.get_skip_rows() + height - 1;
    // With no skips and a stride of 12, a 3 x 2 x 1 box of three components needs 1 * 12 + 3 * 3 =
    // 21 bytes, not 24.
    const std::uint64_t needed = last_row * stride + (store.get_skip_pixels() + std::uint64_t(width)) * pixel_size;
    if (bytes.size() < needed)
        throw incompatible_data(operation);
}

} // namespace Qor::GL
