// Decoding through the loaders beside plain libpng and libjpeg reading the same files from memory.

#include "graphics/image.h"
#include "graphics/testimages.h"
#include "io/memory.h"

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace Qor::Graphics {
namespace {

// Both test pictures are size pixels on each side, and the buffer sizes and strides below derive
// from it: an RGB picture takes 512 * 512 * 3 = 786432 bytes.
constexpr unsigned size = 512;

// Returns tightly packed rows with one byte per channel. x counts bytes, not pixels, and the value
// depends on position alone, so each run encodes the same picture: x = 10, y = 2 gives (100 + 6) /
// 7 = 15.
std::string picture(unsigned channels)
{
    std::string rows;
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size * channels; ++x)
            rows += char((x * x + y * 3) / 7);
    return rows;
}

// Encodes on the first call and then returns the same string. Callers fetch it before their timed
// loop, so encoding is not measured.
const std::string &png()
{
    static const std::string file = TestImages::png_file(
        {.width = size, .height = size, .color_type = PNG_COLOR_TYPE_RGB, .rows = picture(3)});
    return file;
}

const std::string &jpeg()
{
    static const std::string file = TestImages::jpeg_file(size, size, 3, picture(3));
    return file;
}

void load(benchmark::State &state, const std::string &file)
{
    for (auto _ : state) {
        // A new stream starts at the first byte again; building it and the image counts towards
        // the measured time.
        IO::Memory io(file.data(), unsigned(file.size()));
        Image image;
        image.load_io(io);
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size * size * 3);
}

void BM_PngLoader(benchmark::State &state)
{
    load(state, png());
}
BENCHMARK(BM_PngLoader);

void BM_LibpngSimplifiedRead(benchmark::State &state)
{
    const std::string &file = png();
    std::vector<char> pixels(size * size * 3);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        image.format = PNG_FORMAT_RGB;
        // The negative stride stores the bottom row first, the row order JpegLoader also produces.
        png_image_finish_read(&image, nullptr, pixels.data(), -int(size * 3), nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size * size * 3);
}
BENCHMARK(BM_LibpngSimplifiedRead);

void BM_JpegLoader(benchmark::State &state)
{
    load(state, jpeg());
}
BENCHMARK(BM_JpegLoader);

void BM_LibjpegMemoryRead(benchmark::State &state)
{
    const std::string &file = jpeg();
    std::vector<unsigned char> pixels(size * size * 3);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr error{};
        // The error manager must be in place before the decompressor is created, since creation
        // can already report errors.
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(file.data()), file.size());
        jpeg_read_header(&cinfo, TRUE);
        // Reading the header sets a default colour space, so the override has to come after it and
        // before decompression starts.
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + std::size_t(cinfo.output_scanline) * size * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size * size * 3);
}
BENCHMARK(BM_LibjpegMemoryRead);

} // namespace
} // namespace Qor::Graphics
