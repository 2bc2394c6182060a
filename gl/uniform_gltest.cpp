/*
 * Uploads uniform values to a real GL program and reads them back. The first test covers scalars,
 * vectors, square matrices and arrays, taking both the uploaded and the expected values from the
 * same number sequences. The second replaces GL entry points to see which call a scalar upload
 * makes. Both need a current GL context, and the program must be bound before apply, which uploads
 * to the current program.
 */
#include <gtest/gtest.h>

#include "gl/testing/entrypointswap.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/program.h"
#include "gl/testing/testshaders.h"
#include "gl/uniformarray.h"
#include "gl/uniformmatrix.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"

#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using Testing::EntryPointSwap;

std::string all_types_vertex()
{
    // Each uniform contributes to gl_Position, because a linker may drop an unused one and its
    // location would then be -1. The arrays are read at their last element, so that they keep
    // their full length.
    return Testing::vertex_source(
        "ATTRIBUTE vec4 vertex;\n"
        "uniform float f; uniform int i; uniform vec2 v2; uniform vec3 v3; uniform vec4 v4;\n"
        "uniform ivec2 i2; uniform ivec3 i3; uniform ivec4 i4;\n"
        "uniform mat2 m2; uniform mat3 m3; uniform mat4 m4;\n"
        "uniform float fa[3]; uniform ivec2 ia[2]; uniform mat4 ma[2];\n"
        "void main() {\n"
        "  float s = f + float(i) + v2.x + v3.y + v4.w + vec2(i2).y + vec3(i3).z + vec4(i4).w;\n"
        "  s += m2[1].x + m3[2].y + m4[3].z + fa[0] + fa[2] + vec2(ia[1]).y;\n"
        "  gl_Position = ma[0] * ma[1] * vertex * s;\n"
        "}\n");
}

// Gives 1.5, 2.5, 3.5 and so on: distinct, so a misplaced component shows, and exact in binary, so
// read-backs can be compared for equality.
std::vector<float> floats(unsigned n)
{
    std::vector<float> values(n);
    std::iota(values.begin(), values.end(), 1.5f);
    return values;
}

// Starts at -3, so that negative values are uploaded too.
std::vector<int> ints(unsigned n)
{
    std::vector<int> values(n);
    std::iota(values.begin(), values.end(), -3);
    return values;
}

// One uniform of the shader and the value to upload to it. The value is built from the first
// elements x components numbers of the float or int sequence.
struct UploadCase {
    const char *name;     // the array's element 0 is read at name[0], element k at name[k]
    std::shared_ptr<Uniform> value;
    unsigned elements;
    unsigned components;  // per element
    bool integer;
};

TEST(Uniform, UploadsEveryType)
{
    Program program(all_types_vertex(), Testing::constant_fragment());
    program.bind();
    // The largest case, two mat4, uses all 32 floats.
    const std::vector<float> f = floats(32);
    const std::vector<int> n = ints(8);
    const UploadCase cases[] = {
        {"f", std::make_shared<UniformScalar<float>>(f[0]), 1, 1, false},
        {"i", std::make_shared<UniformScalar<int>>(n[0]), 1, 1, true},
        {"v2", std::make_shared<UniformVector<float, 2>>(f.data()), 1, 2, false},
        {"v3", std::make_shared<UniformVector<float, 3>>(f.data()), 1, 3, false},
        {"v4", std::make_shared<UniformVector<float, 4>>(f.data()), 1, 4, false},
        {"i2", std::make_shared<UniformVector<int, 2>>(n.data()), 1, 2, true},
        {"i3", std::make_shared<UniformVector<int, 3>>(n.data()), 1, 3, true},
        {"i4", std::make_shared<UniformVector<int, 4>>(n.data()), 1, 4, true},
        {"m2", std::make_shared<UniformMatrix<float, 2, 2>>(f.data()), 1, 4, false},
        {"m3", std::make_shared<UniformMatrix<float, 3, 3>>(f.data()), 1, 9, false},
        {"m4", std::make_shared<UniformMatrix<float, 4, 4>>(f.data()), 1, 16, false},
        {"fa", std::make_shared<UniformArray<UniformScalar<float>>>(3, f.data()), 3, 1, false},
        {"ia", std::make_shared<UniformArray<UniformVector<int, 2>>>(2, n.data()), 2, 2, true},
        {"ma", std::make_shared<UniformArray<UniformMatrix<float, 4, 4>>>(2, f.data()), 2, 16,
         false},
    };
    for (const UploadCase &c : cases) {
        // An array goes up whole in one call; it is read back below element by element, since a GL
        // query returns a single element.
        c.value->apply(program.get_uniform_location(c.name));
        for (unsigned e = 0; e < c.elements; ++e) {
            const std::string element = std::string(c.name) + "[" + std::to_string(e) + "]";
            const int location = glGetUniformLocation(
                program.get_id(), (c.elements > 1 ? element : std::string(c.name)).c_str());
            // Room for a mat4, the largest element; the unused tail is cut off before comparing.
            std::vector<float> actual(16);
            std::vector<float> expected(16);
            if (c.integer) {
                std::vector<int> read(16);
                glGetUniformiv(program.get_id(), location, read.data());
                actual.assign(read.begin(), read.end());
                // For element 1 of ia this takes n[2] and n[3], which are -1 and 0.
                expected.assign(n.begin() + e * c.components, n.begin() + (e + 1) * c.components);
            } else {
                glGetUniformfv(program.get_id(), location, actual.data());
                expected.assign(f.begin() + e * c.components, f.begin() + (e + 1) * c.components);
            }
            actual.resize(c.components);
            EXPECT_EQ(actual, expected) << element;
        }
    }
    Program::unbind();
}

// The replacements below are lambdas without captures, as plain function pointers need, so what
// they record has to live outside the test.
int vector_calls = 0;
GLsizei last_count = 0;
PFNGLUNIFORM1IVPROC real_uniform1iv;

TEST(Uniform, ScalarsUploadAsVectorCalls)
{
    ASSERT_TRUE(ARB_shader_objects); // loads the entry points before they are replaced
    // Taken before the swap, because afterwards glUniform1iv is the replacement, which would then
    // call itself.
    real_uniform1iv = glUniform1iv;
    EntryPointSwap swap(glUniform1iv, +[](GLint location, GLsizei count, const GLint *values) {
        ++vector_calls;
        last_count = count;
        real_uniform1iv(location, count, values);
    });
    // FAIL returns from the function it stands in, which works here because the lambda returns
    // void.
    EntryPointSwap scalar(glUniform1i, +[](GLint, GLint) { FAIL() << "glUniform1i called"; });
    Program program(all_types_vertex(), Testing::constant_fragment());
    program.bind();
    UniformScalar<int>(4).apply(program.get_uniform_location("i"));
    EXPECT_EQ(vector_calls, 1);
    EXPECT_EQ(last_count, 1);
    Program::unbind();
}

} // namespace
} // namespace Qor::GL
