/*
 * Checks PixelStore against the unpack values read back from a live GL context: when values reach
 * GL, what happens as stores are bound, restored and destroyed, and which image strides from_image
 * accepts. The binding is global, so the fixture unbinds after each of its tests.
 */
#include <gtest/gtest.h>

#include "gl/pixelstore.h"

#include "gl/bindrestore.h"
#include "gl/extensions/arb_depth_buffer_float.h"
#include "gl/extensions/utils.h"
#include "gl/pixelformat.h"
#include "graphics/image.h"

#include <stdexcept>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

struct Unpack {
    int row_length, skip_pixels, skip_rows, alignment;
};

Unpack read_unpack()
{
    return {get_i(GL_UNPACK_ROW_LENGTH), get_i(GL_UNPACK_SKIP_PIXELS), get_i(GL_UNPACK_SKIP_ROWS),
            get_i(GL_UNPACK_ALIGNMENT)};
}

// Compares field by field, so that a failure names the parameter that differs.
void expect_unpack(const Unpack &expected)
{
    const Unpack actual = read_unpack();
    EXPECT_EQ(actual.row_length, expected.row_length);
    EXPECT_EQ(actual.skip_pixels, expected.skip_pixels);
    EXPECT_EQ(actual.skip_rows, expected.skip_rows);
    EXPECT_EQ(actual.alignment, expected.alignment);
}

// GL's initial values, which are also those of the default store.
constexpr Unpack defaults{0, 0, 0, 4};

class PixelStoreTest : public ::testing::Test {
protected:
    // Runs after the test body's local stores are gone and brings back the default values, even if
    // the test stopped early.
    ~PixelStoreTest() override { PixelStore::unbind(); }
};

TEST_F(PixelStoreTest, AppliesOnlyWhileCurrent)
{
    PixelStore store;
    store.set_source_size(7, 0);
    store.set_skip(1, 2, 0);
    store.set_alignment(1);
    // The store has three changed settings by now, but GL must not see them before bind.
    expect_unpack(defaults);

    store.bind();
    EXPECT_EQ(PixelStore::current(), &store);
    expect_unpack({7, 1, 2, 1});
    // On the current store a setter reaches GL at once, without another bind.
    store.set_alignment(8);
    expect_unpack({7, 1, 2, 8});

    PixelStore::unbind();
    expect_unpack(defaults);
    EXPECT_NE(PixelStore::current(), &store);
}

TEST_F(PixelStoreTest, ScopedBindingRestoresThePreviousStore)
{
    PixelStore outer;
    outer.set_alignment(2);
    outer.bind();
    {
        PixelStore inner;
        inner.set_source_size(3, 0);
        // Declared after inner, so it is destroyed first: outer is current again when inner's
        // destructor runs, which then leaves the binding alone.
        BindRestore<PixelStore> scope(inner);
        expect_unpack({3, 0, 0, 4});
    }
    EXPECT_EQ(PixelStore::current(), &outer);
    expect_unpack({0, 0, 0, 2});
}

// Otherwise the current pointer would dangle and GL would keep the dead store's alignment of 1.
TEST_F(PixelStoreTest, DestroyingTheCurrentStoreBindsTheDefault)
{
    {
        PixelStore store;
        store.set_alignment(1);
        store.bind();
        expect_unpack({0, 0, 0, 1});
    }
    ASSERT_NE(PixelStore::current(), nullptr);
    expect_unpack(defaults);
    EXPECT_EQ(PixelStore::effective().get_alignment(), 4u);
}

// from_image reads only the format, width and stride, so no pixels are needed.
Graphics::Image image_of(Graphics::PixelFormat format, unsigned width, unsigned stride)
{
    Graphics::Image image;
    image.format = format;
    image.width = width;
    image.height = 1;
    image.stride = stride;
    return image;
}

TEST_F(PixelStoreTest, FromImage)
{
    // The row length comes from the stride, not the width: LUMINANCE_ALPHA with width 3 and stride
    // 8 gives 8 / 2 = 4 pixels.
    const struct {
        Graphics::PixelFormat format;
        unsigned width, stride, row_length, alignment;
    } cases[] = {
        {Graphics::RGB, 5, 15, 5, 1},
        {Graphics::RGB, 5, 16, 5, 8}, // padded to a multiple of 8
        {Graphics::RGB, 2, 6, 2, 2},
        {Graphics::RGBA, 3, 12, 3, 4},
        {Graphics::BGRX, 1024, 4096, 1024, 8},
        {Graphics::LUMINANCE, 5, 5, 5, 1},
        {Graphics::LUMINANCE_ALPHA, 3, 8, 4, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stride);
        const PixelStore store = PixelStore::from_image(image_of(c.format, c.width, c.stride));
        EXPECT_EQ(store.get_row_length(), c.row_length);
        EXPECT_EQ(store.get_alignment(), c.alignment);
        EXPECT_EQ(store.get_image_height(), 0u);
        // The round trip matters most: the derived values must reproduce the image's stride
        // exactly.
        EXPECT_EQ(store.get_row_stride(c.width, get_component_count(
                                                     pixelformat_from_graphics(c.format))),
                  c.stride);
    }
}

TEST_F(PixelStoreTest, FromImageRefusesStridesGlCannotExpress)
{
    // In the last row, 10 bytes hold 2 RGBA pixels with alignment 2, but their 8 bytes need no
    // padding and never reach 10.
    const struct {
        Graphics::PixelFormat format;
        unsigned width, stride;
    } cases[] = {
        {Graphics::RGB, 0, 0},
        {Graphics::RGB, 5, 14},    // shorter than a row
        {Graphics::RGB, 5, 17},    // alignment 1, not whole pixels
        {Graphics::RGBA, 3, 14},   // alignment 2, not whole pixels
        {Graphics::RGB, 5, 26},    // alignment 2 pads 8 pixels to 24 bytes, 9 to 28
        {Graphics::RGBA, 2, 10},
    };
    for (const auto &c : cases)
        EXPECT_THROW(PixelStore::from_image(image_of(c.format, c.width, c.stride)),
                     std::invalid_argument)
            << c.stride;
    // The stride would be fine here; the exception comes from the lookup of the client format.
    EXPECT_THROW(PixelStore::from_image(image_of(Graphics::COLOR_INDEX, 4, 4)),
                 std::invalid_argument);
}

// The choice depends on the context, so this needs live GL. The second check starts from a 2-byte
// format to show that the default replaces the size given.
TEST(PixelFormatGl, DepthOfFourBytesFollowsTheFloatExtension)
{
    EXPECT_EQ(get_sized_pixelformat(DEPTH_COMPONENT, 4),
              ARB_depth_buffer_float ? DEPTH_COMPONENT32F : DEPTH_COMPONENT32);
    EXPECT_EQ(get_default_sized_pixelformat(DEPTH_COMPONENT16),
              get_sized_pixelformat(DEPTH_COMPONENT, 4));
}

} // namespace
} // namespace Qor::GL
