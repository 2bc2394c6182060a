/*
 * Encodes small pictures with libpng, decodes them through in-memory streams and compares the
 * result with the samples that went in. The encoder takes the top row first while the decoded
 * image keeps the bottom row first, so expected bytes are written with the rows swapped. Failures
 * are checked by exception type and mostly by message too, since the loader has to carry both
 * libpng's texts and those of the stream.
 */
#include "graphics/bad_image_data.h"
#include "graphics/image.h"
#include "graphics/pngloader.h"
#include "graphics/testimages.h"
#include "graphics/unsupported_image_format.h"
#include "io/memory.h"
#include "io/teststream.h"

#include <string>

#include <gtest/gtest.h>

namespace Qor::Graphics {
namespace {

using TestImages::memory;
using TestImages::png_file;
using TestImages::PngSpec;

Image load(const std::string &file, unsigned max_read = ~0u)
{
    return TestImages::load<PngLoader>(file, max_read);
}

template <typename Error>
std::string error_of(const std::string &file)
{
    return TestImages::error_of<PngLoader, Error>(file);
}

struct ColorTypeCase {
    int color_type;
    PixelFormat format;
    unsigned channels;
};

TEST(PngLoaderTest, StoresRowsBottomFirstInEachColorType)
{
    const ColorTypeCase cases[] = {
        {PNG_COLOR_TYPE_GRAY, LUMINANCE, 1},
        {PNG_COLOR_TYPE_GRAY_ALPHA, LUMINANCE_ALPHA, 2},
        {PNG_COLOR_TYPE_RGB, RGB, 3},
        {PNG_COLOR_TYPE_RGB_ALPHA, RGBA, 4},
        {PNG_COLOR_TYPE_PALETTE, COLOR_INDEX, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.color_type);
        // The top row is filled with 1 and the bottom one counts up from 10, so RGB gives nine 1s
        // above 10 to 18: swapped rows or channels cannot pass unnoticed.
        const std::string top(3 * c.channels, '\1');
        std::string bottom;
        for (unsigned i = 0; i < 3 * c.channels; ++i)
            bottom += char(10 + i);
        const Image image = load(png_file({.color_type = c.color_type, .rows = top + bottom}));
        EXPECT_EQ(c.format, image.format);
        EXPECT_EQ(3u, image.width);
        EXPECT_EQ(2u, image.height);
        EXPECT_EQ(3 * c.channels, image.stride);
        EXPECT_EQ(bottom + top, memory(image));
    }
}

std::string pattern(std::size_t size)
{
    std::string bytes;
    // Gives 0, 7, 14 and so on up to 245, then 1 at i = 36. As 251 is prime the sequence repeats
    // only after 251 bytes, so a shifted row or sample shows.
    for (std::size_t i = 0; i < size; ++i)
        bytes += char(i * 7 % 251);
    return bytes;
}

TEST(PngLoaderTest, InterlacedEqualsNonInterlaced)
{
    PngSpec spec{.width = 13,
                 .height = 11,
                 .color_type = PNG_COLOR_TYPE_RGB_ALPHA,
                 .rows = pattern(13 * 11 * 4)};
    const Image plain = load(png_file(spec));
    spec.interlaced = true;
    const std::string interlaced = png_file(spec);
    EXPECT_EQ(memory(plain), memory(load(interlaced)));
    // With five bytes per read, even the 8-byte signature takes more than one call, which
    // exercises the loop that refills libpng's buffer.
    EXPECT_EQ(memory(plain), memory(load(interlaced, 5))) << "short reads";
}

TEST(PngLoaderTest, AncillaryChunksChangeNothing)
{
    PngSpec spec{.color_type = PNG_COLOR_TYPE_RGB, .rows = pattern(18)};
    const Image plain = load(png_file(spec));
    spec.ancillary = true;
    const std::string file = png_file(spec);
    // Makes sure that the chunks really are in the file; without them the comparison below would
    // prove nothing.
    ASSERT_NE(std::string::npos, file.find("zTXt"));
    ASSERT_NE(std::string::npos, file.find("gAMA"));
    EXPECT_EQ(memory(plain), memory(load(file)));
}

TEST(PngLoaderTest, RefusesOtherDepths)
{
    EXPECT_EQ("depth!=8",
              error_of<unsupported_image_format>(png_file({.color_type = PNG_COLOR_TYPE_RGB,
                                                           .bit_depth = 16,
                                                           .rows = std::string(3 * 2 * 6, 'x')})));
    // Four-bit indices pack two to a byte, so four pixels take two bytes and the two rows four.
    EXPECT_EQ("depth!=8",
              error_of<unsupported_image_format>(png_file({.width = 4,
                                                           .color_type = PNG_COLOR_TYPE_PALETTE,
                                                           .bit_depth = 4,
                                                           .rows = "\x01\x23\x45\x67"})));
}

TEST(PngLoaderTest, CutFilesAreBadData)
{
    const std::string file = png_file({.width = 40,
                                       .height = 30,
                                       .color_type = PNG_COLOR_TYPE_RGB,
                                       .rows = pattern(40 * 30 * 3)});
    // Starts right after the signature. A step of 7 is shorter than the 12 bytes of length, type
    // and CRC that a chunk has at least, so no chunk escapes a cut, not even the closing one that
    // png_read_end reads.
    for (std::size_t size = 8; size < file.size(); size += 7) {
        SCOPED_TRACE(size);
        EXPECT_THROW(load(file.substr(0, size)), bad_image_data);
    }
    EXPECT_EQ("premature end of file", error_of<bad_image_data>(file.substr(0, file.size() / 2)));
}

TEST(PngLoaderTest, DamagedChunkGivesLibpngMessage)
{
    std::string file = png_file({.rows = pattern(18)});
    // The signature takes 8 bytes, length and type 8 and the header data 13, so the CRC lies at 29
    // to 32: the flip hits the stored sum, not the data.
    file[30] ^= 1; // inside the header chunk, whose CRC then fails
    EXPECT_EQ("IHDR: CRC error", error_of<bad_image_data>(file));
}

TEST(PngLoaderTest, DamagedAncillaryChunkIsSkippedSilently)
{
    const PngSpec spec{.color_type = PNG_COLOR_TYPE_RGB, .ancillary = true, .rows = pattern(18)};
    std::string file = png_file(spec);
    file[file.find("gAMA") + 4] ^= 1; // its CRC then fails, which libpng only warns about
    testing::internal::CaptureStderr();
    std::string pixels;
    EXPECT_NO_THROW(pixels = memory(load(file)));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(memory(load(png_file({.color_type = PNG_COLOR_TYPE_RGB, .rows = pattern(18)}))),
              pixels);
}

// Fails every read after the first bytes.
class FailingStream : public IO::TestStream {
public:
    using TestStream::TestStream;

protected:
    // The cap of 41 bytes keeps a large request from fetching the whole file at once, before the
    // position check can fail.
    unsigned do_read(char *bytes, unsigned size) override
    {
        if (position > 40)
            throw std::runtime_error("device lost");
        return TestStream::do_read(bytes, std::min(size, 41u));
    }
};

// The stream throws std::runtime_error; the loader must turn it into bad_image_data with the text
// unchanged.
TEST(PngLoaderTest, StreamErrorsBecomeBadData)
{
    FailingStream io(png_file({.rows = pattern(18)}));
    EXPECT_EQ("device lost", TestImages::error_of<PngLoader>(io));
}

TEST(PngLoaderTest, ContinuesAfterConsumedSignature)
{
    const std::string file = png_file({.rows = pattern(18)});
    IO::Memory io(file.data() + 8, unsigned(file.size() - 8));
    PngLoader loader(io, 8);
    Image image;
    loader.load(image);
    // Three RGB pixels make a 9-byte row, so bytes 9 to 17 come before bytes 0 to 8.
    EXPECT_EQ(pattern(18).substr(9) + pattern(18).substr(0, 9), memory(image));
}

TEST(PngLoaderTest, Detect)
{
    EXPECT_TRUE(PngLoader::detect("\x89PNG\r\n\x1a\n"));
    // Only the bytes given are compared, so a matching prefix is accepted.
    EXPECT_TRUE(PngLoader::detect("\x89PN"));
    EXPECT_FALSE(PngLoader::detect("\x89PNG\r\n\x1a\r"));
    EXPECT_FALSE(PngLoader::detect("BM"));
}

} // namespace
} // namespace Qor::Graphics
