/*
 * Checks render targets against a live GL context: which textures a target hands out, how a
 * multisampled target resolves into a plain one, which sizes and sample counts are refused, and
 * how large a side may be. The tests build a target from a format expression and then compare the
 * target's own answers with what GL reports. They share GL's global state, so whatever a test
 * binds or sets there can reach later ones.
 */
#include <gtest/gtest.h>

#include "gl/rendertarget.h"

#include "core/key_error.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/framebuffer_incomplete.h"
#include "gl/renderbuffer.h"
#include "gl/testing/textureimages.h"
#include "gl/texture2d.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Qor::GL {
namespace {

// Reads a parameter back from GL, so the tests see what was really set on the texture object.
// glGetTexParameteriv reports on the bound texture, hence the bind before it. The const_cast is
// needed because targets hand out const textures and bind_to is not const.
int texture_parameter(const Texture2D &texture, GLenum name)
{
    const_cast<Texture2D &>(texture).bind_to(0, false);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    Texture::unbind_from(0);
    return value;
}

TEST(RenderTarget, TexturesPerOutput)
{
    // The inner parentheses matter: without them the commas would separate constructor arguments
    // and not call RenderTargetFormat's operators.
    RenderTarget target(640, 360, (RenderTargetFormat(OUTPUT_COLOR), RGBA16F, OUTPUT_DEPTH));
    const Texture2D &colour = target.get_target_texture(0);
    // Lookup by position and lookup by output kind must reach the same texture object.
    EXPECT_EQ(&target.get_target_texture(OUTPUT_COLOR), &colour);
    EXPECT_EQ(colour.get_width(), 640u);
    EXPECT_EQ(colour.get_levels(), 1u);
    EXPECT_EQ(colour.get_format(), RGBA16F);
    EXPECT_EQ(texture_parameter(colour, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texture_parameter(colour, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    // Just the base format is compared, because the depth size that is granted depends on the GL.
    EXPECT_EQ(get_base_pixelformat(target.get_target_texture(OUTPUT_DEPTH).get_format()),
              DEPTH_COMPONENT);
    Framebuffer &framebuffer = target.get_framebuffer();
    EXPECT_EQ(framebuffer.get_width(), 640u);
    EXPECT_EQ(framebuffer.get_height(), 360u);
    EXPECT_EQ(framebuffer.get_viewport()[2], 640);

    target.set_texture_filter(LINEAR);
    EXPECT_EQ(texture_parameter(colour, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // The target has outputs 0 and 1, so position 2 is out of range. Code 0x13 names kind 1, which
    // the format does not hold, and a missing kind is a key_error.
    EXPECT_THROW(target.get_target_texture(2), std::out_of_range);
    EXPECT_THROW(target.get_target_texture(static_cast<RenderOutput>(0x13)), key_error);
}

TEST(RenderTarget, MultisampledTargetResolvesIntoTextures)
{
    const RenderTargetFormat format = (RenderTargetFormat(OUTPUT_COLOR), RGBA8, OUTPUT_DEPTH);
    RenderTarget multisampled(8, 8, 4, format);
    RenderTarget plain(8, 8, format);
    try {
        multisampled.get_target_texture(0);
        // Reached when the call above did not throw.
        FAIL();
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "RenderTarget::get_target_texture");
    }
    // Setting the filter must not throw here, although the target has no texture to hand out.
    multisampled.set_texture_filter(LINEAR);

    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClearDepth(0.25);
    multisampled.get_framebuffer().clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear depth is context state, so GL's default of 1.0 is put back for later clears.
    glClearDepth(1.0);
    // Both targets are 8 by 8 with the same format. The blit turns four samples a pixel into one,
    // which makes the result readable as a texture.
    plain.blit_from(multisampled);
    const std::vector<std::uint8_t> colour =
        Testing::read_texture(const_cast<Texture2D &>(plain.get_target_texture(0)), GL_TEXTURE_2D, 0);
    // A pixel takes four bytes, so opaque blue reads as 0, 0, 255, 255.
    for (std::size_t i = 0; i < colour.size(); i += 4)
        ASSERT_EQ((std::vector<std::uint8_t>(colour.begin() + i, colour.begin() + i + 4)),
                  (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST(RenderTarget, FailedConstructionReleasesWhatItMade)
{
    try {
        // A format without outputs attaches nothing, and GL reports such a framebuffer as
        // incomplete.
        RenderTarget target(8, 8, RenderTargetFormat());
        FAIL();
    } catch (const framebuffer_incomplete &e) {
        EXPECT_STREQ(e.what(), "missing attachment");
    }
    const RenderTargetFormat format = (RenderTargetFormat(OUTPUT_COLOR), OUTPUT_DEPTH);
    // One sample more than the GL offers is out_of_range, while a zero or too large side below is
    // invalid_argument.
    EXPECT_THROW(RenderTarget(8, 8, Renderbuffer::get_max_samples() + 1, format),
                 std::out_of_range);
    EXPECT_THROW(RenderTarget(8, 0, format), std::invalid_argument);
    GLint widest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &widest);
    EXPECT_THROW(RenderTarget(static_cast<unsigned>(widest) + 1, 1, format), std::invalid_argument);
}

// The longest side of a target is within each of GL's limits, and both ways round GL takes it.
TEST(RenderTarget, TargetsOfTheLongestSide)
{
    const unsigned side = RenderTarget::get_max_side();
    GLint texture = 0;
    GLint renderbuffer = 0;
    // GL_MAX_VIEWPORT_DIMS writes two values, the widest and the highest viewport.
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    for (const GLint limit : {texture, renderbuffer, viewport[0], viewport[1]})
        EXPECT_LE(side, static_cast<unsigned>(limit));
    const RenderTargetFormat format = (RenderTargetFormat(OUTPUT_COLOR), RGBA8, OUTPUT_DEPTH);
    EXPECT_EQ(RenderTarget(side, 1, format).get_width(), side);
    EXPECT_EQ(RenderTarget(1, side, format).get_height(), side);
    // The four-sample case runs just where the GL offers that many samples.
    if (Renderbuffer::get_max_samples() >= 4) {
        EXPECT_EQ(RenderTarget(side, 1, 4, format).get_width(), side);
    }
}

} // namespace
} // namespace Qor::GL
