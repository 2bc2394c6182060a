/*
 * Reads an uncompressed BMP picture of 8, 24 or 32 bits per pixel from a stream into an Image with
 * its bottom row first. The stream is taken strictly forwards: file header, info header, a skip to
 * the pixel data, then the pixels. The helpers read and skip deliver the full amount or throw
 * bad_image_data, so load needs no checks for short reads. A caller that has already taken the
 * signature from the stream passes its length to the constructor, and loading goes on from there.
 */
#include "graphics/bmploader.h"

#include "graphics/bad_image_data.h"
#include "graphics/image.h"
#include "graphics/unsupported_image_format.h"
#include "io/base.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <algorithm>

namespace Qor::Graphics {
namespace {

constexpr unsigned file_header_size = 14;
constexpr unsigned min_info_header_size = 40;
// A longer info header is accepted: its first 124 bytes are kept, and the rest falls into the skip
// before the pixels.
constexpr unsigned max_info_header_size = 124;

// Little-endian whatever the host's byte order; each byte is widened first, so that shifting by 24
// cannot overflow a signed int.
std::uint32_t u32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::int32_t i32(const unsigned char *p)
{
    return std::int32_t(u32(p));
}

std::uint16_t u16(const unsigned char *p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

PixelFormat format_of(unsigned bits_per_pixel)
{
    switch (bits_per_pixel) {
    case 8:
        // The pixels stay indices; a colour table between the headers and the pixel data is
        // skipped, not read.
        return COLOR_INDEX;
    case 24:
        return BGR;
    case 32:
        return BGRX;
    default:
        throw unsupported_image_format("bits per pixel value not supported");
    }
}

} // namespace

BmpLoader::BmpLoader(IO::Base &io, unsigned signature_bytes)
    : io_(io)
    , signature_bytes_(signature_bytes)
{
    // The pixel data offset at byte 10 must still be readable.
    if (signature_bytes > 10)
        throw std::invalid_argument("BmpLoader::BmpLoader");
}

BmpLoader::~BmpLoader() = default;

bool BmpLoader::detect(const std::string &signature)
{
    return signature.size() >= 2 && signature[0] == 'B' && signature[1] == 'M';
}

void BmpLoader::load(Image &image)
{
    // Bytes already consumed stay zero and the others land at their true file positions, so the
    // fixed offsets below hold for any signature_bytes_.
    unsigned char file_header[file_header_size] = {};
    read(reinterpret_cast<char *>(file_header) + signature_bytes_,
         file_header_size - signature_bytes_);
    // Tested only when the signature was read here; otherwise those bytes are zero and detect is
    // the means to check them beforehand.
    if (signature_bytes_ == 0 && (file_header[0] != 'B' || file_header[1] != 'M'))
        throw bad_image_data("bitmap header mismatch");
    const std::uint32_t data_offset = u32(file_header + 10);

    unsigned char info[max_info_header_size] = {};
    // Size, width and height come first, because the size decides how much more to read. The
    // minimum of 40 also keeps info_read - 12 from going below zero.
    read(reinterpret_cast<char *>(info), 12);
    const std::uint32_t info_size = u32(info);
    if (info_size < min_info_header_size)
        throw bad_image_data("DIB header too short (very old bmp file?)");
    const unsigned info_read = unsigned(std::min<std::uint32_t>(info_size, max_info_header_size));
    read(reinterpret_cast<char *>(info) + 12, info_read - 12);

    const std::int32_t width = i32(info + 4);
    const std::int32_t height = i32(info + 8);
    const unsigned bits_per_pixel = u16(info + 14);
    if (u16(info + 12) != 1)
        throw bad_image_data("color_planes!=1");
    if (u32(info + 16) != 0)
        throw unsupported_image_format("compression not supported");
    const PixelFormat format = format_of(bits_per_pixel);

    // Sizes come from the file: checked in 64 bits before anything is allocated.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        throw bad_image_data("invalid image dimensions");
    // A negative height marks a picture stored from the top row down.
    const bool top_down = height < 0;
    // Widened before the negation, so the sign change happens in 64 bits.
    const std::uint64_t rows = top_down ? std::uint64_t(-std::int64_t(height)) : height;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) /
    // 32 * 4 = 12 bytes.
    const std::uint64_t stride = (std::uint64_t(bits_per_pixel) * width + 31) / 32 * 4;
    // Comes before the casts to unsigned, which could otherwise cut a huge stride down to a
    // plausible one.
    if (stride > Image::max_buffer_size)
        throw bad_image_data("image too large");
    const std::size_t size = Image::buffer_size(unsigned(rows), unsigned(stride));

    image.format = format;
    image.width = unsigned(width);
    image.height = unsigned(rows);
    image.stride = unsigned(stride);

    // An offset inside the headers wraps around and runs into the end of the file.
    skip(data_offset - file_header_size - info_read);

    // Read before allocating the image, growing with the data that actually arrives, so that a
    // short file claiming a large picture cannot claim the memory.
    std::vector<char> data;
    // Pieces of 64 KiB, 64 KiB, 128 KiB and so on: after the first, each doubles the buffer until
    // the remainder is smaller.
    while (data.size() < size) {
        const std::size_t piece =
            std::min(size - data.size(), std::max<std::size_t>(data.size(), 65536));
        const std::size_t at = data.size();
        data.resize(at + piece);
        read(data.data() + at, piece);
    }

    image.allocate_pixels();
    // A bottom-up file already has the row order of the image, padding included, and is copied
    // whole.
    if (!top_down) {
        std::copy(data.begin(), data.end(), image.pixels);
        return;
    }
    // File row 0 is the top one and goes to the last row in memory.
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(image.pixels + (rows - 1 - row) * stride, data.data() + row * stride, stride);
}

// The stream may return fewer bytes than asked for, so this repeats until size is reached; a
// return of 0 counts as the end. Requests are capped at 2^30 bytes to fit unsigned.
void BmpLoader::read(char *data, std::size_t size)
{
    while (size > 0) {
        const unsigned n = io_.read(data, unsigned(std::min<std::size_t>(size, 1u << 30)));
        if (n == 0)
            throw bad_image_data("premature end of file");
        data += n;
        size -= n;
    }
}

// Reads and discards, so the stream need not support seeking; running out of data throws as in
// read.
void BmpLoader::skip(std::uint32_t size)
{
    char buffer[1024];
    while (size > 0) {
        const unsigned piece = std::min<std::uint32_t>(size, sizeof buffer);
        read(buffer, piece);
        size -= piece;
    }
}

} // namespace Qor::Graphics
