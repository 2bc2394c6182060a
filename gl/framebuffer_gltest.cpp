/*
 * Exercises framebuffers and renderbuffers in a live GL context and compares what the objects
 * report with what GL itself returns for bindings, viewport, draw buffers and pixels. The fixture
 * binds the system framebuffer around each test, so a test can count on binding 0 at its start.
 * Two of the helpers, gl_draw_buffers and read_pixel, bind the framebuffer they are given and
 * leave it bound, so checks of the current binding have to come before them. An attachment change
 * may wait in the object until a bind or blit, which is why tests that query GL directly bind
 * first.
 */
#include <gtest/gtest.h>

#include "gl/framebuffer.h"

#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/utils.h"
#include "gl/framebuffer_incomplete.h"
#include "gl/renderbuffer.h"
#include "gl/testing/textureimages.h"
#include "gl/texture2d.h"
#include "gl/texture2darray.h"
#include "gl/texture3d.h"
#include "gl/texturecube.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Qor::GL {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// The GL binding is shared by the whole process: SetUp covers what earlier tests left bound,
// TearDown what this one leaves, even after an early return from FAIL.
class FramebufferTest : public testing::Test {
protected:
    void SetUp() override { Framebuffer::unbind(); }
    void TearDown() override { Framebuffer::unbind(); }
};

// GL writes x, y, width and height, the same order as in viewport_of, so the two results compare
// directly.
std::array<int, 4> gl_viewport()
{
    std::array<int, 4> values{};
    glGetIntegerv(GL_VIEWPORT, values.data());
    return values;
}

std::array<int, 4> viewport_of(const Framebuffer &framebuffer)
{
    const int *v = framebuffer.get_viewport();
    return {v[0], v[1], v[2], v[3]};
}

// Leaves the framebuffer bound, because glReadPixels reads from the bound one. Coordinates count
// from the bottom left corner.
Pixel read_pixel(Framebuffer &framebuffer, int x, int y)
{
    framebuffer.bind();
    Pixel pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// The clear colour is global GL state and stays changed afterwards. Alpha is fixed at 1, so
// clearing RGBA8 to (0, 1, 0) reads back as {0, 255, 0, 255}.
void clear_to(Framebuffer &framebuffer, float r, float g, float b)
{
    glClearColor(r, g, b, 1.0f);
    framebuffer.clear(GL_COLOR_BUFFER_BIT);
}

// The draw buffers and the read buffer that GL holds for a framebuffer.
std::vector<int> gl_draw_buffers(Framebuffer &framebuffer, int count)
{
    // GL answers these queries for the bound framebuffer. The result has count + 1 values, the
    // read buffer last.
    framebuffer.bind();
    std::vector<int> buffers;
    for (int i = 0; i < count; ++i)
        buffers.push_back(get_i(GL_DRAW_BUFFER0 + static_cast<GLenum>(i)));
    buffers.push_back(get_i(GL_READ_BUFFER));
    return buffers;
}

// Reads whichever renderbuffer is bound, so the caller binds the one it means first.
int renderbuffer_parameter(GLenum name)
{
    GLint value = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, name, &value);
    return value;
}

// A renderbuffer that has its storage from construction on. Tests declare these before their
// framebuffers, so the storage outlives the attachments.
struct Sized {
    Renderbuffer buffer;
    Sized(PixelFormat format, unsigned width, unsigned height)
    {
        buffer.storage(format, width, height);
    }
};

TEST_F(FramebufferTest, SystemFramebuffer)
{
    EXPECT_EQ(Framebuffer::current(), &Framebuffer::system());
    EXPECT_EQ(Framebuffer::system().get_id(), 0u);
    EXPECT_EQ(viewport_of(Framebuffer::system()), gl_viewport());
    try {
        // Any id but 0 is refused. FAIL returns from the test, so a missing exception is reported.
        Framebuffer wrapped(5);
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "System framebuffer must have id 0");
    }
    Renderbuffer colour;
    try {
        Framebuffer::system().attach(COLOR_ATTACHMENT0, colour);
        FAIL();
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "Framebuffer::attach");
    }
    try {
        Framebuffer::system().detach(COLOR_ATTACHMENT0);
        FAIL();
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "Framebuffer::detach");
    }
    // The refused calls must not leave an entry behind.
    EXPECT_TRUE(Framebuffer::system().get_attachments().empty());
}

TEST_F(FramebufferTest, SizeFollowsTheFirstAttachedEntry)
{
    // Three distinct sizes, so an expected width shows which entry the framebuffer took it from.
    Sized depth(DEPTH_COMPONENT24, 32, 16), colour(RGBA8, 64, 64), larger(RGBA8, 128, 96);
    Framebuffer framebuffer;
    EXPECT_EQ(framebuffer.get_width(), 0u);
    framebuffer.attach(DEPTH_ATTACHMENT, depth.buffer);
    framebuffer.attach(COLOR_ATTACHMENT0, colour.buffer);
    // Depth was attached first, so its 32x16 counts although a 64x64 colour buffer followed.
    EXPECT_EQ(framebuffer.get_width(), 32u);
    EXPECT_EQ(framebuffer.get_height(), 16u);
    EXPECT_EQ(viewport_of(framebuffer), (std::array<int, 4>{0, 0, 32, 16}));

    // Emptying the first entry hands the size to the next one; the entry stays.
    framebuffer.detach(DEPTH_ATTACHMENT);
    EXPECT_EQ(framebuffer.get_width(), 64u);
    EXPECT_EQ(framebuffer.get_attachments().size(), 2u);

    // A smaller viewport stays when the size changes.
    framebuffer.viewport(10, 10, 20, 20);
    // Attaching to an occupied point replaces what that entry holds, and the size follows to
    // 128x96.
    framebuffer.attach(COLOR_ATTACHMENT0, larger.buffer);
    EXPECT_EQ(framebuffer.get_width(), 128u);
    EXPECT_EQ(viewport_of(framebuffer), (std::array<int, 4>{10, 10, 20, 20}));
    // After the reset the viewport follows the size again, so the next attach moves it to 64x64.
    framebuffer.reset_viewport();
    framebuffer.attach(COLOR_ATTACHMENT0, colour.buffer);
    EXPECT_EQ(viewport_of(framebuffer), (std::array<int, 4>{0, 0, 64, 64}));
}

TEST_F(FramebufferTest, DrawBuffers)
{
    Sized depth(DEPTH_COMPONENT24, 8, 8), colour0(RGBA8, 8, 8), colour1(RGBA8, 8, 8);
    Framebuffer depth_only;
    depth_only.attach(DEPTH_ATTACHMENT, depth.buffer);
    // A new framebuffer object draws to and reads from colour point 0. With depth alone, older GL
    // versions call that incomplete, so both must be GL_NONE.
    EXPECT_EQ(gl_draw_buffers(depth_only, 1), (std::vector<int>{GL_NONE, GL_NONE}));
    depth_only.require_complete();

    // Output n goes to colour point n whatever the order of attaching; a detached colour
    // entry keeps its place.
    Framebuffer two;
    two.attach(COLOR_ATTACHMENT1, colour1.buffer);
    two.attach(COLOR_ATTACHMENT0, colour0.buffer);
    two.detach(COLOR_ATTACHMENT1);
    // The last value is the read buffer: point 0, though point 1 was attached first.
    EXPECT_EQ(gl_draw_buffers(two, 2),
              (std::vector<int>{GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1,
                                GL_COLOR_ATTACHMENT0}));

    // Points above 3 count too; points without an entry get GL_NONE.
    Framebuffer gaps;
    // The enum names colour points up to 3, so point 4 is made by a cast.
    gaps.attach(static_cast<FramebufferAttachment>(COLOR_ATTACHMENT0 + 4), colour0.buffer);
    gaps.attach(COLOR_ATTACHMENT2, colour1.buffer);
    // Outputs 0 to 4 are followed by the read buffer, point 2 here although point 4 was attached
    // first.
    EXPECT_EQ(gl_draw_buffers(gaps, 5),
              (std::vector<int>{GL_NONE, GL_NONE, GL_COLOR_ATTACHMENT2, GL_NONE,
                                GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT2}));
    gaps.require_complete();
}

TEST_F(FramebufferTest, ChangesThatFailedToReachGLStayPending)
{
    Texture2D texture;
    Framebuffer framebuffer;
    // A texture without storage cannot be sent: with direct state access attach throws,
    // otherwise the bind that sends it.
    EXPECT_THROW(
        {
            framebuffer.attach(COLOR_ATTACHMENT0, texture, 0);
            framebuffer.bind();
        },
        invalid_operation);
    // The texture can be attached from here on. Attach is not called again, so the checks below
    // rest on the change kept from the failed attempt.
    texture.storage(RGBA8, 4, 4, 1);
    // Makes the next bind a real change of binding, whatever the failed bind left current.
    Framebuffer::unbind();
    framebuffer.bind();
    GLint name = 0;
    // Asks GL rather than the object, which would list the entry even if GL had never received it.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    EXPECT_EQ(name, static_cast<GLint>(texture.get_id()));
    framebuffer.require_complete();
}

TEST_F(FramebufferTest, ColourPointsBeyondTheDrawBuffersAreRefused)
{
    // The limit depends on the driver. With a limit of 8, point 7 is accepted and point 8 refused.
    const int max = get_i(GL_MAX_DRAW_BUFFERS);
    const auto point = [](int n) {
        return static_cast<FramebufferAttachment>(COLOR_ATTACHMENT0 + n);
    };
    // GL errors of earlier tests in this process.
    while (glGetError() != GL_NO_ERROR) {
    }
    Sized colour(RGBA8, 4, 4);
    Framebuffer framebuffer;
    framebuffer.attach(point(max - 1), colour.buffer);
    try {
        framebuffer.attach(point(max), colour.buffer);
        FAIL();
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "Framebuffer::attach");
    }
    // 31 is the highest colour point GL has a name for, out of range while the limit is below 32.
    // Detach checks the range as attach does.
    EXPECT_THROW(framebuffer.detach(point(31)), std::out_of_range);
    ASSERT_EQ(framebuffer.get_attachments().size(), 1u);
    // Index max - 1 is the last draw buffer; the read buffer follows it at index max.
    EXPECT_EQ(gl_draw_buffers(framebuffer, max).at(max - 1), GL_COLOR_ATTACHMENT0 + max - 1);
    // The range check comes before any GL call, so the refused points raise no GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FramebufferTest, ClearRestoresTheBindingAndViewport)
{
    Sized a_colour(RGBA8, 16, 16), b_colour(RGBA8, 8, 8);
    Framebuffer a, b;
    a.attach(COLOR_ATTACHMENT0, a_colour.buffer);
    b.attach(COLOR_ATTACHMENT0, b_colour.buffer);
    // A viewport unlike either buffer's full size, so a restored one cannot be mistaken for a
    // default.
    a.viewport(1, 2, 3, 4);
    a.bind();
    clear_to(b, 0, 1, 0);
    EXPECT_EQ(Framebuffer::current(), &a);
    EXPECT_EQ(get_i(GL_FRAMEBUFFER_BINDING), static_cast<int>(a.get_id()));
    EXPECT_EQ(gl_viewport(), (std::array<int, 4>{1, 2, 3, 4}));
    // Has to come last, since read_pixel binds b.
    EXPECT_EQ(read_pixel(b, 7, 7), (Pixel{0, 255, 0, 255}));
}

TEST_F(FramebufferTest, ChangesWaitForTheBindWithoutDirectStateAccess)
{
    Sized colour(RGBA8, 8, 8);
    Framebuffer framebuffer;
    framebuffer.attach(COLOR_ATTACHMENT0, colour.buffer);
    // Attaching leaves the binding alone, whether the change is sent at once or held back.
    EXPECT_EQ(Framebuffer::current(), &Framebuffer::system());
    EXPECT_EQ(get_i(GL_FRAMEBUFFER_BINDING), 0);
    framebuffer.bind();
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    EXPECT_EQ(name, static_cast<GLint>(colour.buffer.get_id()));
    // No viewport was set by hand, so the bind applies the full size of the attachment.
    EXPECT_EQ(gl_viewport(), (std::array<int, 4>{0, 0, 8, 8}));
}

TEST_F(FramebufferTest, Status)
{
    Framebuffer empty;
    // A framebuffer without attachments has nothing to draw into, which GL reports with a status
    // of its own.
    EXPECT_EQ(empty.check_status(), static_cast<GLenum>(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT));
    try {
        empty.require_complete();
        FAIL();
    } catch (const framebuffer_incomplete &e) {
        EXPECT_STREQ(e.what(), "missing attachment");
    }
    // Without direct state access a status check has to bind the framebuffer, so the earlier
    // binding must be back afterwards.
    EXPECT_EQ(Framebuffer::current(), &Framebuffer::system());
}

TEST_F(FramebufferTest, DestroyingTheBoundFramebufferBindsTheSystemOne)
{
    Sized colour(RGBA8, 8, 8);
    {
        Framebuffer framebuffer;
        framebuffer.attach(COLOR_ATTACHMENT0, colour.buffer);
        framebuffer.bind();
    }
    // GL returns to binding 0 by itself when a bound framebuffer is deleted, but it keeps the 8x8
    // viewport and knows nothing of Framebuffer::current(); those two depend on the destructor.
    EXPECT_EQ(Framebuffer::current(), &Framebuffer::system());
    EXPECT_EQ(get_i(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(gl_viewport(), viewport_of(Framebuffer::system()));
}

TEST_F(FramebufferTest, BlitSendsPendingAttachmentsOfBothFramebuffers)
{
    Sized red(RGBA8, 8, 8), green(RGBA8, 8, 8), target(RGBA8, 8, 8);
    Framebuffer painter, source, destination;
    painter.attach(COLOR_ATTACHMENT0, green.buffer);
    clear_to(painter, 0, 1, 0);
    // The clear sends the red attachment to GL. If the blit then ignored the pending change to
    // green, GL would still copy red.
    source.attach(COLOR_ATTACHMENT0, red.buffer);
    clear_to(source, 1, 0, 0);
    // Without direct state access these wait in the framebuffers until the blit.
    source.attach(COLOR_ATTACHMENT0, green.buffer);
    destination.attach(COLOR_ATTACHMENT0, target.buffer);
    destination.blit_from(source, GL_COLOR_BUFFER_BIT, false);
    EXPECT_EQ(Framebuffer::current(), &Framebuffer::system());
    EXPECT_EQ(get_i(GL_FRAMEBUFFER_BINDING), 0);
    // Green shows that the new attachment of source arrived, and that destination had its target
    // to receive it.
    EXPECT_EQ(read_pixel(destination, 3, 3), (Pixel{0, 255, 0, 255}));

    // The rectangle form copies to an offset.
    clear_to(destination, 0, 0, 1);
    // Copies a 2x2 square from (0, 0) to (6, 6), covering x and y 6 to 7. Pixel (5, 5) therefore
    // keeps the blue of the clear.
    destination.blit_from(painter, 0, 0, 2, 2, 6, 6, GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(read_pixel(destination, 5, 5), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(read_pixel(destination, 7, 7), (Pixel{0, 255, 0, 255}));
}

TEST_F(FramebufferTest, TextureLevelSizes)
{
    Texture2D wide, thin;
    wide.storage(RGBA8, 256, 128, 0);
    // The width halves to 1 at level 8 (256 >> 8), while the height stays at 1 instead of reaching
    // 0.
    thin.storage(RGBA8, 256, 1, 0);
    // A level of a texture whose chain is not defined cannot be rendered into.
    for (unsigned level = 0; level < thin.get_levels(); ++level)
        thin.allocate(level);
    Framebuffer framebuffer;
    // Level 2 of 256x128 is 64x32. Only sizes are checked for this texture, so its levels need no
    // images.
    framebuffer.attach(COLOR_ATTACHMENT0, wide, 2);
    EXPECT_EQ(framebuffer.get_width(), 64u);
    EXPECT_EQ(framebuffer.get_height(), 32u);
    EXPECT_EQ(viewport_of(framebuffer), (std::array<int, 4>{0, 0, 64, 32}));
    framebuffer.attach(COLOR_ATTACHMENT0, thin, 8);
    EXPECT_EQ(framebuffer.get_width(), 1u);
    EXPECT_EQ(framebuffer.get_height(), 1u);
    framebuffer.require_complete();
}

// Clears one slice, layer or face to green and reads the texture back.
template <typename T, typename Where>
std::vector<std::uint8_t> clear_one(T &texture, GLenum read_target, Where where)
{
    // Where is a template parameter because slices and layers are unsigned numbers and faces are
    // enum values; its type selects the attach overload. The texture is read before the
    // framebuffer is destroyed.
    Framebuffer framebuffer;
    framebuffer.attach(COLOR_ATTACHMENT0, texture, where, 0);
    framebuffer.require_complete();
    clear_to(framebuffer, 0, 1, 0);
    return Testing::read_texture(texture, read_target, 0);
}

// Expected bytes of an RGBA texture that is zero except for count green, opaque bytes from first
// on. Both must be multiples of 4 and end within bytes.
std::vector<std::uint8_t> green_at(std::size_t bytes, std::size_t first, std::size_t count)
{
    std::vector<std::uint8_t> pixels(bytes, 0);
    for (std::size_t i = first; i < first + count; i += 4) {
        pixels[i + 1] = 255;
        pixels[i + 3] = 255;
    }
    return pixels;
}

TEST_F(FramebufferTest, RendersIntoSlicesLayersAndFaces)
{
    // Texels that the clear misses need known contents. The 48 bytes fill three 2x2 slices or
    // layers.
    const std::vector<std::uint8_t> zero(2 * 2 * 3 * 4, 0);
    Texture3D volume;
    volume.storage(RGBA8, 2, 2, 3, 1);
    volume.image(0, RGBA, UNSIGNED_BYTE, zero.data());
    // A slice takes 2 * 2 * 4 = 16 bytes, so slice 2 starts at byte 32.
    EXPECT_EQ(clear_one(volume, GL_TEXTURE_3D, 2u), green_at(48, 32, 16));

    Texture2DArray array;
    array.storage(RGBA8, 2, 2, 3, 1);
    array.image(0, RGBA, UNSIGNED_BYTE, zero.data());
    // Layer 1 starts at byte 16, with untouched layers on both sides of it.
    EXPECT_EQ(clear_one(array, GL_TEXTURE_2D_ARRAY, 1u), green_at(48, 16, 16));

    TextureCube cube;
    cube.storage(RGBA8, 2, 1);
    for (unsigned i = 0; i < 6; ++i)
        cube.image(TextureCube::enumerate_faces(i), 0, RGBA, UNSIGNED_BYTE, zero.data());
    // Faces are read one at a time, so the cleared one is green throughout its 16 bytes and the
    // opposite one must still be zero.
    EXPECT_EQ(clear_one(cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, NEGATIVE_Z), green_at(16, 0, 16));
    EXPECT_EQ(Testing::read_texture(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 0),
              std::vector<std::uint8_t>(16, 0));
}

TEST_F(FramebufferTest, RenderbufferStorage)
{
    Renderbuffer plain, zero_samples;
    plain.storage(RGBA, 6, 4);
    // Zero samples must give the same result as plain storage, so both go through the same checks.
    zero_samples.storage_multisample(0, RGBA, 6, 4);
    for (const Renderbuffer *buffer : {&plain, &zero_samples}) {
        EXPECT_EQ(buffer->get_width(), 6u);
        EXPECT_EQ(buffer->get_height(), 4u);
        buffer->bind();
        EXPECT_EQ(get_i(GL_RENDERBUFFER_BINDING), static_cast<int>(buffer->get_id()));
        EXPECT_EQ(renderbuffer_parameter(GL_RENDERBUFFER_SAMPLES), 0);
        // The unsized RGBA request must end up as the sized format.
        EXPECT_EQ(renderbuffer_parameter(GL_RENDERBUFFER_INTERNAL_FORMAT), GL_RGBA8);
    }
    Renderbuffer::unbind();

    const unsigned max = Renderbuffer::get_max_samples();
    // Stops the test here if 4 samples, used below, are not available.
    ASSERT_GE(max, 4u);
    Renderbuffer multisampled;
    EXPECT_THROW(multisampled.storage_multisample(max + 1, RGBA8, 6, 4), std::out_of_range);
    // A refused request leaves the size untouched.
    EXPECT_EQ(multisampled.get_width(), 0u);
    multisampled.storage_multisample(4, RGBA8, 6, 4);
    multisampled.bind();
    // GL may allocate more samples than requested, so the exact count is not checked.
    EXPECT_GE(renderbuffer_parameter(GL_RENDERBUFFER_SAMPLES), 4);
    Renderbuffer::unbind();
    EXPECT_EQ(get_i(GL_RENDERBUFFER_BINDING), 0);
}

} // namespace
} // namespace Qor::GL
