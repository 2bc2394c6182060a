#include "gl/extensions/arb_fragment_shader.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/fragmentshader.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/camera.h"
#include "gl/render/light.h"
#include "gl/render/lighting.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/stack_underflow.h"
#include "gl/testing/testshaders.h"
#include "gl/testing/uniformbufferreadback.h"
#include "gl/texunit.h"
#include "gl/vertexshader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

// A program of plain uniforms with the renderer's names, all in use, and a single point to draw
// with it; the values the renderer wrote are read back from GL after each draw.
class RendererUniforms : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ARB_shader_objects || !ARB_vertex_shader || !ARB_fragment_shader)
            GTEST_SKIP() << "no shaders";
        program_.attach_shader_owned(new VertexShader(Testing::vertex_source(
            "ATTRIBUTE vec4 vertex;\n"
            "uniform mat4 projection_matrix, eye_world_matrix, eye_obj_matrix;\n"
            "uniform mat3 eye_obj_normal_matrix;\n"
            "uniform float tint;\n"
            "void main() { gl_Position = projection_matrix * eye_world_matrix * eye_obj_matrix *"
            " vertex + vec4(eye_obj_normal_matrix * vec3(tint), 0.0); }\n")));
        program_.attach_shader_owned(new FragmentShader(Testing::constant_fragment()));
        program_.bind_attribute(VERTEX3, "vertex");
        program_.link();

        MeshBuilder builder(point_);
        builder.begin(POINTS);
        builder.vertex(0, 0, 0);
        builder.end();
    }

    void TearDown() override { Program::unbind(); }

    void draw(Renderer &renderer)
    {
        renderer.set_shader_program(&program_);
        point_.draw(renderer);
    }

    std::vector<float> read(const std::string &name, unsigned count)
    {
        std::vector<float> values(count);
        glGetUniformfv(program_.get_id(), program_.get_uniform_location(name), values.data());
        return values;
    }

    std::vector<float> read_matrix(const std::string &name) { return read(name, 16); }

    static std::vector<float> values_of(const Matrix &m) { return {m.data(), m.data() + 16}; }

    static std::vector<float> identity() { return values_of(Matrix()); }

    Program program_;
    Mesh point_;
};

Camera camera_at(float x)
{
    Camera camera;
    camera.set_position(LinAl::Vector3(x, 0.0f, 0.0f));
    camera.set_field_of_view(0.5f + x / 10);
    return camera;
}

TEST_F(RendererUniforms, CameraUniformsFollowTheStack)
{
    const Camera first = camera_at(1);
    const Camera second = camera_at(2);
    Renderer renderer(&first);
    draw(renderer);
    EXPECT_EQ(read_matrix("projection_matrix"), values_of(first.get_projection_matrix()));
    EXPECT_EQ(read_matrix("eye_world_matrix"), values_of(first.get_view_matrix()));
    EXPECT_EQ(read_matrix("eye_obj_matrix"), values_of(first.get_view_matrix()));

    renderer.push_state();
    renderer.set_camera(second);
    renderer.transform(Matrix::translation(LinAl::Vector3(0.0f, 3.0f, 0.0f)));
    draw(renderer);
    EXPECT_EQ(read_matrix("projection_matrix"), values_of(second.get_projection_matrix()));
    Matrix placed = second.get_view_matrix();
    placed.translate(LinAl::Vector3(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(read_matrix("eye_obj_matrix"), values_of(placed));

    renderer.pop_state();
    draw(renderer);
    EXPECT_EQ(read_matrix("projection_matrix"), values_of(first.get_projection_matrix()));
    EXPECT_EQ(read_matrix("eye_world_matrix"), values_of(first.get_view_matrix()));
    EXPECT_EQ(read_matrix("eye_obj_matrix"), values_of(first.get_view_matrix()));
}

TEST_F(RendererUniforms, WithoutACameraProjectionAndViewAreTheIdentity)
{
    const Camera camera = camera_at(1);
    {
        // Leaves its values in the program.
        Renderer renderer(&camera);
        renderer.transform(Matrix::scaling(LinAl::Vector3(2.0f, 2.0f, 2.0f)));
        draw(renderer);
    }
    Renderer renderer;
    draw(renderer);
    EXPECT_EQ(read_matrix("projection_matrix"), identity());
    EXPECT_EQ(read_matrix("eye_world_matrix"), identity());
    EXPECT_EQ(read_matrix("eye_obj_matrix"), identity());

    // A camera pushed and popped, or set and ended, leaves no trace.
    renderer.push_state();
    renderer.set_camera(camera);
    draw(renderer);
    renderer.pop_state();
    draw(renderer);
    EXPECT_EQ(read_matrix("projection_matrix"), identity());
    EXPECT_EQ(read_matrix("eye_world_matrix"), identity());
    renderer.set_camera(camera);
    draw(renderer);
    renderer.end();
    draw(renderer);
    EXPECT_EQ(read_matrix("projection_matrix"), identity());
    EXPECT_EQ(read_matrix("eye_world_matrix"), identity());
    EXPECT_EQ(read_matrix("eye_obj_matrix"), identity());
}

TEST_F(RendererUniforms, NormalMatrixIsTheInverseTransposeOrZero)
{
    Renderer renderer;
    renderer.set_matrix(Matrix::scaling(LinAl::Vector3(2.0f, 2.0f, 2.0f)));
    draw(renderer);
    EXPECT_EQ(read("eye_obj_normal_matrix", 9),
              (std::vector<float>{0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f}));

    // Scaled to nothing, as animations do: drawn, with nothing to light.
    renderer.set_matrix(Matrix::scaling(LinAl::Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_NO_THROW(draw(renderer));
    EXPECT_EQ(read("eye_obj_normal_matrix", 9), std::vector<float>(9, 0.0f));
}

// A program may take the object matrices in a uniform block instead; drawing with one and then
// with a program of plain uniforms leaves no stale values behind in either.
TEST_F(RendererUniforms, ObjectMatricesReachUniformBlocksToo)
{
    if (!Testing::has_uniform_blocks())
        GTEST_SKIP() << "no uniform blocks";
    Program blocked(
        Testing::vertex_source("ATTRIBUTE vec4 vertex;\n"
                               "uniform Object { mat4 eye_obj_matrix; };\n"
                               "void main() { gl_Position = eye_obj_matrix * vertex; }\n"),
        Testing::constant_fragment());
    const Matrix first = Matrix::translation(LinAl::Vector3(1.0f, 2.0f, 3.0f));
    const Matrix second = Matrix::scaling(LinAl::Vector3(2.0f, 2.0f, 2.0f));
    Renderer renderer;
    renderer.set_matrix(first);
    renderer.set_shader_program(&blocked);
    point_.draw(renderer);
    const unsigned bind_point =
        static_cast<unsigned>(blocked.get_uniform_block_info("Object").bind_point);
    const std::vector<std::uint8_t> block = Testing::read_uniform_binding(bind_point);
    const unsigned offset = blocked.get_uniform_info("eye_obj_matrix").location;
    ASSERT_GE(block.size(), offset + 16 * sizeof(float));
    std::vector<float> stored(16);
    std::memcpy(stored.data(), block.data() + offset, 16 * sizeof(float));
    EXPECT_EQ(stored, values_of(first));

    renderer.set_matrix(second);
    draw(renderer);
    EXPECT_EQ(read_matrix("eye_obj_matrix"), values_of(second));
    // New lighting uniforms send the standard data again, without the object matrix.
    const Lighting lighting;
    renderer.set_lighting(&lighting);
    draw(renderer);
    EXPECT_EQ(read_matrix("eye_obj_matrix"), values_of(second));
}

// Shaders get a lighting's uniforms whenever it is set: set again in a child, its lights move to
// the child's view, and the pop brings back the parent's.
TEST_F(RendererUniforms, ALightingSetAgainWritesItsLightsUnderItsNewView)
{
    Program lit(Testing::vertex_source("ATTRIBUTE vec4 vertex;\n"
                                       "struct LightSource { vec4 position; };\n"
                                       "uniform LightSource light_sources[1];\n"
                                       "void main() { gl_Position = vertex + "
                                       "light_sources[0].position; }\n"),
                Testing::constant_fragment());
    Light light;
    light.set_position(LinAl::Vector4(0, 0, 0, 1));
    Lighting lighting;
    lighting.attach(0, light);
    Renderer renderer;
    const auto drawn_position = [&] {
        renderer.set_shader_program(&lit);
        point_.draw(renderer);
        std::vector<float> position(4);
        glGetUniformfv(lit.get_id(), lit.get_uniform_location("light_sources[0].position"),
                       position.data());
        return position;
    };
    renderer.set_matrix(Matrix::translation(LinAl::Vector3(1, 2, 3)));
    renderer.set_lighting(&lighting);
    EXPECT_EQ(drawn_position(), (std::vector<float>{1, 2, 3, 1}));
    {
        Renderer::Push child(renderer);
        renderer.set_matrix(Matrix::translation(LinAl::Vector3(7, 8, 9)));
        renderer.set_lighting(&lighting);
        EXPECT_EQ(drawn_position(), (std::vector<float>{7, 8, 9, 1}));
    }
    EXPECT_EQ(drawn_position(), (std::vector<float>{1, 2, 3, 1}));
}

// Uniform data is applied when it enters the list, not again for a sibling state that adds the
// same data at the same place; what a popped state applied is overwritten by its parent's at the
// next draw. A value written behind the renderer's back before each draw shows what it applied.
TEST_F(RendererUniforms, ShaderDataIsAppliedOncePerPlaceInTheList)
{
    ProgramData parent, child, other;
    parent.uniform("tint", 0.5f);
    child.uniform("tint", 0.25f);
    other.uniform("tint", 0.75f);
    Renderer renderer;
    renderer.set_shader_program(&program_, &parent);
    const auto draw_with = [&](const ProgramData *data) {
        program_.bind();
        glUniform1f(program_.get_uniform_location("tint"), 9);
        Renderer::Push push(renderer);
        if (data)
            renderer.add_shader_data(*data);
        draw(renderer);
        return read("tint", 1)[0];
    };

    EXPECT_EQ(draw_with(&child), 0.25f);
    EXPECT_EQ(draw_with(&child), 9.0f);
    EXPECT_EQ(draw_with(&other), 0.75f);
    EXPECT_EQ(draw_with(nullptr), 0.5f);
    EXPECT_EQ(draw_with(nullptr), 9.0f);
}

TEST_F(RendererUniforms, WithoutLegacyFeaturesOnlyProgramsDraw)
{
    if (QOR_legacy_features)
        GTEST_SKIP() << "fixed-function drawing works here";
    Renderer renderer;
    EXPECT_THROW(point_.draw(renderer), unsupported_extension);
    EXPECT_NO_THROW(renderer.end());
    EXPECT_NO_THROW(draw(renderer));
}

TEST(Renderer, ReservesTextureUnitsFromTheTopPerState)
{
    const unsigned units = TexUnit::get_n_units();
    Renderer renderer;
    renderer.push_state();
    EXPECT_EQ(renderer.reserve_texture_unit(), units - 1);
    EXPECT_EQ(renderer.reserve_texture_unit(), units - 2);
    renderer.push_state();
    EXPECT_EQ(renderer.reserve_texture_unit(), units - 3);
    renderer.pop_state();
    EXPECT_EQ(renderer.reserve_texture_unit(), units - 3);
    renderer.pop_state();
    EXPECT_EQ(renderer.reserve_texture_unit(), units - 1);
    // A new state starts from its parent, not from what a popped sibling left.
    renderer.push_state();
    EXPECT_EQ(renderer.reserve_texture_unit(), units - 2);
}

TEST(Renderer, DeepStacksKeepEveryRecord)
{
    Renderer renderer;
    // Past the room reserved at construction.
    for (int bias = 1; bias <= 40; ++bias) {
        renderer.push_state();
        renderer.set_object_lod_bias(bias);
    }
    for (int bias = 40; bias > 0; --bias) {
        ASSERT_EQ(renderer.get_object_lod_bias(), bias);
        renderer.pop_state();
    }
    EXPECT_EQ(renderer.get_object_lod_bias(), 0);
}

void build_point(Mesh &mesh)
{
    MeshBuilder builder(mesh);
    builder.begin(POINTS);
    builder.vertex(0, 0, 0);
    builder.end();
}

std::array<float, 4> light0_position()
{
    std::array<float, 4> position{};
    ::glGetLightfv(GL_LIGHT0, GL_POSITION, position.data());
    return position;
}

// Pushing reuses the records of popped states: a child takes its parent's lighting with the
// parent's view, not the view a popped sibling left in the record.
TEST(Renderer, AChildLightsUnderItsParentsLightingView)
{
    if (!QOR_legacy_features)
        GTEST_SKIP() << "no fixed-function lighting";
    Mesh point;
    build_point(point);
    Light parent_light, sibling_light;
    parent_light.set_position(LinAl::Vector4(0, 0, 0, 1));
    sibling_light.set_position(LinAl::Vector4(0, 0, 0, 1));
    Lighting parent_lighting, sibling_lighting;
    parent_lighting.attach(0, parent_light);
    sibling_lighting.attach(0, sibling_light);
    Renderer renderer;
    renderer.set_matrix(Matrix::translation(LinAl::Vector3(1, 2, 3)));
    renderer.set_lighting(&parent_lighting);
    {
        Renderer::Push sibling(renderer);
        renderer.set_matrix(Matrix::translation(LinAl::Vector3(7, 8, 9)));
        renderer.set_lighting(&sibling_lighting);
        point.draw(renderer);
    }
    Renderer::Push child(renderer);
    renderer.set_matrix(Matrix());
    point.draw(renderer);
    EXPECT_EQ(light0_position(), (std::array<float, 4>{1, 2, 3, 1}));
}

TEST(Renderer, ALightingSetAgainLightsUnderItsNewView)
{
    if (!QOR_legacy_features)
        GTEST_SKIP() << "no fixed-function lighting";
    Mesh point;
    build_point(point);
    Light light;
    light.set_position(LinAl::Vector4(0, 0, 0, 1));
    Lighting lighting;
    lighting.attach(0, light);
    Renderer renderer;
    renderer.set_matrix(Matrix::translation(LinAl::Vector3(1, 2, 3)));
    renderer.set_lighting(&lighting);
    point.draw(renderer);
    {
        Renderer::Push child(renderer);
        renderer.set_matrix(Matrix::translation(LinAl::Vector3(7, 8, 9)));
        renderer.set_lighting(&lighting);
        point.draw(renderer);
        EXPECT_EQ(light0_position(), (std::array<float, 4>{7, 8, 9, 1}));
    }
    point.draw(renderer);
    EXPECT_EQ(light0_position(), (std::array<float, 4>{1, 2, 3, 1})) << "the parent's again";
}

TEST(Renderer, EndRefusesPushedStatesAndTheDestructorPopsThem)
{
    {
        Renderer renderer;
        renderer.push_state();
        renderer.push_state();
        renderer.set_matrix(Matrix::translation(LinAl::Vector3(1.0f, 0.0f, 0.0f)));
        try {
            renderer.end();
            ADD_FAILURE() << "ended";
        } catch (const invalid_operation &e) {
            EXPECT_STREQ(e.what(), "Renderer::end");
        }
        EXPECT_EQ(renderer.get_depth(), 2u);
        EXPECT_EQ(renderer.get_matrix(), Matrix::translation(LinAl::Vector3(1.0f, 0.0f, 0.0f)));
    }
    Renderer renderer;
    try {
        renderer.pop_state();
        ADD_FAILURE() << "popped";
    } catch (const stack_underflow &e) {
        EXPECT_STREQ(e.what(), "Renderer::pop_state");
    }
}

TEST(Renderer, PushGuardPopsWhenAnExceptionPasses)
{
    Renderer renderer;
    try {
        Renderer::Push push(renderer);
        renderer.push_state();
        renderer.set_object_lod_bias(3);
        throw std::runtime_error("draw failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(renderer.get_depth(), 0u);
    EXPECT_EQ(renderer.get_object_lod_bias(), 0);
}

class CountingRenderable : public Renderable {
public:
    void render(Renderer &, const Tag &) const override { ++calls; }
    mutable int calls = 0;
};

TEST(Renderer, ExcludedRenderablesAreSkippedUntilIncludedOrEnded)
{
    CountingRenderable a, b;
    Renderer renderer;
    renderer.exclude(a);
    renderer.render(a, Tag());
    renderer.render(b, Tag("pass"));
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(b.calls, 1);
    renderer.include(a);
    renderer.render(a, Tag());
    EXPECT_EQ(a.calls, 1);
    renderer.exclude(a);
    renderer.end();
    renderer.render(a, Tag());
    EXPECT_EQ(a.calls, 2);
}

} // namespace
} // namespace Qor::GL
