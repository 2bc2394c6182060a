#include "graphics/jpegloader.h"

#include "graphics/bad_image_data.h"
#include "graphics/callbackerror.h"
#include "graphics/image.h"
#include "io/seekable.h"

#include <csetjmp>
#include <cstdio>
#include <stdexcept>

#include <algorithm>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace Qor::Graphics {

// libjpeg leaves through longjmp: nothing here that needs destroying may live in a frame that
// a libjpeg call can jump over. The callbacks reach the record through client_data.

struct JpegLoader::Record {
    static constexpr unsigned buffer_size = 4096;

    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error_manager{};
    std::jmp_buf jump{};
    std::string message;
    jpeg_source_mgr source{};
    IO::Seekable *io = nullptr;
    JOCTET buffer[buffer_size]{};
    // What a failed stream said; it replaces libjpeg's own text for the error it causes.
    std::string stream_error;
};

namespace {

template <typename Record>
Record &record_of(j_common_ptr cinfo)
{
    return *static_cast<Record *>(cinfo->client_data);
}

template <typename Record>
void on_error_exit(j_common_ptr cinfo)
{
    auto &record = record_of<Record>(cinfo);
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    Detail::keep_text(record.message,
                      record.stream_error.empty() ? text : record.stream_error.c_str());
    std::longjmp(record.jump, 1);
}

// Warnings and trace messages are dropped.
void on_emit_message(j_common_ptr, int) {}

void on_init_source(j_decompress_ptr cinfo)
{
    cinfo->src->bytes_in_buffer = 0;
}

void on_term_source(j_decompress_ptr) {}

template <typename Record>
boolean on_fill_input_buffer(j_decompress_ptr cinfo)
{
    auto &record = record_of<Record>(reinterpret_cast<j_common_ptr>(cinfo));
    // Stream exceptions must not cross libjpeg's C frames: they become libjpeg errors.
    unsigned n = 0;
    if (!Detail::catch_as_text(record.stream_error, [&] {
            n = record.io->read(reinterpret_cast<char *>(record.buffer), Record::buffer_size);
        }))
        ERREXIT(cinfo, JERR_FILE_READ);
    if (n == 0) {
        // libjpeg is never handed an empty buffer: end the picture where the data ends.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        record.buffer[0] = 0xFF;
        record.buffer[1] = JPEG_EOI;
        n = 2;
    }
    cinfo->src->next_input_byte = record.buffer;
    cinfo->src->bytes_in_buffer = n;
    return TRUE;
}

template <typename Record>
void on_skip_input_data(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr &source = *cinfo->src;
    if (std::size_t(count) < source.bytes_in_buffer) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= std::size_t(count);
        return;
    }
    auto &record = record_of<Record>(reinterpret_cast<j_common_ptr>(cinfo));
    const IO::SeekOffset ahead = IO::SeekOffset(count) - IO::SeekOffset(source.bytes_in_buffer);
    if (!Detail::catch_as_text(record.stream_error, [&] { record.io->seek(ahead, IO::S_CUR); }))
        ERREXIT(cinfo, JERR_FILE_READ);
    source.next_input_byte = record.buffer;
    source.bytes_in_buffer = 0;
}

} // namespace

JpegLoader::JpegLoader(IO::Seekable &io)
    : record_(std::make_unique<Record>())
{
    Record &r = *record_;
    r.io = &io;
    r.cinfo.err = jpeg_std_error(&r.error_manager);
    r.error_manager.error_exit = on_error_exit<Record>;
    r.error_manager.emit_message = on_emit_message;
    r.cinfo.client_data = &r;
    if (setjmp(r.jump)) {
        jpeg_destroy_decompress(&r.cinfo);
        throw std::runtime_error("error creating jpeg decompressor: " + r.message);
    }
    jpeg_CreateDecompress(&r.cinfo, JPEG_LIB_VERSION, sizeof r.cinfo);

    r.source.init_source = on_init_source;
    r.source.fill_input_buffer = on_fill_input_buffer<Record>;
    r.source.skip_input_data = on_skip_input_data<Record>;
    r.source.resync_to_restart = jpeg_resync_to_restart;
    r.source.term_source = on_term_source;
    r.cinfo.src = &r.source;
    // Bounds the whole-picture buffers of progressive files, which the header sizes.
    r.cinfo.mem->max_memory_to_use = long(Image::max_buffer_size);
}

JpegLoader::~JpegLoader()
{
    jpeg_destroy_decompress(&record_->cinfo);
}

bool JpegLoader::detect(const std::string &signature)
{
    return signature.size() >= 3 && static_cast<unsigned char>(signature[0]) == 0xFF &&
           static_cast<unsigned char>(signature[1]) == 0xD8 &&
           static_cast<unsigned char>(signature[2]) == 0xFF;
}

void JpegLoader::load(Image &image)
{
    if (setjmp(record_->jump))
        throw bad_image_data(record_->message);
    decode(image);
}

void JpegLoader::decode(Image &image)
{
    jpeg_decompress_struct &cinfo = record_->cinfo;
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    // The buffer is sized, and refused when absurd, before libjpeg allocates for the picture.
    jpeg_calc_output_dimensions(&cinfo);
    image.width = cinfo.output_width;
    image.height = cinfo.output_height;
    image.stride = cinfo.output_width * unsigned(cinfo.output_components);
    image.format = RGB;
    image.allocate_pixels();
    jpeg_start_decompress(&cinfo);

    const unsigned height = image.height;
    JSAMPROW rows[8];
    while (cinfo.output_scanline < height) {
        const unsigned count = std::min(8u, height - cinfo.output_scanline);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned scanline = cinfo.output_scanline + i;
            rows[i] = reinterpret_cast<JSAMPROW>(image.pixels) +
                      std::size_t(height - 1 - scanline) * image.stride;
        }
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
}

} // namespace Qor::Graphics
