/*
 * Draws a single point through a renderer and checks what reached GL: uniforms read back from the
 * program, textures, culling and fixed-function light positions. The RendererUniforms tests start
 * from a fixture with one program and one mesh; they set state on a renderer, draw, then read a
 * value back, so one left by an earlier draw shows up as a mismatch. Tests that need a feature GL
 * lacks skip themselves. The plain Renderer tests cover the state stack: texture unit reservation,
 * depth, popping on exceptions and excluded renderables.
 */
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
#include "gl/render/cullface.h"
#include "gl/render/light.h"
#include "gl/render/lighting.h"
#include "gl/render/material.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/render/texturing.h"
#include "gl/stack_underflow.h"
#include "gl/texture2d.h"
#include "gl/testing/testshaders.h"
#include "gl/testing/uniformbufferreadback.h"
#include "gl/texunit.h"
#include "gl/vertexshader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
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
        build_program(program_);

        MeshBuilder builder(point_);
        builder.begin(POINTS);
        builder.vertex(0, 0, 0);
        builder.end();
    }

    // Runs before the members are destroyed, and after a skipped SetUp too, so program_ isn't the
    // current program when it goes away.
    void TearDown() override { Program::unbind(); }

    // Static, so that a test can build a second program with the same uniforms to switch to. They
    // all feed gl_Position, since a GLSL compiler may drop a uniform without effect, and it could
    // then not be read back.
    static void build_program(Program &program)
    {
        program.attach_shader_owned(new VertexShader(Testing::vertex_source(
            "ATTRIBUTE vec4 vertex;\n"
            "uniform mat4 projection_matrix, eye_world_matrix, eye_obj_matrix;\n"
            "uniform mat3 eye_obj_normal_matrix;\n"
            "uniform float tint;\n"
            "struct MaterialParameters { vec4 diffuse; };\n"
            "uniform MaterialParameters material;\n"
            "void main() { gl_Position = projection_matrix * eye_world_matrix * eye_obj_matrix *"
            " vertex + vec4(eye_obj_normal_matrix * vec3(tint), 0.0) + material.diffuse; }\n")));
        program.attach_shader_owned(new FragmentShader(Testing::constant_fragment()));
        program.bind_attribute(VERTEX3, "vertex");
        program.link();
    }

    // Sets the program again without data; entries added with add_shader_data beforehand are still
    // applied, which the tint tests count on.
    void draw(Renderer &renderer)
    {
        renderer.set_shader_program(&program_);
        point_.draw(renderer);
    }

    std::vector<float> read(const std::string &name, unsigned count)
    {
        return read_from(program_, name, count);
    }

    // Asks GL for the stored value, not the renderer for what it meant to send. GL writes as many
    // floats as the uniform has, whatever the vector's size, so count must be at least that: 16
    // for a mat4, 9 for a mat3, 4 for a vec4.
    static std::vector<float> read_from(const Program &program, const std::string &name,
                                        unsigned count)
    {
        std::vector<float> values(count);
        glGetUniformfv(program.get_id(), program.get_uniform_location(name), values.data());
        return values;
    }

    std::vector<float> read_matrix(const std::string &name) { return read(name, 16); }

    static std::vector<float> values_of(const Matrix &m) { return {m.data(), m.data() + 16}; }

    static std::vector<float> identity() { return values_of(Matrix()); }

    Program program_;
    Mesh point_;
};

// Makes both view and projection depend on x, so that the tests' cameras can't pass for one
// another: 1 gives a field of view of 0.6, 2 gives 0.7.
Camera camera_at(float x)
{
    Camera camera;
    camera.set_position(LinAl::Vector3(x, 0.0f, 0.0f));
    camera.set_field_of_view(0.5f + x / 10);
    return camera;
}

// A camera set in a pushed state holds for that state only; after the pop the first camera's
// matrices must be sent again, as the program still holds the second's.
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
    // The transform goes on top of the new camera's view, so the expected matrix starts from that
    // view and takes the same translation.
    Matrix placed = second.get_view_matrix();
    placed.translate(LinAl::Vector3(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(read_matrix("eye_obj_matrix"), values_of(placed));

    renderer.pop_state();
    draw(renderer);
    EXPECT_EQ(read_matrix("projection_matrix"), values_of(first.get_projection_matrix()));
    EXPECT_EQ(read_matrix("eye_world_matrix"), values_of(first.get_view_matrix()));
    EXPECT_EQ(read_matrix("eye_obj_matrix"), values_of(first.get_view_matrix()));
}

// The first renderer only serves to leave a camera's matrices in the program; one without a camera
// has to overwrite them, not assume they are the identity already.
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

// For a scaling by 2 the inverse transpose has 1/2 on its diagonal. A scaling by 0 has no inverse,
// so nine zeros are sent instead of an exception thrown.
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
    // Takes the object matrix from a block, while program_ has it as a plain uniform, so the two
    // draws send it by different routes.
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
    // For a member of a block, location is used as its byte offset in the buffer, not as a GL
    // uniform location.
    const unsigned offset = blocked.get_uniform_info("eye_obj_matrix").location;
    // An ASSERT, not an EXPECT, since the copy below would read past the end of a block shorter
    // than offset plus 64 bytes.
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
    // At the origin with w = 1, the light ends up exactly where the matrix moves it: translation
    // (1, 2, 3) gives (1, 2, 3, 1).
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
        // The same lighting object as before, so a renderer that compared just the pointer would
        // keep (1, 2, 3).
        renderer.set_lighting(&lighting);
        EXPECT_EQ(drawn_position(), (std::vector<float>{7, 8, 9, 1}));
    }
    EXPECT_EQ(drawn_position(), (std::vector<float>{1, 2, 3, 1}));
}

// Uniform data is applied when it enters the list, not again for a sibling state that adds the
// same data at the same place; what a popped state applied is overwritten by its parent's at the
// next draw, and a sibling's data in place of the first of several entries drops those after it.
// A value written behind the renderer's back before each draw shows what it applied.
TEST_F(RendererUniforms, ShaderDataIsAppliedOncePerPlaceInTheList)
{
    ProgramData parent, child, other, last;
    parent.uniform("tint", 0.5f);
    child.uniform("tint", 0.25f);
    other.uniform("tint", 0.75f);
    last.uniform("tint", 0.125f);
    Renderer renderer;
    renderer.set_shader_program(&program_, &parent);
    // No data holds 9, so reading it back means this draw wrote no tint. glUniform1f writes to the
    // current program, hence the bind first; the push makes the added entries go away when the
    // lambda returns.
    const auto draw_with = [&](std::initializer_list<const ProgramData *> data) {
        program_.bind();
        glUniform1f(program_.get_uniform_location("tint"), 9);
        Renderer::Push push(renderer);
        for (const ProgramData *entry : data)
            renderer.add_shader_data(*entry);
        draw(renderer);
        return read("tint", 1)[0];
    };

    // First child is new after parent, so 0.25 is sent; the same entry in the same place is not
    // sent again, so 9 stays; other replaces it with 0.75. With no entry the parent's 0.5 comes
    // back once, then 9 stays again.
    EXPECT_EQ(draw_with({&child}), 0.25f);
    EXPECT_EQ(draw_with({&child}), 9.0f);
    EXPECT_EQ(draw_with({&other}), 0.75f);
    EXPECT_EQ(draw_with({}), 0.5f);
    EXPECT_EQ(draw_with({}), 9.0f);
    EXPECT_EQ(draw_with({&child, &other}), 0.75f);
    // The list was parent, child, other; last takes child's place, so its 0.125 must win over
    // other's 0.75.
    EXPECT_EQ(draw_with({&last}), 0.125f);
}

// Draws that change only the object's matrix and data send just those; each must still send
// all of them, as a renderer that has sent nothing before would.
TEST_F(RendererUniforms, DrawsThatChangeOnlyTheObjectSendAllOfIt)
{
    const Camera camera = camera_at(1);
    ProgramData even, odd;
    even.uniform("tint", 0.25f);
    odd.uniform("tint", 0.75f);
    Matrix turned;
    turned.rotate(0.5f, LinAl::Vector3(0.0f, 0.0f, 1.0f));
    // The scaling to nothing sits between ordinary placements, so the normal matrix has to go to
    // zero and come back.
    const std::array<Matrix, 4> placements = {
        Matrix::translation(LinAl::Vector3(1.0f, 2.0f, 3.0f)),
        Matrix::scaling(LinAl::Vector3(0.0f, 0.0f, 0.0f)), turned,
        Matrix::scaling(LinAl::Vector3(2.0f, 4.0f, 8.0f))};
    // Joins what a draw sent into 26 floats: 16 of the object matrix, 9 of the normal matrix, then
    // the tint.
    const auto sent = [&] {
        std::vector<float> values = read_matrix("eye_obj_matrix");
        for (float v : read("eye_obj_normal_matrix", 9))
            values.push_back(v);
        values.push_back(read("tint", 1)[0]);
        return values;
    };
    const auto place = [&](Renderer &renderer, unsigned i) {
        renderer.transform(placements[i]);
        renderer.add_shader_data(i % 2 ? odd : even);
    };

    // The reference: each placement drawn by a fresh renderer with no program current, so nothing
    // can count as already sent.
    std::vector<std::vector<float>> alone;
    for (unsigned i = 0; i < placements.size(); ++i) {
        Program::unbind();
        Renderer renderer(&camera);
        renderer.set_shader_program(&program_);
        place(renderer, i);
        draw(renderer);
        alone.push_back(sent());
    }
    EXPECT_EQ(std::vector<float>(alone[1].begin() + 16, alone[1].end() - 1),
              std::vector<float>(9, 0.0f))
        << "scaled to nothing";

    // Passes set their program again for every object.
    for (const bool program_per_object : {false, true}) {
        SCOPED_TRACE(program_per_object ? "program per object" : "program once");
        Renderer renderer(&camera);
        renderer.set_shader_program(program_per_object ? nullptr : &program_);
        for (unsigned i = 0; i < placements.size(); ++i) {
            SCOPED_TRACE(i);
            // The pop at the end of each round takes back the placement and its data, so the next
            // one starts from the camera's view alone.
            Renderer::Push push(renderer);
            renderer.set_shader_program(&program_);
            place(renderer, i);
            point_.draw(renderer);
            EXPECT_EQ(sent(), alone[i]);
        }
    }
}

// Between two draws of one mesh, any change other than the object's, by the renderer or by
// whoever else drew in between, reaches GL with the second draw.
TEST_F(RendererUniforms, AnyOtherChangeBetweenDrawsReachesGL)
{
    Program other;
    build_program(other);
    Texture2D texture;
    Texturing texturing;
    texturing.attach(0, texture);
    const CullFace &clockwise = CullFace::clockwise();
    const Matrix last = Matrix::translation(LinAl::Vector3(0.0f, 2.0f, 0.0f));
    const auto integer = [](GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    };
    const auto culls_front = [&](GLenum front) {
        return glIsEnabled(GL_CULL_FACE) == GL_TRUE && integer(GL_FRONT_FACE) == GLint(front);
    };
    const auto uses = [&](const Program &program) {
        return integer(GL_CURRENT_PROGRAM) == GLint(program.get_id()) &&
               Program::current() == &program;
    };
    const auto nothing = [](Renderer &) {};
    // One change to test: before prepares the renderer or the mesh, between makes the change after
    // two draws, and applied tells whether the third draw honoured it.
    struct Case {
        const char *change;
        std::function<void(Renderer &)> before;
        std::function<void(Renderer &)> between;
        std::function<bool()> applied;
    };
    // A clockwise mesh makes GL_CW the front face; reversed by the renderer it becomes GL_CCW. The
    // "elsewhere" cases change GL state without going through the renderer, which must then set
    // its own again.
    const Case cases[] = {
        {"program", nothing, [&](Renderer &r) { r.set_shader_program(&other); },
         [&] { return uses(other) && read_from(other, "eye_obj_matrix", 16) == values_of(last); }},
        {"texture", nothing, [&](Renderer &r) { r.set_texture(&texture); },
         [&] { return TexUnit::get_unit(0).get_texture() == &texture; }},
        {"mesh winding", nothing, [&](Renderer &) { point_.set_winding(&clockwise); },
         [&] { return culls_front(GL_CW); }},
        {"reverse winding", [&](Renderer &) { point_.set_winding(&clockwise); },
         [&](Renderer &r) { r.set_reverse_winding(true); }, [&] { return culls_front(GL_CCW); }},
        {"program unbound elsewhere", nothing, [](Renderer &) { Program::unbind(); },
         [&] { return uses(program_); }},
        {"no texture after a texturing", [&](Renderer &r) { r.set_texturing(&texturing); },
         [](Renderer &r) { r.set_texture(nullptr); },
         [&] { return TexUnit::get_unit(0).get_texture() == nullptr; }},
        {"texture unbound elsewhere", [&](Renderer &r) { r.set_texture(&texture); },
         [](Renderer &) { Texture::unbind_from(0); },
         [&] { return TexUnit::get_unit(0).get_texture() == &texture; }},
        {"culling switched off elsewhere", [&](Renderer &) { point_.set_winding(&clockwise); },
         [](Renderer &) { CullFace::unbind(); }, [&] { return culls_front(GL_CW); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        Renderer renderer;
        c.before(renderer);
        draw(renderer);
        // The draw before had everything to send. This one differs in the matrix alone, so the
        // change that follows comes right after a draw that could skip the rest.
        renderer.set_matrix(Matrix::translation(LinAl::Vector3(0.0f, 1.0f, 0.0f)));
        draw(renderer);
        c.between(renderer);
        renderer.set_matrix(last);
        // Not draw, which would set program_ again and undo the program case.
        point_.draw(renderer);
        EXPECT_TRUE(c.applied());
        // The mesh is shared by all cases, so its winding must not carry over into the next one.
        point_.set_winding(nullptr);
    }
}

// A child's material was the last one sent: popping back to the parent's sends that again.
TEST_F(RendererUniforms, APopBringsBackTheParentsMaterial)
{
    Material red, blue;
    red.set_diffuse(Color(1, 0, 0, 1));
    blue.set_diffuse(Color(0, 0, 1, 1));
    Renderer renderer;
    renderer.set_material(&red);
    draw(renderer);
    {
        Renderer::Push push(renderer);
        renderer.set_material(&blue);
        draw(renderer);
        EXPECT_EQ(read("material.diffuse", 4), (std::vector<float>{0, 0, 1, 1}));
    }
    // Nothing is set between the pop and this draw, and the program still holds blue, so red can
    // only come from being sent again.
    draw(renderer);
    EXPECT_EQ(read("material.diffuse", 4), (std::vector<float>{1, 0, 0, 1}));
}

// Without fixed-function drawing, a draw with no program throws. That must leave the renderer
// usable: it ends normally and then draws with a program.
TEST_F(RendererUniforms, WithoutLegacyFeaturesOnlyProgramsDraw)
{
    if (QOR_legacy_features)
        GTEST_SKIP() << "fixed-function drawing works here";
    Renderer renderer;
    EXPECT_THROW(point_.draw(renderer), unsupported_extension);
    EXPECT_NO_THROW(renderer.end());
    EXPECT_NO_THROW(draw(renderer));
}

// Units go out from the highest down, and a pop gives back those its state reserved: units - 3 is
// taken by the inner state, then again by the outer one. The bottom state has reserved none until
// then, so it gets units - 1. The numbers need at least three units.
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
    // The parent holds one unit, so its child gets the second from the top, though the popped
    // state at this depth had gone down to units - 3.
    EXPECT_EQ(renderer.reserve_texture_unit(), units - 2);
}

// Each state's bias equals its depth, so a record lost or overwritten as the stack grows shows on
// the way back from 40 to the bottom's 0.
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

// GL stores the position in eye space, transformed by the modelview matrix current when it was
// set, so the result shows under which view the light was sent.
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
        // Leaves its view in the reused record and (7, 8, 9) in GL, two things the next child
        // could wrongly pick up.
        Renderer::Push sibling(renderer);
        renderer.set_matrix(Matrix::translation(LinAl::Vector3(7, 8, 9)));
        renderer.set_lighting(&sibling_lighting);
        point.draw(renderer);
    }
    Renderer::Push child(renderer);
    // Resets the object's matrix but not the lighting, so the inherited light has to stay at (1,
    // 2, 3) and not move to the origin.
    renderer.set_matrix(Matrix());
    point.draw(renderer);
    EXPECT_EQ(light0_position(), (std::array<float, 4>{1, 2, 3, 1}));
}

// Here GL itself holds the light's position instead of a uniform, so setting the same lighting
// under another view has to send the light again, and so does the pop.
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

// end throws while states are pushed and must leave depth and matrix as they were, so the caller
// can still pop. Each round then destroys the renderer with 1 or 2 states pushed, which its
// destructor has to cope with.
TEST(Renderer, EndRefusesPushedStatesAndTheDestructorPopsThem)
{
    for (unsigned depth : {1u, 2u}) {
        SCOPED_TRACE(depth);
        Renderer renderer;
        for (unsigned i = 0; i < depth; ++i)
            renderer.push_state();
        renderer.set_matrix(Matrix::translation(LinAl::Vector3(1.0f, 0.0f, 0.0f)));
        try {
            renderer.end();
            ADD_FAILURE() << "ended";
        } catch (const invalid_operation &e) {
            EXPECT_STREQ(e.what(), "Renderer::end");
        }
        EXPECT_EQ(renderer.get_depth(), depth);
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

// The guard goes back to the depth it was made at, not just one level up: its own push and the one
// after it make 2, and both are gone after the throw.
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

// Counts the calls that get through; render is const, hence the mutable counter.
class CountingRenderable : public Renderable {
public:
    void render(Renderer &, const Tag &) const override { ++calls; }
    mutable int calls = 0;
};

// Exclusion goes by object: b still renders while a is skipped. Both include and end lift it, so
// a's count goes 0, 1, 2.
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
