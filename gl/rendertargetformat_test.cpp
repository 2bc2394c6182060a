/*
 * Checks the output codes that format expressions produce, the formats and lengths they refuse,
 * and the texts for framebuffer status values. The cases sit in tables of plain numbers, so a
 * change to the bit layout of the codes shows up here. No GL calls are made directly.
 */
#include "gl/rendertargetformat.h"

#include "gl/extensions/invalid_operation.h"
#include "gl/framebuffer_incomplete.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace Qor::GL {
namespace {

// Widens the outputs to unsigned, so that they compare with, and print as, plain numbers.
std::vector<unsigned> codes(const RenderTargetFormat &format)
{
    std::vector<unsigned> result;
    for (RenderOutput output : format)
        result.push_back(output);
    return result;
}

// One output, the format applied to it and the code expected; the refusal test leaves the code at
// 0 and does not read it.
struct Refinement {
    RenderOutput output;
    PixelFormat format;
    unsigned code;
};

TEST(RenderTargetFormat, PixelFormatsRefineTheLastOutput)
{
    // RGB32F has four bytes and three components: 3 << 2 | 2 is 0x0E. DEPTH_COMPONENT24 has three
    // bytes and one component: 0xC0 | 2 << 2 is 0xC8.
    const Refinement cases[] = {
        {OUTPUT_COLOR, RGBA16F, 0x0B}, {OUTPUT_COLOR, RGB, 0x02},
        {OUTPUT_COLOR, RED, 0x00},     {OUTPUT_COLOR, RGB32F, 0x0E},
        {OUTPUT_COLOR, RG16F, 0x09},   {OUTPUT_COLOR, RGBA8, 0x07},
        {OUTPUT_DEPTH, DEPTH_COMPONENT24, 0xC8}, {OUTPUT_DEPTH, DEPTH_COMPONENT16, 0xC4},
        {OUTPUT_DEPTH, DEPTH_COMPONENT, 0xC0},
    };
    for (const Refinement &c : cases) {
        // Adds the code to a failure's message, since the cases share the same lines.
        SCOPED_TRACE(c.code);
        const RenderTargetFormat format = (RenderTargetFormat(c.output), c.format);
        EXPECT_EQ(codes(format), std::vector<unsigned>{c.code});
        // Every accepted format comes back (32-bit depth depends on the GL).
        EXPECT_EQ(get_output_pixelformat(static_cast<RenderOutput>(c.code)), c.format);
    }
}

TEST(RenderTargetFormat, UnsuitableFormatsAreRefused)
{
    const Refinement cases[] = {
        {OUTPUT_COLOR, SRGB8_ALPHA8, 0}, {OUTPUT_COLOR, LUMINANCE, 0},
        {OUTPUT_COLOR, DEPTH_COMPONENT16, 0}, {OUTPUT_COLOR, BGRA, 0},
        {OUTPUT_DEPTH, RGB, 0},
    };
    for (const Refinement &c : cases) {
        SCOPED_TRACE(c.format);
        try {
            // The cast discards the result on purpose; the exception is what counts.
            static_cast<void>((RenderTargetFormat(c.output), c.format));
            FAIL();
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "RenderTargetformat::operator,");
        }
    }
    try {
        // With no output before it, a pixel format has nothing to refine.
        static_cast<void>((RenderTargetFormat(), RGBA8));
        FAIL();
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "RenderTargetFormat::operator,");
    }
}

TEST(RenderTargetFormat, OutputsKeepTheirOrderUpToSeven)
{
    const RenderTargetFormat start(OUTPUT_COLOR);
    const RenderTargetFormat format = (start, RGBA16F, OUTPUT_DEPTH);
    // The start still has its own code after being extended, as the operators return copies.
    EXPECT_EQ(codes(start), std::vector<unsigned>{0x03});
    EXPECT_EQ(codes(format), (std::vector<unsigned>{0x0B, 0xCC}));
    // A refined code and the plain OUTPUT_COLOR both find position 0, because lookup ignores the
    // low four bits.
    EXPECT_EQ(format.index(static_cast<RenderOutput>(0x0B)), 0);
    EXPECT_EQ(format.index(OUTPUT_COLOR), 0);
    EXPECT_EQ(format.index(OUTPUT_DEPTH), 1);
    EXPECT_EQ(format.index(static_cast<RenderOutput>(0x13)), -1);

    RenderTargetFormat full;
    // Fills all seven places with the codes 0x03, 0x13 and so on up to 0x63, one kind each.
    for (unsigned i = 0; i < 7; ++i)
        full = (full, static_cast<RenderOutput>(i << 4 | 3));
    EXPECT_EQ(full.size(), 7u);
    // 0x60 differs from the stored 0x63 in its low bits alone, so it is found at position 6.
    EXPECT_EQ(full.index(static_cast<RenderOutput>(0x60)), 6);
    // An eighth output does not fit.
    EXPECT_THROW(static_cast<void>((full, OUTPUT_DEPTH)), invalid_operation);
}

TEST(FramebufferStatus, Texts)
{
    // The last two rows cover values without a text of their own, which appear as hexadecimal
    // numbers, with a bare 0 for zero.
    const std::pair<GLenum, const char *> cases[] = {
        {0x8CD6, "incomplete attachment"},
        {0x8CD7, "missing attachment"},
        {0x8CD9, "mismatched attachment dimensions"},
        {0x8CDA, "mismatched attachment formats"},
        {0x8CDB, "missing draw buffer attachment"},
        {0x8CDC, "missing read buffer attachment"},
        {0x8CDD, "unsupported"},
        {0x8D56, "mismatched attachment sample counts"},
        {0x8DA8, "mismatched attachment layering"},
        {0x8DA9, "mismatched attachment layer counts"},
        {0x8CD8, "0x8cd8"},
        {0, "0"},
    };
    for (const auto &[status, text] : cases) {
        EXPECT_EQ(framebuffer_status_text(status), text);
        EXPECT_STREQ(framebuffer_incomplete(status).what(), text);
    }
}

} // namespace
} // namespace Qor::GL
