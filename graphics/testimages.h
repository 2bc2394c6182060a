/*
 * Turns short descriptions of pictures into complete files held in strings, and runs loaders over
 * them. PngSpec and BmpSpec carry defaults for a 3 by 2 picture, so a test names just what it
 * varies, while jpeg_file takes plain arguments. For load and error_of, the overload taking a
 * stream does the work and the one taking a string wraps the bytes in a TestStream first. The BMP
 * functions write what the spec says without comparing header and rows, so a test can make the two
 * disagree.
 */
#ifndef QOR_GRAPHICS_TESTIMAGES_H_
#define QOR_GRAPHICS_TESTIMAGES_H_

// Small image files for the tests, encoded with libpng and libjpeg or, for BMP, by hand, and
// the decoding helpers of the loader tests. Pixels are given top row first, as the files'
// readers see the picture.

#include "graphics/bad_image_data.h"
#include "graphics/image.h"
#include "io/teststream.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

namespace Qor::Graphics::TestImages {

// Tests fill this with designated initialisers, which must follow the declaration order, so moving
// a field can break them. With the defaults, rows needs 3 * 2 * 3 = 18 bytes.
struct PngSpec {
    unsigned width = 3;
    unsigned height = 2;
    int color_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    bool interlaced = false;
    // Adds a text chunk and a gamma chunk.
    bool ancillary = false;
    // height rows of packed samples; 16-bit samples big-endian.
    std::string rows;
};

// The io pointer must be the std::string that png_file registers with png_set_write_fn.
inline void append_png(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<std::string *>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char *>(data), size);
}

inline std::string png_file(const PngSpec &spec)
{
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no handlers given, libpng's default error function prints the message and jumps here,
    // where both structs are freed before the throw.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png_file");
    }
    png_set_write_fn(png, &file, append_png, nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.color_type,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (spec.color_type == PNG_COLOR_TYPE_PALETTE) {
        // A palette file must have a palette. This one is as long as the depth allows, 16 entries
        // at 4 bits and 256 at 8, so no index in the rows is out of range; entry 10 is (10, 245,
        // 5).
        std::vector<png_color> palette(1u << spec.bit_depth);
        for (unsigned i = 0; i < palette.size(); ++i)
            palette[i] = {png_byte(i), png_byte(255 - i), png_byte(i / 2)};
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    if (spec.ancillary) {
        png_text text{};
        // Selects the compressed kind of text chunk, whose name zTXt a loader test searches for.
        text.compression = PNG_TEXT_COMPRESSION_zTXt;
        text.key = const_cast<char *>("Comment");
        text.text = const_cast<char *>("a picture");
        png_set_text(png, info, &text, 1);
        png_set_gAMA(png, info, 0.5);
    }
    // Writes the chunks that precede the pixels, so whatever is set on info has to be set by now.
    png_write_info(png, info);
    // The row length follows from the data, 18 / 2 = 9 for the default size, so rows must hold
    // exactly height rows and height must not be 0.
    const std::size_t row_size = spec.rows.size() / spec.height;
    std::vector<png_bytep> rows;
    for (unsigned r = 0; r < spec.height; ++r)
        rows.push_back(reinterpret_cast<png_bytep>(const_cast<char *>(spec.rows.data())) +
                       r * row_size);
    // Runs the interlace passes itself, so plain and interlaced files take the same full list of
    // rows.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

// components 1 (grey) or 3 (RGB); quality 100.
inline std::string jpeg_file(unsigned width, unsigned height, int components,
                             const std::string &rows, bool progressive = false)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    // Set before jpeg_create_compress, which can already report errors. The standard handler ends
    // the process on a fatal one.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one with malloc and replaces it as the file grows.
    // Pointer and size are final only after jpeg_finish_compress, and the buffer is ours to free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality and progression follow,
    // as this call would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline. Row 2 of a picture 3 pixels wide in RGB starts
    // at byte 2 * 3 * 3 = 18.
    while (cinfo.next_scanline < height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char *>(rows.data())) +
                       std::size_t(cinfo.next_scanline) * width * unsigned(components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string file(reinterpret_cast<const char *>(buffer), size);
    std::free(buffer);
    return file;
}

inline void put_u16(std::string &s, std::size_t at, std::uint16_t v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}

inline void put_u32(std::string &s, std::size_t at, std::uint32_t v)
{
    // Lowest byte first, as BMP stores numbers: 40 becomes 28 00 00 00 in hex.
    for (int i = 0; i < 4; ++i)
        s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

struct BmpSpec {
    std::int32_t width = 3;
    std::int32_t height = 2;
    std::uint16_t bits_per_pixel = 24;
    std::uint16_t planes = 1;
    std::uint32_t compression = 0;
    std::uint32_t info_size = 40;
    // Colour table entries between the headers and the pixels.
    unsigned palette = 0;
    // The pixel rows as stored, padding included.
    std::string rows;
};

inline std::string bmp_header(const BmpSpec &spec)
{
    // Pixels start after the 14-byte file header, the info header and four bytes per palette
    // entry: 54 by default, 1078 with 256 entries.
    const std::size_t offset = 14 + spec.info_size + 4 * spec.palette;
    std::string file(offset, '\0');
    file[0] = 'B';
    file[1] = 'M';
    // Counts the rows too, although bmp_file appends them later.
    put_u32(file, 2, std::uint32_t(offset + spec.rows.size()));
    put_u32(file, 10, std::uint32_t(offset));
    put_u32(file, 14, spec.info_size);
    // The fields below end at byte 34, which is 14 + 20; a shorter info header has no room for
    // them and carries its size alone.
    if (spec.info_size >= 20) {
        put_u32(file, 18, std::uint32_t(spec.width));
        // Negative values go in as two's complement, so -2 becomes FE FF FF FF.
        put_u32(file, 22, std::uint32_t(spec.height));
        put_u16(file, 26, spec.planes);
        put_u16(file, 28, spec.bits_per_pixel);
        put_u32(file, 30, spec.compression);
    }
    for (unsigned i = 0; i < spec.palette; ++i)
        file[14 + spec.info_size + 4 * i] = char(i);
    return file;
}

inline std::string bmp_file(const BmpSpec &spec)
{
    return bmp_header(spec) + spec.rows;
}

// The image's memory, row after row.
inline std::string memory(const Image &image)
{
    return std::string(image.pixels, std::size_t(image.height) * image.stride);
}

template <typename Loader>
Image load(IO::Seekable &io)
{
    Loader loader(io);
    Image image;
    loader.load(image);
    return image;
}

// Decodes from a stream that delivers at most max_read bytes per read.
template <typename Loader>
Image load(const std::string &file, unsigned max_read = ~0u)
{
    IO::TestStream io(file);
    io.max_read = max_read;
    return load<Loader>(io);
}

// The message of the error that decoding gives.
template <typename Loader, typename Error = bad_image_data>
std::string error_of(IO::Seekable &io)
{
    // An exception of another type passes through and fails the test by itself; decoding without
    // an error is recorded as a failure below.
    try {
        load<Loader>(io);
    } catch (const Error &e) {
        return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

template <typename Loader, typename Error = bad_image_data>
std::string error_of(const std::string &file)
{
    IO::TestStream io(file);
    return error_of<Loader, Error>(io);
}

} // namespace Qor::Graphics::TestImages

#endif
