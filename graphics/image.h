#ifndef QOR_GRAPHICS_IMAGE_H_
#define QOR_GRAPHICS_IMAGE_H_

#include "graphics/pixelformat.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Qor::IO {
class Seekable;
}

namespace Qor::Graphics {

class ImageLoader;

// A decoded picture: height rows of stride bytes each, the bottom row first in memory.
//
// The fields are public: loaders fill them and the texture code reads them directly.
class Image {
public:
    // Larger pixel buffers are refused as damaged data (an 8192 x 8192 RGBA picture fits).
    static constexpr std::uint64_t max_buffer_size = std::uint64_t(1) << 28;

    PixelFormat format = RGB;
    unsigned width = 0;
    unsigned height = 0;
    // Bytes from one row to the next, at least width times the pixel size.
    unsigned stride = 0;
    // height * stride bytes owned by the image; null when empty.
    char *pixels = nullptr;

    Image() = default;
    Image(const Image &other);
    Image &operator=(const Image &other);
    ~Image();

    void load(ImageLoader &loader);
    // The decoder is chosen by the data's first bytes.
    void load_file(const std::string &file_name);
    void load_io(IO::Seekable &io);

    // Replaces the pixel buffer by an uninitialised one of height * stride bytes.
    void allocate_pixels();
    // height * stride, or bad_image_data when that exceeds max_buffer_size.
    static std::size_t buffer_size(unsigned height, unsigned stride);
};

} // namespace Qor::Graphics

#endif
