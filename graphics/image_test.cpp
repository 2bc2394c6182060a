/*
 * Tests how ImageLoader picks a decoder from the first bytes of a stream, and how Image loads,
 * copies and limits its pixels. A test loader registers beside the built-in ones and records the
 * signature it is shown, which makes the order and the padding of signatures visible. The registry
 * is shared by the whole process, so loaders registered here stay present for the tests that
 * follow.
 */
#include "graphics/bad_image_data.h"
#include "graphics/bmploader.h"
#include "graphics/image.h"
#include "graphics/jpegloader.h"
#include "graphics/pngloader.h"
#include "graphics/registeredimageloader.h"
#include "graphics/testimages.h"
#include "graphics/unsupported_image_format.h"
#include "io/file_not_found.h"
#include "io/memory.h"
#include "io/testdir.h"
#include "io/teststream.h"

#include <memory>
#include <string>
#include <thread>

#include <algorithm>
#include <gtest/gtest.h>

namespace Qor::Graphics {
namespace {

// A loader of this test's own format "QORTEST", which also claims everything starting with "BM":
// the BMP loader's shorter signature sorts it first, so it still gets bitmaps.
class TestLoader : public RegisteredImageLoader<TestLoader> {
public:
    static constexpr unsigned signature_size = 8;
    // What the last detect() call was given. It is static because detect() runs before any loader
    // object exists.
    static inline std::string last_signature;

    explicit TestLoader(IO::Seekable &io);

    static bool detect(const std::string &signature)
    {
        last_signature = signature;
        return signature.starts_with("QORTEST") || signature.starts_with("BM");
    }

    // Fills a 1 x 1 luminance picture with the byte after the signature.
    void load(Image &image) override
    {
        // Eight signature bytes and one pixel. The signature can be read again here because
        // open_io() rewinds the stream after detection.
        char bytes[9] = {};
        io_.read(bytes, 9);
        image.format = LUMINANCE;
        image.width = image.height = image.stride = 1;
        image.allocate_pixels();
        image.pixels[0] = bytes[8];
    }

private:
    IO::Seekable &io_;
};

// Out of line, so that the registration is instantiated.
TestLoader::TestLoader(IO::Seekable &io)
    : io_(io)
{}

// Checks the dynamic type of the loader that was picked; nothing is decoded.
template <typename Loader>
bool opens_as(const std::string &data)
{
    IO::Memory io(data.data(), unsigned(data.size()));
    const auto loader = ImageLoader::open_io(io);
    return dynamic_cast<Loader *>(loader.get()) != nullptr;
}

// Returns the text of the expected exception. ADD_FAILURE is used because FAIL returns without a
// value and so cannot stand in a function that returns a string.
std::string unsupported_message(const std::string &data)
{
    IO::Memory io(data.data(), unsigned(data.size()));
    try {
        ImageLoader::open_io(io);
    } catch (const unsupported_image_format &e) {
        return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

// The length is given because the data holds zero bytes, at which a plain literal would end: 6
// letters and 5 bytes make 11.
const std::string gif = std::string("GIF89a\x03\x00\x02\x00\x80", 11);

TEST(ImageLoaderTest, PicksTheLoaderBySignature)
{
    EXPECT_TRUE(opens_as<PngLoader>("\x89PNG\r\n\x1a\n"));
    EXPECT_TRUE(opens_as<JpegLoader>("\xFF\xD8\xFF\xE0"));
    EXPECT_TRUE(opens_as<BmpLoader>("BM"));
    // Both the BMP loader and TestLoader claim this data, so it shows that the shorter signature
    // is tried first.
    EXPECT_TRUE(opens_as<BmpLoader>("BMQORTEST"));
    EXPECT_TRUE(opens_as<TestLoader>("QORTEST!"));
}

TEST(ImageLoaderTest, SignatureHasTheLargestSizePaddedWithZeros)
{
    // No loader accepts "GI", so the search gets as far as TestLoader, which records the
    // signature: 2 bytes read and 6 zeros added.
    unsupported_message("GI");
    EXPECT_EQ(std::string("GI\0\0\0\0\0\0", 8), TestLoader::last_signature);
}

TEST(ImageLoaderTest, UnknownDataListsItsFirstBytes)
{
    // Only 8 of the 11 bytes are listed, the largest signature size.
    EXPECT_EQ("47 49 46 38 39 61 03 00", unsupported_message(gif));
    // The message lists the bytes that were read, without the zeros added for detection.
    EXPECT_EQ("00 01", unsupported_message(std::string("\0\1", 2)));
    EXPECT_EQ("FF D8 FE E0", unsupported_message("\xFF\xD8\xFE\xE0"));
    // Empty data still goes through detection, as eight zeros, but has no bytes to list.
    EXPECT_EQ("", unsupported_message(""));
}

TEST(ImageLoaderTest, StreamIsRewound)
{
    IO::TestStream unknown(gif);
    unknown.max_read = 3;
    EXPECT_THROW(ImageLoader::open_io(unknown), unsupported_image_format);
    // The rewind comes before the throw, so a caller can try the stream in some other way.
    EXPECT_EQ(0, unknown.tell());

    IO::TestStream bitmap("BM and more");
    ImageLoader::open_io(bitmap);
    EXPECT_EQ(0, bitmap.tell());
}

// A loader type registered while the process runs, which leaves the registry to be sorted again
// at the next use, as at the start. It takes no data.
class LateRegistration : public ImageLoader::RegisterBase {
public:
    // The shortest signature sorts it to the front, but detect() refuses everything, so it never
    // changes which loader is picked.
    unsigned get_signature_size() const override { return 1; }
    bool detect(const std::string &) const override { return false; }
    std::unique_ptr<ImageLoader> create(IO::Seekable &) const override { return nullptr; }
};

// Registering marks the list unsorted, so whichever thread comes first sorts it under the
// registry's mutex while the other may be asking for it. The object is static because the registry
// keeps a plain pointer to it and never removes it.
TEST(ImageLoaderTest, ThreadsMayOpenTheirFirstImagesAtOnce)
{
    // Registrations are for good.
    static LateRegistration late;
    auto open_bitmaps = [] {
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(opens_as<BmpLoader>("BMQORTEST"));
    };
    std::thread a(open_bitmaps);
    std::thread b(open_bitmaps);
    a.join();
    b.join();
}

TEST(ImageTest, LoadsThroughTheRegistry)
{
    // Nine bytes: the signature and the pixel value 0x2A.
    IO::Memory io("QORTEST!\x2A", 9);
    Image image;
    image.load_io(io);
    EXPECT_EQ(LUMINANCE, image.format);
    EXPECT_EQ(0x2A, image.pixels[0]);

    // Two bytes are enough to pick the BMP loader but not to decode, so the error comes from
    // loading and not from detection.
    IO::Memory bm("BM", 2);
    try {
        image.load_io(bm);
        FAIL() << "no error";
    } catch (const bad_image_data &e) {
        EXPECT_STREQ("premature end of file", e.what());
    }
}

TEST(ImageTest, LoadsFiles)
{
    const IO::TestDir dir;
    Image image;
    image.load_file(dir.create(
        "one.png",
        TestImages::png_file(
            {.width = 1, .height = 1, .color_type = PNG_COLOR_TYPE_GRAY, .rows = "\x7F"})));
    EXPECT_EQ(LUMINANCE, image.format);
    EXPECT_EQ(0x7F, image.pixels[0]);

    const std::string path = dir.create("picture.gif", gif);
    try {
        image.load_file(path);
        FAIL() << "no error";
    } catch (const unsupported_image_format &e) {
        // open_file() puts the file name in front of the message from open_io().
        EXPECT_EQ(path + ": 47 49 46 38 39 61 03 00", e.what());
    }
    EXPECT_THROW(image.load_file(dir.path("missing.png")), IO::file_not_found);
}

TEST(ImageTest, CopiesOwnTheirPixels)
{
    Image empty;
    EXPECT_EQ(RGB, empty.format);
    EXPECT_EQ(nullptr, Image(empty).pixels);

    Image image;
    image.format = BGRA;
    image.width = 1;
    image.height = 2;
    image.stride = 4;
    image.allocate_pixels();
    // Two rows of 4 bytes fill the 8-byte buffer.
    std::fill_n(image.pixels, 8, 'a');

    Image copy(image);
    // A write to the copy must not show in the original.
    copy.pixels[0] = 'b';
    EXPECT_EQ('a', image.pixels[0]);
    EXPECT_EQ(BGRA, copy.format);
    EXPECT_EQ(std::string(8, 'a'), std::string(image.pixels, 8));

    Image assigned;
    assigned = copy;
    const char *const pixels = assigned.pixels;
    assigned = *&assigned;
    EXPECT_EQ(pixels, assigned.pixels); // a pointer taken before stays valid
    EXPECT_EQ("baaaaaaa", std::string(assigned.pixels, 8));
    // Assigning an empty image drops the old buffer and leaves null.
    assigned = empty;
    EXPECT_EQ(nullptr, assigned.pixels);
    EXPECT_EQ(0u, assigned.height);
}

TEST(ImageTest, RefusesHugeBuffers)
{
    // 8192 rows of 32768 bytes are 2^13 * 2^15 = 2^28, exactly the limit, which is still allowed.
    // One more row exceeds it.
    EXPECT_EQ(Image::max_buffer_size, Image::buffer_size(8192, 8192 * 4));
    EXPECT_THROW(Image::buffer_size(8193, 8192 * 4), bad_image_data);
    // In 32 bits this product would wrap round to 1 and pass; the 64-bit product is refused.
    EXPECT_THROW(Image::buffer_size(~0u, ~0u), bad_image_data);
}

} // namespace
} // namespace Qor::Graphics
