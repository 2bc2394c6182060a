/*
 * Renders the built-in post-processing shaders with tiny textures and compares the middle pixel
 * with values worked out by hand. A test creates a program, attaches textures, sets uniforms and
 * calls draw, which uploads the collected block data, draws a full-window quad and reads the pixel
 * back. Uniforms without a buffer go straight to GL, while the others are gathered in memory by
 * block name, so they have to be set before draw.
 */
#include <gtest/gtest.h>

#include "gl/extensions/arb_multitexture.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/require.h"
#include "gl/program.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <GL/glext.h>

namespace Qor::GL {
namespace {

using Pixel = std::array<int, 4>;

// Draws a built-in post-processing program over the whole window and reads the pixel in the
// middle. Uniforms in buffer-backed blocks go into one uniform buffer per block.
class PostProcessPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Testing a feature loads its entry points.
        for (const Extension *feature : {&ARB_multitexture, &ARB_shader_objects,
                                         &ARB_vertex_buffer_object, &ARB_vertex_shader})
            Require{*feature};
        // Vertex array objects are optional: their presence is tested but not required, and draw
        // creates one only where they exist.
        static_cast<void>(static_cast<bool>(ARB_vertex_array_object));
    }

    // Runs after the test body, so the textures and buffers last through the draw and the
    // readback.
    void TearDown() override
    {
        if (!textures_.empty())
            glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
        if (!buffers_.empty())
            glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
        if (vertex_array_)
            glDeleteVertexArrays(1, &vertex_array_);
        Program::unbind();
    }

    // A texture of one colour on a unit, named by its sampler.
    void texture(Program &program, const std::string &sampler, unsigned unit, GLenum target,
                 const std::vector<std::uint8_t> &rgba)
    {
        GLuint id = 0;
        glGenTextures(1, &id);
        textures_.push_back(id);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(target, id);
        // Four bytes make a texel and the image is one row high, so twelve bytes give a 3 by 1
        // texture.
        GLsizei width = static_cast<GLsizei>(rgba.size() / 4);
        if (target == GL_TEXTURE_1D)
            glTexImage1D(target, 0, GL_RGBA8, width, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        else
            glTexImage2D(target, 0, GL_RGBA8, width, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // The default minifying filter expects mipmaps, and only level 0 is given here. Nearest
        // filtering also keeps neighbouring texels from mixing, so that exact bytes can be
        // expected.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        set_int(program, sampler, static_cast<int>(unit));
    }

    void set_int(Program &program, const std::string &name, int value)
    {
        // A negative bind point means that no buffer backs the uniform, and it is set on the bound
        // program. Otherwise the location serves as a byte offset into the block's data.
        const Program::UniformInfo &info = program.get_uniform_info(name);
        if (info.block->bind_point < 0) {
            program.bind();
            glUniform1i(info.location, value);
        } else {
            std::memcpy(block_data(*info.block) + info.location, &value, sizeof(value));
        }
    }

    // Floats in the order of the value: array elements, vector components, matrix columns.
    void set_floats(Program &program, const std::string &name, const std::vector<float> &values)
    {
        const Program::UniformInfo &info = program.get_uniform_info(name);
        const unsigned size = floats_per_element(info.type);
        // Counts whole elements: six values for a vec3 uniform are two elements.
        const auto elements = static_cast<GLsizei>(values.size() / size);
        if (info.block->bind_point < 0) {
            program.bind();
            switch (info.type) {
            case GL_FLOAT_MAT4:
                glUniformMatrix4fv(info.location, elements, GL_FALSE, values.data());
                break;
            case GL_FLOAT_VEC2:
                glUniform2fv(info.location, elements, values.data());
                break;
            case GL_FLOAT_VEC3:
                glUniform3fv(info.location, elements, values.data());
                break;
            default:
                glUniform1fv(info.location, elements, values.data());
                break;
            }
            return;
        }
        // The values are packed tightly but the block may have padding, so they are copied column
        // by column. With an array stride of 16, element 2 of a float array goes 32 bytes after
        // the first. A mat4 with a matrix stride of 16 puts values 4 to 7 at byte 16.
        char *data = block_data(*info.block) + info.location;
        const unsigned columns = info.type == GL_FLOAT_MAT4 ? 4 : 1;
        const unsigned per_column = size / columns;
        for (unsigned e = 0; e < static_cast<unsigned>(elements); ++e) {
            for (unsigned c = 0; c < columns; ++c) {
                std::memcpy(data + e * info.array_stride + c * info.matrix_stride,
                            &values[e * size + c * per_column], per_column * sizeof(float));
            }
        }
    }

    Pixel draw(Program &program)
    {
        for (auto &[name, block] : program.get_uniform_blocks()) {
            if (block.bind_point < 0)
                continue;
            GLuint buffer = 0;
            glGenBuffers(1, &buffer);
            buffers_.push_back(buffer);
            glBindBuffer(GL_UNIFORM_BUFFER, buffer);
            // A block that no setter touched is created here and filled with zeros, so uniforms
            // left out of a test read as 0.
            std::vector<char> &data = blocks_[name];
            data.resize(block.data_size);
            glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(),
                         GL_STATIC_DRAW);
            glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(block.bind_point), buffer);
        }

        // A strip of two triangles over the whole clip space. Only x and y are given; GL fills in
        // z 0 and w 1.
        static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        GLuint vertices = 0;
        glGenBuffers(1, &vertices);
        buffers_.push_back(vertices);
        if (ARB_vertex_array_object) {
            glGenVertexArrays(1, &vertex_array_);
            glBindVertexArray(vertex_array_);
        }
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        // Attribute 0 is the location that postprocess.glsl gives to vertex. The null pointer is
        // an offset into the buffer bound above.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);

        program.bind();
        glViewport(0, 0, 64, 64);
        // This grey reads back as 51 in each component, which no test expects, so a draw that
        // paints nothing is noticed.
        glClearColor(0.2f, 0.2f, 0.2f, 0.2f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        std::array<std::uint8_t, 4> pixel{};
        // Pixel 32 of 64 has its centre at texcoord 32.5/64, about 0.508, which falls on the
        // middle texel of a three-texel texture.
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        glDisableVertexAttribArray(0);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    // The window may have no alpha channel, so only colours are compared.
    static void expect_near(const Pixel &actual, const Pixel &expected)
    {
        // The tolerance absorbs rounding to 8 bits, as in 0.75*255 = 191.25.
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], expected[i], 2) << "component " << i;
    }

private:
    static unsigned floats_per_element(GLenum type)
    {
        switch (type) {
        case GL_FLOAT_MAT4:
            return 16;
        case GL_FLOAT_VEC2:
            return 2;
        case GL_FLOAT_VEC3:
            return 3;
        default:
            return 1;
        }
    }

    // The first call fills the data with zeros, and later ones keep what was set, because the size
    // stays the same.
    char *block_data(const Program::UniformBlockInfo &block)
    {
        std::vector<char> &data = blocks_[block.name];
        data.resize(block.data_size);
        return data.data();
    }

    std::vector<GLuint> textures_;
    std::vector<GLuint> buffers_;
    GLuint vertex_array_ = 0;
    std::map<std::string, std::vector<char>> blocks_;
};

TEST_F(PostProcessPixels, BloomCombineMixesByStrength)
{
    Program program("bloom_combine.glsl");
    texture(program, "source", 0, GL_TEXTURE_2D, {255, 0, 0, 255});
    texture(program, "blurred", 1, GL_TEXTURE_2D, {0, 0, 255, 255});
    set_floats(program, "strength", {0.25f});
    expect_near(draw(program), {191, 0, 64, 255});
}

// Size 0 leaves only tap 0, at offset 0 with factor 0.5, so 200 becomes 100 and delta has no
// effect.
TEST_F(PostProcessPixels, BloomBlurOfSizeZeroTakesOneWeightedSample)
{
    Program program("bloom_blur.glsl");
    texture(program, "source", 0, GL_TEXTURE_2D, {200, 100, 50, 255});
    set_floats(program, "delta", {1.0f / 64, 0.0f});
    std::vector<float> factors(19, 0.0f);
    factors[0] = 0.5f;
    set_floats(program, "factors", factors);
    set_int(program, "size", 0);
    expect_near(draw(program), {100, 50, 25, 128});
}

// The curve is the identity: the test sees the tone-mapped colour.
std::vector<std::uint8_t> identity_curve()
{
    std::vector<std::uint8_t> texels;
    for (int i = 0; i < 256; ++i)
        texels.insert(texels.end(), {static_cast<std::uint8_t>(i), 0, 0, 255});
    return texels;
}

// A response of (1, 0, 0) leaves only the exposure at work. Exposure 1 keeps 128/255 with no
// excess. Exposure 4 gives a brightness of about 2.0, which is clamped to 1, and the weight takes
// its limit of 1: white.
TEST_F(PostProcessPixels, ColorCurveKeepsGreyWithoutExcessAndWhitensBrightGrey)
{
    struct Case {
        float exposure;
        Pixel expected;
    };
    for (const Case &c : {Case{1.0f, {128, 128, 128, 255}}, Case{4.0f, {255, 255, 255, 255}}}) {
        SCOPED_TRACE(c.exposure);
        Program program("colorcurve.glsl");
        texture(program, "source", 0, GL_TEXTURE_2D, {128, 128, 128, 255});
        texture(program, "curve", 1, GL_TEXTURE_1D, identity_curve());
        set_floats(program, "exposure", {c.exposure});
        set_floats(program, "brightness_response", {1.0f, 0.0f, 0.0f});
        expect_near(draw(program), c.expected);
    }
}

// Brightness 0 skips the tone mapping and its division, and entry 0 of the curve gives black.
TEST_F(PostProcessPixels, ColorCurveLeavesBlackAlone)
{
    Program program("colorcurve.glsl");
    texture(program, "source", 0, GL_TEXTURE_2D, {0, 0, 0, 255});
    texture(program, "curve", 1, GL_TEXTURE_1D, identity_curve());
    set_floats(program, "exposure", {1.0f});
    set_floats(program, "brightness_response", {1.0f, 0.0f, 0.0f});
    expect_near(draw(program), {0, 0, 0, 255});
}

const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// With no samples the loop does not run and the factor keeps its initial 1, which shows as full
// red.
TEST_F(PostProcessPixels, OcclusionWithoutCountedSamplesIsNone)
{
    Program program("ambientocclusion_occlude.glsl");
    texture(program, "depth", 0, GL_TEXTURE_2D, {128, 0, 0, 255});
    texture(program, "rotate", 1, GL_TEXTURE_2D, {255, 128, 128, 255});
    set_floats(program, "projection_matrix", identity);
    set_floats(program, "inverse_projection", identity);
    set_floats(program, "occlusion_radius", {0.1f});
    set_int(program, "n_samples", 0);
    expect_near(draw(program), {255, 0, 0, 255});
}

// A perspective projection with near plane 1 and far plane 10, a right angle wide: view depth
// -2.0 (the middle pixel's) is window depth 142/255, -1.6 is 106/255 and -1.15 is 37/255.
const std::vector<float> perspective = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -11.0f / 9, -1, 0, 0,
                                        -20.0f / 9, 0};
// Takes device depth n to view depth -1/(0.55-0.45*n), so -1 gives the near plane at -1 and 1 the
// far plane at -10. Like the matrix above, it is listed column by column.
const std::vector<float> inverse_perspective = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -0.45f, 0, 0,
                                                -1, 0.55f};

TEST_F(PostProcessPixels, OcclusionComparesViewSpaceDepths)
{
    Program program("ambientocclusion_occlude.glsl");
    // The point sampled lands on the right texel: a surface 0.4 nearer, within the radius.
    texture(program, "depth", 0, GL_TEXTURE_2D, {142, 0, 0, 255, 142, 0, 0, 255, 106, 0, 0, 255});
    texture(program, "rotate", 1, GL_TEXTURE_2D, {255, 128, 128, 255});
    set_floats(program, "projection_matrix", perspective);
    set_floats(program, "inverse_projection", inverse_perspective);
    set_floats(program, "occlusion_radius", {0.5f});
    set_floats(program, "sample_points", {3, 0, 0});
    set_int(program, "n_samples", 1);
    expect_near(draw(program), {0, 0, 0, 255});
}

// With a one-texel occlusion texture the offsets are 0.5 and 1.5 of the whole width, so clamping
// puts each tap on an outer depth texel. In the second case only the four corner taps count: their
// offset length of 2.12 gives a range of 1.06, while the next nearest reach 0.79, short of 0.85.
// If none counted, the source colour would come back.
TEST_F(PostProcessPixels, CombineCountsNeighboursWithinTheViewSpaceDepthRange)
{
    struct Case {
        std::uint8_t neighbour_depth;
        float edge_depth_threshold;
    };
    // The neighbours' full occlusion darkens the source fully wherever one of them counts: at the
    // same depth, and 0.85 nearer with a range of up to 1.06.
    for (const Case &c : {Case{142, 0.1f}, Case{37, 1.0f}}) {
        SCOPED_TRACE(c.neighbour_depth);
        Program program("ambientocclusion_combine.glsl");
        texture(program, "source", 0, GL_TEXTURE_2D, {40, 80, 120, 255});
        // One texel of occlusion: the neighbours lie a texel or more aside, on the outer texels.
        const std::uint8_t d = c.neighbour_depth;
        texture(program, "depth", 1, GL_TEXTURE_2D, {d, 0, 0, 255, 142, 0, 0, 255, d, 0, 0, 255});
        texture(program, "occlusion", 2, GL_TEXTURE_2D, {0, 0, 0, 255});
        set_floats(program, "projection_matrix", perspective);
        set_floats(program, "inverse_projection", inverse_perspective);
        set_floats(program, "occlusion_radius", {0.5f});
        set_floats(program, "edge_depth_threshold", {c.edge_depth_threshold});
        set_floats(program, "darkness", {1.0f});
        expect_near(draw(program), {0, 0, 0, 255});
    }
}

// Byte 128 decodes to a depth just above 0. Under the identity matrix that is also view z, so
// project returns -1 for both limits, and the stored depth lies above the upper one. No neighbour
// counts, and the source stays as it is even at darkness 1 with an occlusion texture of 0.
TEST_F(PostProcessPixels, CombineWithoutCountedSamplesKeepsTheSource)
{
    Program program("ambientocclusion_combine.glsl");
    texture(program, "source", 0, GL_TEXTURE_2D, {40, 80, 120, 255});
    texture(program, "depth", 1, GL_TEXTURE_2D, {128, 0, 0, 255});
    texture(program, "occlusion", 2, GL_TEXTURE_2D, {0, 0, 0, 255});
    set_floats(program, "projection_matrix", identity);
    set_floats(program, "inverse_projection", identity);
    set_floats(program, "occlusion_radius", {0.1f});
    set_floats(program, "edge_depth_threshold", {0.0f});
    set_floats(program, "darkness", {1.0f});
    expect_near(draw(program), {40, 80, 120, 255});
}

} // namespace
} // namespace Qor::GL
