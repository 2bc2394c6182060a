/*
 * Checks against a real context that a clipping and GL agree on which planes are on and which
 * equations they hold. The first fixture covers the path for shaders and skips where GL has no
 * user clip planes; the one derived from it adds the legacy planes and the model-view matrix.
 * Later tests go through the renderer and through drawn pixels, and the last compares the uniform
 * names written with those a shader declares. The tests share GL's state, so the fixtures put back
 * what they changed.
 */
#include <gtest/gtest.h>

#include "gl/render/clipping.h"

#include "gl/extensions/arb_fragment_shader.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/qor_clipping.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/extensions/utils.h"
#include "gl/extensions/version.h"
#include "gl/matrix.h"
#include "gl/matrixstack.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/clipplane.h"
#include "gl/render/clipunit.h"
#include "gl/render/light.h"
#include "gl/render/lighting.h"
#include "gl/render/material.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/renderer.h"
#include "gl/testing/drawing.h"
#include "gl/testing/entrypointswap.h"
#include "gl/testing/testshaders.h"
#include "gl/vertexarray.h"
#include "linal/not_invertible.h"

#include <array>
#include <set>
#include <stdexcept>
#include <string>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using LinAl::Vector4;
using Equation = std::array<double, 4>;

bool is_enabled(unsigned plane)
{
    return glIsEnabled(GL_CLIP_PLANE0 + plane) == GL_TRUE;
}

Equation gl_clip_plane(unsigned plane)
{
    Equation eq{};
    ::glGetClipPlane(GL_CLIP_PLANE0 + plane, eq.data());
    // GL returns the equation in eye coordinates, as it was transformed when written, not the one
    // passed in.
    return eq;
}

unsigned clip_plane_calls = 0;
decltype(glClipPlane) original_clip_plane = nullptr;

void APIENTRY count_clip_plane(GLenum plane, const GLdouble *eq)
{
    ++clip_plane_calls;
    // Passes the call on, so GL still gets its equation while calls are counted.
    // original_clip_plane must be set before this function takes the place of the entry point, or
    // the call would go through a null pointer.
    original_clip_plane(plane, eq);
}

void build_point(Mesh &mesh)
{
    // One vertex is enough: the draw is wanted only for the state it makes the renderer apply.
    MeshBuilder builder(mesh);
    builder.begin(POINTS);
    builder.vertex(0, 0, 0);
    builder.end();
}

class ClippingGL : public testing::Test {
protected:
    void SetUp() override
    {
        // Without the extension there is still something to test: both calls must throw before the
        // test is skipped.
        if (!QOR_clipping) {
            EXPECT_THROW(ClipUnit::get_n_units(), unsupported_extension);
            EXPECT_THROW(Clipping().bind(false), unsupported_extension);
            GTEST_SKIP() << "no user clip planes in this context";
        }
    }

    // Runs after a skip or a failed check as well, and before the planes below are destroyed.
    ~ClippingGL() override { Clipping::unbind(); }

    // A plane keeps the points where its equation is not negative: this one keeps z >= -2, and the
    // next one z <= 2.
    ClipPlane low{Vector4(0, 0, 1, 2)};
    ClipPlane high{Vector4(0, 0, -1, 2)};
};

TEST_F(ClippingGL, ShaderModeEnablesTheClipDistances)
{
    Clipping clipping;
    clipping.attach(0, low);
    clipping.attach(2, high);
    // Number 1 lies in the gap between the attached planes. It is switched on by hand to show that
    // binding also switches off the empty numbers in its list.
    glEnable(GL_CLIP_PLANE1);
    clipping.bind(false);
    EXPECT_TRUE(is_enabled(0));
    EXPECT_FALSE(is_enabled(1));
    EXPECT_TRUE(is_enabled(2));
    EXPECT_EQ(ClipUnit::get_unit(0).get_plane(), nullptr) << "no legacy plane taken";

    // Number 7 is beyond the list, so nothing happens. Detaching number 2 afterwards empties the
    // entry but does not shorten the list.
    clipping.detach(7);
    EXPECT_EQ(clipping.get_n_planes(), 3u);
    clipping.detach(2);
    EXPECT_FALSE(is_enabled(2));

    // This list has 2 entries, the first of them empty. Binding it in place of one with 3 has to
    // switch off number 0, which the old clipping had on.
    Clipping one;
    one.attach(1, high);
    one.bind(false);
    EXPECT_FALSE(is_enabled(0));
    EXPECT_TRUE(is_enabled(1));
    Clipping::unbind();
    EXPECT_FALSE(is_enabled(1));
}

TEST_F(ClippingGL, PlaneNumbersBeyondGLAreRefused)
{
    EXPECT_EQ(ClipUnit::get_n_units(), static_cast<unsigned>(get_i(GL_MAX_CLIP_PLANES)));
    Clipping clipping;
    try {
        clipping.attach(ClipUnit::get_n_units(), low);
        FAIL();
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "Clipping::attach");
    }
    // The refusal comes before the list grows, so it stays empty.
    EXPECT_EQ(clipping.get_n_planes(), 0u);
}

TEST_F(ClippingGL, SingularViewsWriteNothing)
{
    Clipping clipping;
    clipping.attach(0, low);
    ProgramData data;
    // A scale of 0 in y flattens space, so the matrix has no inverse.
    EXPECT_THROW(clipping.update_shader_data(data, Matrix::scaling(Vector3(1, 0, 1))),
                 LinAl::not_invertible);
    EXPECT_TRUE(data.get_uniform_names().empty());
    clipping.update_shader_data(data, Matrix::translation(Vector3(0, 0, -5)));
    EXPECT_EQ(data.get_uniform_names(), std::vector<std::string>{"clip_planes[0].equation"});
}

class LegacyClippingGL : public ClippingGL {
protected:
    void SetUp() override
    {
        ClippingGL::SetUp();
        // The skip in the base class only leaves the base SetUp, so this function goes on and has
        // to ask whether the test was skipped.
        if (!IsSkipped() && !QOR_legacy_features) {
            EXPECT_THROW(Clipping().bind(true), unsupported_extension);
            GTEST_SKIP() << "no legacy clip planes in this context";
        }
        clip_plane_calls = 0;
    }

    ~LegacyClippingGL() override
    {
        // Other tests expect an identity matrix. This body runs before the base destructor unbinds
        // the clipping.
        if (QOR_legacy_features)
            MatrixStack::modelview() = Matrix();
    }
};

TEST_F(LegacyClippingGL, PlanesGoIntoTheLegacyClipPlanes)
{
    Clipping clipping;
    clipping.attach(0, low);
    clipping.attach(2, high);
    clipping.bind(true);
    EXPECT_TRUE(is_enabled(0));
    EXPECT_FALSE(is_enabled(1));
    EXPECT_TRUE(is_enabled(2));
    EXPECT_EQ(gl_clip_plane(2), (Equation{0, 0, -1, 2}));
    EXPECT_EQ(ClipUnit::get_unit(0).get_plane(), &low);

    // A held plane passes changes on at once.
    high.set_plane(Vector3(0, 0, 1), Vector3(0, 0, -3));
    // The first argument is a point and the second a normal, which is scaled to unit length: (0,
    // 0, -3) becomes (0, 0, -1). The point (0, 0, 1) then gives 1 as the last number.
    EXPECT_EQ(gl_clip_plane(2), (Equation{0, 0, -1, 1}));

    // The other mode releases the legacy planes first.
    clipping.bind(false);
    EXPECT_EQ(ClipUnit::get_unit(0).get_plane(), nullptr);
    EXPECT_EQ(ClipUnit::get_unit(2).get_plane(), nullptr);
    EXPECT_TRUE(is_enabled(0));
    EXPECT_TRUE(is_enabled(2));
    clipping.bind(true);
    EXPECT_EQ(ClipUnit::get_unit(2).get_plane(), &high);
}

TEST_F(LegacyClippingGL, DestroyedPlanesAndClippingsReleaseWhatTheyHold)
{
    {
        const ClipPlane doomed(Vector4(1, 0, 0, 0));
        doomed.bind_to(1);
        // One plane can be held by two units at once, and its destructor must find them both.
        doomed.bind_to(3);
        EXPECT_TRUE(is_enabled(3));
    }
    EXPECT_EQ(ClipUnit::get_unit(1).get_plane(), nullptr);
    EXPECT_EQ(ClipUnit::get_unit(3).get_plane(), nullptr);
    EXPECT_FALSE(is_enabled(1));
    EXPECT_FALSE(is_enabled(3));

    {
        Clipping doomed;
        doomed.attach(0, low);
        doomed.bind(true);
    }
    // Here the plane outlives the clipping, so it is the clipping's destructor that has to release
    // the unit.
    EXPECT_EQ(Clipping::current(), nullptr);
    EXPECT_EQ(ClipUnit::get_unit(0).get_plane(), nullptr);
    EXPECT_FALSE(is_enabled(0));
}

// GL keeps clip planes in eye coordinates of the model-view matrix they were written under.
TEST_F(LegacyClippingGL, PlanesFollowTheViewTheyAreBoundUnder)
{
    Clipping first, second;
    first.attach(0, low);
    second.attach(0, low);
    MatrixStack &modelview = MatrixStack::modelview();
    modelview = Matrix::translation(Vector3(0, 0, 1));
    first.bind(true);
    modelview = Matrix::translation(Vector3(0, 0, 3));
    second.bind(true);
    // The plane is z + 2 >= 0 in the world. Eye z is now world z + 3, so it becomes z - 1 >= 0.
    // Had the equation stayed as written for the first clipping, the last number would be 1.
    EXPECT_EQ(gl_clip_plane(0), (Equation{0, 0, 1, -1})) << "shared with another clipping";

    modelview = Matrix::scaling(Vector3(1, 1, -1));
    // The clipping is already current, so this goes through the branch for binding again. Eye z is
    // now -z, which turns z + 2 into -z + 2.
    second.bind(true);
    EXPECT_EQ(gl_clip_plane(0), (Equation{0, 0, -1, 2})) << "bound again";

    // A new equation written under another matrix counts as written under that one.
    modelview = Matrix();
    // The unit holds this plane, so GL gets the equation at once, under the identity. The matrix
    // changes only afterwards, and the next bind has to notice that.
    low.set_equation(Vector4(0, 0, 1, 4));
    modelview = Matrix::scaling(Vector3(1, 1, -1));
    second.bind(true);
    EXPECT_EQ(gl_clip_plane(0), (Equation{0, 0, -1, 4}));

    // Saved before the swap, since the counting function passes its calls on through it.
    original_clip_plane = glClipPlane;
    Testing::EntryPointSwap swap(glClipPlane, &count_clip_plane);
    second.bind(true);
    // Another clipping, but the same plane in the same unit under the same matrix, so there is
    // still nothing to write.
    first.bind(true);
    EXPECT_EQ(clip_plane_calls, 0u) << "nothing written again under the same matrix";
}

// The renderer binds a clipping under the view it was set under: set again in a child, its
// plane moves to the child's view, and the pop brings back the parent's. drawn_equation draws
// the point and reads plane 0 as GL got it.
template <typename DrawnEquation>
void check_clipping_set_again(DrawnEquation drawn_equation)
{
    Mesh point;
    build_point(point);
    const ClipPlane floor(Vector4(0, 0, 1, 0));
    Clipping clipping;
    // The clipping and the plane are held by pointer, so both are declared before the renderer and
    // outlive it.
    clipping.attach(0, floor);
    Renderer renderer;
    renderer.set_matrix(Matrix::translation(Vector3(1, 2, 3)));
    renderer.set_clipping(&clipping);
    // The plane z >= 0 seen through a shift of 3 along z becomes z - 3 >= 0.
    EXPECT_EQ(drawn_equation(renderer, point), (Equation{0, 0, 1, -3}));
    {
        Renderer::Push child(renderer);
        renderer.set_matrix(Matrix::translation(Vector3(7, 8, 9)));
        renderer.set_clipping(&clipping);
        // The child's matrix replaces the parent's and is not multiplied with it, so the last
        // number is -9 and not -12.
        EXPECT_EQ(drawn_equation(renderer, point), (Equation{0, 0, 1, -9})) << "set again";
    }
    EXPECT_EQ(drawn_equation(renderer, point), (Equation{0, 0, 1, -3})) << "the parent's again";
}

TEST_F(LegacyClippingGL, ARendererClippingSetAgainClipsUnderItsNewView)
{
    check_clipping_set_again([](Renderer &renderer, const Mesh &point) {
        point.draw(renderer);
        return gl_clip_plane(0);
    });
}

TEST_F(ClippingGL, ShadersGetARendererClippingUnderTheViewItWasSetAgainUnder)
{
    if (!ARB_shader_objects || !ARB_vertex_shader || !ARB_fragment_shader)
        GTEST_SKIP() << "no shaders";
    // The shader adds the equation to the position, so the uniform has an effect and keeps a
    // location to read it from.
    const Program clipped(Testing::vertex_source("ATTRIBUTE vec4 vertex;\n"
                                                 "struct ClipPlane { vec4 equation; };\n"
                                                 "uniform ClipPlane clip_planes[1];\n"
                                                 "void main() { gl_Position = vertex + "
                                                 "clip_planes[0].equation; }\n"),
                          Testing::constant_fragment());
    check_clipping_set_again([&](Renderer &renderer, const Mesh &point) {
        // Set on each call, so that the draw uses this program in the parent and in the child
        // alike.
        renderer.set_shader_program(&clipped);
        point.draw(renderer);
        std::array<float, 4> eq{};
        glGetUniformfv(clipped.get_id(), clipped.get_uniform_location("clip_planes[0].equation"),
                       eq.data());
        // Small whole numbers such as -3 and -9 are exact as floats, so the widened values can be
        // compared without a tolerance.
        return Equation{eq[0], eq[1], eq[2], eq[3]};
    });
    Program::unbind();
}

// What the shaders read, built from the interface module with clip planes switched on.
const char clipped_module[] = "import unlit;\nconst int max_clip_planes = 1;\n";

TEST_F(ClippingGL, ShadersCutAlongThePlane)
{
    if (!(get_glsl_version() >= Version(1, 30)))
        GTEST_SKIP() << "no clip distances before GLSL 1.30";
    Program program(clipped_module);
    ProgramData data;
    // With both matrices the identity, the corners at -1 and 1 fill the viewport, and x in eye
    // space runs from -1 at its left edge to 1 at its right.
    data.uniform("eye_obj_matrix", Matrix());
    data.uniform("projection_matrix", Matrix());
    // Keeps x >= 0 of a world seen from 2 units along z.
    const ClipPlane right_half(Vector4(1, 0, 0, 0));
    Clipping clipping;
    clipping.attach(0, right_half);
    // The shift along z leaves an equation in x as it is, so the cut runs down the middle of the
    // picture.
    clipping.update_shader_data(data, Matrix::translation(Vector3(0, 0, -2)));

    VertexArray quad(VERTEX2);
    VertexArrayBuilder builder(quad);
    builder.vertex(-1, -1);
    builder.vertex(1, -1);
    builder.vertex(1, 1);
    builder.vertex(-1, 1);
    // Uniforms go into the program in use, so it must be bound before the data is applied.
    program.bind();
    data.apply();
    quad.apply(false);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    const int y = viewport[3] / 2;

    const Testing::Rgb white{255, 255, 255};
    const Testing::Rgb black{0, 0, 0};
    Testing::clear_to_black();
    clipping.bind(false);
    Testing::draw_arrays(GL_TRIANGLE_FAN, 0, 4);
    // A quarter of the width is x = -0.5, which the plane cuts away, and three quarters is x =
    // 0.5, which it keeps. Both lie well away from the edge at 0, so rounding cannot decide the
    // colour.
    EXPECT_EQ(Testing::read_pixel(viewport[2] / 4, y), black);
    EXPECT_EQ(Testing::read_pixel(viewport[2] * 3 / 4, y), white);
    Program::unbind();
}

// The names that materials, lighting, lights and clip planes write are those the interface
// module declares, but for "eye_sky_dir", which only shaders made by the program builder read,
// and the emission, which the module's material has no place for.
TEST(InterfaceModule, DeclaresTheUniformsThatTheStateObjectsWrite)
{
    if (!(get_glsl_version() >= Version(1, 30)))
        GTEST_SKIP() << "no clip distances before GLSL 1.30";
    // Without them the blocks become plain uniforms, and those that phong does not read go.
    if (!ARB_uniform_buffer_object)
        GTEST_SKIP() << "no uniform buffers";
    const Program program("import phong;\nconst int max_clip_planes = 1;\n");
    std::set<std::string> declared;
    for (const auto &[name, info] : program.get_uniforms())
        declared.insert(name);

    // Starts from the material's uniforms; the lighting and the clip plane then write theirs into
    // the same set.
    ProgramData written(Material().get_shader_data());
    Lighting lighting;
    Light light;
    // The lighting needs a light attached, or the names that a light writes would not be tested.
    lighting.attach(0, light);
    lighting.update_shader_data(written, Matrix());
    // Number 0 is the only one the program has room for, as its module sets max_clip_planes to 1.
    ClipPlane().update_shader_data(written, Matrix(), 0);
    // The check goes one way: a written name must be declared, but a declared name that nothing
    // writes passes.
    for (const std::string &name : written.get_uniform_names()) {
        if (name != "eye_sky_dir" && name != "material.emission") {
            EXPECT_TRUE(declared.count(name)) << name;
        }
    }
}

} // namespace
} // namespace Qor::GL
