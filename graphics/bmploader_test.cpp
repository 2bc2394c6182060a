/*
 * Builds small BMP files in memory, runs BmpLoader over them and compares the Image, or the text
 * of the exception, with what is expected. The helpers load and error_of bind the shared test
 * functions to this loader, and the rows row0 and row1 serve as pixel data in most cases. Unless a
 * case sets its own size, the files hold 3x2 pixels of 24 bits, 78 bytes in all.
 */
#include "graphics/bad_image_data.h"
#include "graphics/bmploader.h"
#include "graphics/image.h"
#include "graphics/testimages.h"
#include "graphics/unsupported_image_format.h"
#include "io/teststream.h"

#include <climits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor::Graphics {
namespace {

using namespace std::string_literals;

using TestImages::bmp_file;
using TestImages::BmpSpec;
using TestImages::memory;

Image load(const std::string &file, unsigned max_read = ~0u)
{
    return TestImages::load<BmpLoader>(file, max_read);
}

template <typename Error>
std::string error_of(const std::string &file)
{
    return TestImages::error_of<BmpLoader, Error>(file);
}

// Two rows of three BGR pixels, each padded to 12 bytes, in file order.
const std::string row0 = "abcdefghi\0\0\0"s;
const std::string row1 = "ABCDEFGHI\0\0\0"s;

// Three pixels of 3 bytes make 9, which rounds up to a stride of 12, so the two rows fill 24 bytes
// and the zero padding stays in memory.
TEST(BmpLoaderTest, KeepsRowPaddingAndFileOrder)
{
    const Image image = load(bmp_file({.rows = row0 + row1}));
    EXPECT_EQ(BGR, image.format);
    EXPECT_EQ(3u, image.width);
    EXPECT_EQ(2u, image.height);
    EXPECT_EQ(12u, image.stride);
    EXPECT_EQ(row0 + row1, memory(image));
}

TEST(BmpLoaderTest, TopDownEqualsBottomUp)
{
    // A negative height marks rows stored from the top. The file gives row1 first, yet the image
    // must start with row0, so the loader has to reverse them.
    const Image image = load(bmp_file({.height = -2, .rows = row1 + row0}), 5);
    EXPECT_EQ(2u, image.height);
    EXPECT_EQ(row0 + row1, memory(image));
}

TEST(BmpLoaderTest, ColorIndicesAndPaddedPixels)
{
    // One byte per pixel gives rows of 3 bytes, padded to a stride of 4.
    const Image indexed = load(
        bmp_file({.height = 2, .bits_per_pixel = 8, .palette = 256, .rows = "\1\2\3\0\4\5\6\0"s}));
    EXPECT_EQ(COLOR_INDEX, indexed.format);
    EXPECT_EQ(4u, indexed.stride);
    EXPECT_EQ("\1\2\3\0\4\5\6\0"s, memory(indexed));

    const Image padded = load(bmp_file(
        {.width = 1, .height = 1, .bits_per_pixel = 32, .info_size = 124, .rows = "bgrx"}));
    EXPECT_EQ(BGRX, padded.format);
    EXPECT_EQ("bgrx", memory(padded));

    // Header bytes beyond the ones read are skipped with the gap.
    EXPECT_EQ(row0 + row1, memory(load(bmp_file({.info_size = 140, .rows = row0 + row1}))));
}

TEST(BmpLoaderTest, ContinuesAfterConsumedSignature)
{
    // The stream starts behind "BM", so the loader must count those two bytes as read to find the
    // later header fields.
    IO::TestStream io(bmp_file({.rows = row0 + row1}).substr(2));
    BmpLoader loader(io, 2);
    Image image;
    loader.load(image);
    EXPECT_EQ(row0 + row1, memory(image));
    EXPECT_THROW(BmpLoader(io, 11), std::invalid_argument);
}

struct ErrorCase {
    BmpSpec spec;
    const char *message;
};

TEST(BmpLoaderTest, RefusesWhatItCannotRead)
{
    const std::string rows = row0 + row1;
    const ErrorCase bad[] = {
        {{.planes = 2, .rows = rows}, "color_planes!=1"},
        {{.info_size = 12, .rows = rows}, "DIB header too short (very old bmp file?)"},
        {{.rows = row0}, "premature end of file"},
        // Sizes from a hostile header are refused before anything is allocated for them.
        {{.width = -3, .rows = rows}, "invalid image dimensions"},
        {{.width = 0, .rows = rows}, "invalid image dimensions"},
        {{.height = 0, .rows = rows}, "invalid image dimensions"},
        {{.height = INT32_MIN, .rows = rows}, "invalid image dimensions"},
        {{.width = INT32_MAX, .bits_per_pixel = 32, .rows = rows}, "image too large"},
        {{.width = 65536, .height = -65536, .rows = rows}, "image too large"},
        // 100 MB promised by a file of 78 bytes: it ends long before.
        {{.width = 10000, .height = 10000, .bits_per_pixel = 8, .rows = rows},
         "premature end of file"},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.message, error_of<bad_image_data>(bmp_file(c.spec)));
    }
    EXPECT_EQ("compression not supported",
              error_of<unsupported_image_format>(
                  bmp_file({.bits_per_pixel = 32, .compression = 3, .rows = rows})));
    EXPECT_EQ("bits per pixel value not supported",
              error_of<unsupported_image_format>(bmp_file({.bits_per_pixel = 16, .rows = rows})));
    EXPECT_EQ("bitmap header mismatch", error_of<bad_image_data>("XM" + bmp_file({}).substr(2)));

    // A data offset inside the headers wraps around and runs off the end.
    std::string inside = bmp_file({.rows = row0 + row1});
    // Byte 10 is the low byte of the data offset. The headers take 14 + 40 = 54 bytes, so an
    // offset of 20 leaves a gap of -34, which is 4294967262 in 32 unsigned bits.
    inside[10] = 20;
    EXPECT_EQ("premature end of file", error_of<bad_image_data>(inside));

    const std::string file = bmp_file({.rows = row0 + row1});
    // Cuts the file at each length from 0 to 77, so the end falls once inside every header field
    // and row.
    for (std::size_t size = 0; size < file.size(); ++size)
        EXPECT_EQ("premature end of file", error_of<bad_image_data>(file.substr(0, size)));
}

TEST(BmpLoaderTest, Detect)
{
    EXPECT_TRUE(BmpLoader::detect("BM"));
    EXPECT_TRUE(BmpLoader::detect("BMP"));
    EXPECT_FALSE(BmpLoader::detect("B"));
    EXPECT_FALSE(BmpLoader::detect("MB"));
}

} // namespace
} // namespace Qor::Graphics
