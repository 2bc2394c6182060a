#include "graphics/pngloader.h"

#include "graphics/bad_image_data.h"
#include "graphics/callbackerror.h"
#include "graphics/image.h"
#include "graphics/unsupported_image_format.h"
#include "io/base.h"

#include <csetjmp>
#include <new>
#include <vector>

#include <algorithm>
#include <png.h>

namespace Qor::Graphics {

// libpng leaves through longjmp: nothing here that needs destroying may live in a frame that
// a libpng call can jump over, so the row pointers live here as well.
struct PngLoader::Record {
    IO::Base *io = nullptr;
    std::string message;
    // What a failed stream said, handed to png_error.
    std::string stream_error;
    std::vector<png_bytep> rows;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

namespace {

void on_error(png_structp png, png_const_charp message)
{
    Detail::keep_text(*static_cast<std::string *>(png_get_error_ptr(png)), message);
    png_longjmp(png, 1);
}

// Warnings are dropped: what libpng can read past (a damaged ancillary chunk) is no concern of
// the program's, and its default handler would print on stderr.
void on_warning(png_structp, png_const_charp) {}

// A failed read becomes a libpng error: exceptions must not cross libpng's C frames, and
// libpng must never decode bytes it was not given.
template <typename Record>
void on_read(png_structp png, png_bytep data, png_size_t length)
{
    auto &record = *static_cast<Record *>(png_get_io_ptr(png));
    const bool read = Detail::catch_as_text(record.stream_error, [&] {
        while (length > 0) {
            const unsigned n = record.io->read(reinterpret_cast<char *>(data),
                                               unsigned(std::min<png_size_t>(length, 1u << 30)));
            if (n == 0)
                throw bad_image_data("premature end of file");
            data += n;
            length -= n;
        }
    });
    if (!read)
        png_error(png, record.stream_error.c_str());
}

PixelFormat format_of(int color_type, int channels)
{
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
        return LUMINANCE;
    case PNG_COLOR_TYPE_RGB:
        return channels == 4 ? RGBX : RGB;
    case PNG_COLOR_TYPE_PALETTE:
        return COLOR_INDEX;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return LUMINANCE_ALPHA;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return RGBA;
    default:
        throw unsupported_image_format("unknown color type");
    }
}

} // namespace

PngLoader::PngLoader(IO::Base &io, unsigned signature_bytes)
    : record_(std::make_unique<Record>())
{
    record_->io = &io;
    record_->png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &record_->message, on_error, on_warning);
    if (!record_->png)
        throw std::bad_alloc();
    record_->info = png_create_info_struct(record_->png);
    if (!record_->info) {
        png_destroy_read_struct(&record_->png, nullptr, nullptr);
        throw std::bad_alloc();
    }
    png_set_read_fn(record_->png, record_.get(), on_read<Record>);
    png_set_sig_bytes(record_->png, int(signature_bytes));
    // The samples are taken as stored, so no ancillary chunk but tRNS matters: skipping them
    // also spares the buffers that libpng would allocate at their declared sizes.
    png_set_keep_unknown_chunks(record_->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

PngLoader::~PngLoader()
{
    png_destroy_read_struct(&record_->png, &record_->info, nullptr);
}

bool PngLoader::detect(const std::string &signature)
{
    return png_sig_cmp(reinterpret_cast<png_const_bytep>(signature.data()), 0, signature.size()) ==
           0;
}

void PngLoader::load(Image &image)
{
    if (setjmp(png_jmpbuf(record_->png)))
        throw bad_image_data(record_->message);
    decode(image);
}

void PngLoader::decode(Image &image)
{
    png_structp png = record_->png;
    png_infop info = record_->info;

    png_read_info(png, info);
    png_uint_32 width, height;
    int bit_depth, color_type, interlace;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, &interlace, nullptr, nullptr);
    const unsigned channels = png_get_channels(png, info);
    if (bit_depth != 8)
        throw unsupported_image_format("depth!=8");

    image.width = width;
    image.height = height;
    image.stride = unsigned(std::uint64_t(width) * channels);
    image.format = format_of(color_type, int(channels));
    if (png_get_rowbytes(png, info) != image.stride)
        throw bad_image_data("row size mismatch");
    image.allocate_pixels();

    auto row = [&](png_uint_32 r) {
        return reinterpret_cast<png_bytep>(image.pixels) +
               std::size_t(height - 1 - r) * image.stride;
    };
    if (interlace == PNG_INTERLACE_NONE) {
        for (png_uint_32 r = 0; r < height; ++r)
            png_read_row(png, row(r), nullptr);
    } else {
        const int passes = png_set_interlace_handling(png);
        record_->rows.resize(height);
        for (png_uint_32 r = 0; r < height; ++r)
            record_->rows[r] = row(r);
        for (int pass = 0; pass < passes; ++pass)
            png_read_rows(png, record_->rows.data(), nullptr, height);
        record_->rows.clear();
        record_->rows.shrink_to_fit();
    }
    png_read_end(png, nullptr);
}

} // namespace Qor::Graphics
