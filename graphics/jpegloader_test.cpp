#include "graphics/bad_image_data.h"
#include "graphics/image.h"
#include "graphics/jpegloader.h"
#include "graphics/testimages.h"
#include "io/memory.h"
#include "io/teststream.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace Qor::Graphics {
namespace {

using TestImages::jpeg_file;

Image load(const std::string &file)
{
    return TestImages::load<JpegLoader>(file);
}

std::string bad_data_message(IO::Seekable &io)
{
    return TestImages::error_of<JpegLoader>(io);
}

bool near(int expected, char actual)
{
    return std::abs(expected - int(static_cast<unsigned char>(actual))) <= 2;
}

// Every row of the picture one grey level, from dark at the top to light at the bottom.
std::string grey_rows(unsigned width, unsigned height)
{
    std::string rows;
    for (unsigned r = 0; r < height; ++r)
        rows += std::string(width, char(r * 16));
    return rows;
}

TEST(JpegLoaderTest, GreyBecomesRgbBottomRowFirst)
{
    // 13 rows: the decoder's batches of up to 8 lines end early.
    const Image image = load(jpeg_file(16, 13, 1, grey_rows(16, 13)));
    EXPECT_EQ(RGB, image.format);
    EXPECT_EQ(16u, image.width);
    EXPECT_EQ(13u, image.height);
    EXPECT_EQ(48u, image.stride);
    for (unsigned row = 0; row < 13; ++row) {
        const int level = int(12 - row) * 16;
        for (unsigned byte = 0; byte < 48; ++byte)
            ASSERT_TRUE(near(level, image.pixels[row * 48 + byte])) << row << ' ' << byte;
    }
}

TEST(JpegLoaderTest, DecodesColourAtOddSizes)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        // Red above, blue below.
        std::string rows;
        for (unsigned r = 0; r < 11; ++r)
            for (unsigned c = 0; c < 9; ++c)
                rows += r < 6 ? std::string("\xFF\0\0", 3) : std::string("\0\0\xFF", 3);
        const Image image = load(jpeg_file(9, 11, 3, rows, progressive));
        EXPECT_EQ(27u, image.stride);
        EXPECT_EQ(11u, image.height);
        const char *bottom = image.pixels;
        const char *top = image.pixels + 10 * 27;
        EXPECT_TRUE(near(0, bottom[0]) && near(0, bottom[1]) && near(255, bottom[2]));
        EXPECT_TRUE(near(255, top[24]) && near(0, top[25]) && near(0, top[26]));
    }
}

TEST(JpegLoaderTest, CutFilesNeverReadPastTheData)
{
    const std::string file = jpeg_file(24, 20, 3, std::string(24 * 20 * 3, 'x'));
    for (std::size_t size = 0; size < file.size(); ++size) {
        SCOPED_TRACE(size);
        // A cut inside the picture data decodes what is there; one in the headers is an error.
        const std::string cut = file.substr(0, size);
        try {
            const Image image = load(cut);
            EXPECT_EQ(20u, image.height);
        } catch (const bad_image_data &) {
        }
    }
    IO::TestStream io(file.substr(0, 100));
    io.max_read = 7;
    EXPECT_FALSE(bad_data_message(io).empty());
}

// Fails every read.
class FailingStream : public IO::TestStream {
public:
    using TestStream::TestStream;

protected:
    unsigned do_read(char *, unsigned) override { throw std::runtime_error("device lost"); }
};

TEST(JpegLoaderTest, StreamErrorsBecomeBadData)
{
    FailingStream failing("\xFF\xD8\xFF");
    EXPECT_EQ("device lost", bad_data_message(failing));

    // A marker segment longer than the data: skipping it seeks past the end.
    const std::string skip("\xFF\xD8\xFF\xE2\xFF\xF0 short", 12);
    IO::Memory io(skip.data(), unsigned(skip.size()));
    const std::string message = bad_data_message(io);
    EXPECT_NE(std::string::npos, message.find("CUR+")) << message;
}

TEST(JpegLoaderTest, Detect)
{
    EXPECT_TRUE(JpegLoader::detect("\xFF\xD8\xFF"));
    EXPECT_FALSE(JpegLoader::detect("\xFF\xD8"));
    EXPECT_FALSE(JpegLoader::detect("\xFF\xD8\xFE"));
}

} // namespace
} // namespace Qor::Graphics
