/*
 * Owns the pixel buffer of a picture and hands decoding to an ImageLoader. Copies are deep, and
 * assignment goes through the copy constructor. Buffers from allocate_pixels() pass the size limit
 * of buffer_size() first.
 */
#include "graphics/image.h"

#include "graphics/bad_image_data.h"
#include "graphics/imageloader.h"

#include <utility>

#include <algorithm>

namespace Qor::Graphics {

Image::Image(const Image &other)
    : format(other.format)
    , width(other.width)
    , height(other.height)
    , stride(other.stride)
{
    if (other.pixels) {
        const std::size_t size = std::size_t(height) * stride;
        pixels = new char[size];
        std::copy_n(other.pixels, size, pixels);
    }
}

Image &Image::operator=(const Image &other)
{
    if (this == &other)
        return *this; // keeps the buffer, and pointers into it, as they are
    // Copying first means a failed allocation leaves this image unchanged; the old buffer is freed
    // with copy.
    Image copy(other);
    std::swap(format, copy.format);
    std::swap(width, copy.width);
    std::swap(height, copy.height);
    std::swap(stride, copy.stride);
    std::swap(pixels, copy.pixels);
    return *this;
}

Image::~Image()
{
    delete[] pixels;
}

void Image::load(ImageLoader &loader)
{
    loader.load(*this);
}

void Image::load_file(const std::string &file_name)
{
    // The temporary loader lives until load() returns.
    load(*ImageLoader::open_file(file_name));
}

void Image::load_io(IO::Seekable &io)
{
    load(*ImageLoader::open_io(io));
}

void Image::allocate_pixels()
{
    const std::size_t size = buffer_size(height, stride);
    delete[] pixels;
    // Should new throw, the destructor then finds null, not the freed buffer.
    pixels = nullptr;
    pixels = new char[size];
}

std::size_t Image::buffer_size(unsigned height, unsigned stride)
{
    // Two 32-bit factors cannot overflow 64 bits.
    const std::uint64_t size = std::uint64_t(height) * stride;
    if (size > max_buffer_size)
        throw bad_image_data("image too large");
    return std::size_t(size);
}

} // namespace Qor::Graphics
