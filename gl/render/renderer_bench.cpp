// A frame of 1000 small meshes, each with its own matrix and one uniform of its own, drawn
// through the renderer, as object instances (each object with a technique whose pass holds the
// program and the uniform), and by a hand-written loop of the same GL calls on the same program
// and buffers. Run with a display (xvfb-run -a). Times are the main thread's CPU time per frame,
// which leaves out llvmpipe's rasterizer threads; the "_calls_only" runs replace the per-draw
// GL entry points with empty functions, leaving only the CPU work on either side of them. The
// run that alternates frames of the renderer and of the hand-written loop gives the ratio of
// the two in one figure, measured while the machine's other load is the same for both.

#include "gl/batch.h"
#include "gl/buffer.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/ext_draw_range_elements.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/camera.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/object.h"
#include "gl/render/objectinstance.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/render/technique.h"
#include "gl/testing/benchcontext.h"
#include "gl/testing/entrypointswap.h"
#include "gl/uniformvector.h"
#include "linal/matrix.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace Qor;
using namespace Qor::GL;

// The number of draws in every frame. The per-draw figures divide by it, so each frame function
// has to draw exactly this many meshes for them to compare.
constexpr int mesh_count = 1000;

// The block names no layout, so make_hand_written_setup asks the program for its offsets and
// strides. The two object matrices and the tint are plain uniforms, set at their locations before
// each draw. The colour depends on the normal matrix, which keeps that uniform active.
const char *const vertex_source = R"(#version 330
layout(location=0) in vec4 vertex;
uniform Transform
{
	mat4 eye_world_matrix;
	mat4 projection_matrix;
};
uniform mat4 eye_obj_matrix;
uniform mat3 eye_obj_normal_matrix;
uniform vec4 tint;
out vec4 color;
void main()
{
	gl_Position = projection_matrix*eye_obj_matrix*vertex;
	color = tint*max((eye_obj_normal_matrix*vec3(0.0, 0.0, 1.0)).z, 0.2);
}
)";

const char *const fragment_source = R"(#version 330
in vec4 color;
out vec4 frag_color;
void main()
{
	frag_color = color;
}
)";

using Matrix3 = LinAl::Matrix<float, 3, 3>;

// The inverse transpose of the upper left 3x3 part, which keeps normals perpendicular to surfaces
// under uneven scaling: a scale of 2 along x alone gives the diagonal 0.5, 1, 1. That part has to
// be invertible.
Matrix3 normal_matrix(const Matrix &m)
{
    Matrix3 upper;
    for (unsigned c = 0; c < 3; ++c)
        for (unsigned r = 0; r < 3; ++r)
            upper(r, c) = m(r, c);
    const Matrix3 inverse = LinAl::invert(upper);
    Matrix3 result;
    // Swapping the indices while copying does the transposing.
    for (unsigned c = 0; c < 3; ++c)
        for (unsigned r = 0; r < 3; ++r)
            result(r, c) = inverse(c, r);
    return result;
}

// A window with a core context, the program, the meshes with their matrices and uniforms, and
// for the hand-written loop one vertex array object per mesh over the mesh's own buffers.
struct Scene {
    Scene()
        : gl(64, 64,
             {&ARB_shader_objects, &ARB_uniform_buffer_object, &ARB_vertex_array_object,
              &ARB_vertex_buffer_object, &ARB_vertex_shader, &EXT_draw_range_elements})
    {
        // Before the meshes, since add_mesh hands the program's address to each technique.
        program.emplace(vertex_source, fragment_source);
        // Has to be final here: make_hand_written_setup copies the camera's matrices into a buffer
        // once, while both renderer paths read the camera on each frame.
        camera.set_position(LinAl::Vector3(0.0f, 0.0f, 10.0f));
        for (int i = 0; i < mesh_count; ++i)
            add_mesh(i);
        // Uploads the meshes' buffers.
        draw_with_renderer(*this);
        make_hand_written_setup();
    }

    // Appends entry i to each parallel list, so calls have to go up from 0. Meshes, uniforms,
    // techniques and objects sit behind unique_ptr because others are given their addresses, which
    // must survive the growth of the vectors.
    void add_mesh(int i)
    {
        auto mesh = std::make_unique<Mesh>();
        MeshBuilder builder(*mesh);
        // Four vertices in a strip make two triangles. The index range, count and type in
        // draw_by_hand are written out for this shape, so change them together.
        builder.begin(TRIANGLE_STRIP);
        builder.vertex(-0.1f, -0.1f, 0.0f);
        builder.vertex(0.1f, -0.1f, 0.0f);
        builder.vertex(-0.1f, 0.1f, 0.0f);
        builder.vertex(0.1f, 0.1f, 0.0f);
        builder.end();
        meshes.push_back(std::move(mesh));
        // A grid of 40 columns and 25 rows. Mesh 85 is in column 5 and row 2, at x = -3.0 and y =
        // -2.1; the last one, 999, is at 3.8 and 2.3.
        const float x = static_cast<float>(i % 40) * 0.2f - 4.0f;
        const float y = static_cast<float>(i / 40) * 0.2f - 2.5f;
        Matrix m = Matrix::translation(LinAl::Vector3(x, y, 0.0f));
        m.rotate(static_cast<float>(i) * 0.01f, LinAl::Vector3(0.0f, 0.0f, 1.0f));
        matrices.push_back(m);
        auto data = std::make_unique<ProgramData>();
        // Red steps through sevenths, so neighbouring meshes never share a tint: mesh 8 gets 1/7,
        // mesh 9 gets 2/7.
        data->uniform("tint", static_cast<float>(i % 7) / 7, 0.5f, 1.0f, 1.0f);
        uniforms.push_back(std::move(data));

        auto technique = std::make_unique<Technique>();
        technique->add_pass(Tag()).set_shader_program(&*program, uniforms.back().get());
        objects.push_back(std::make_unique<Object>(meshes.back().get(), technique.get()));
        techniques.push_back(std::move(technique));
        instances.push_back(std::make_unique<ObjectInstance>(*objects.back()));
        // The same matrix that draw_with_renderer passes to transform, so both paths work on equal
        // input.
        instances.back()->set_matrix(m);
    }

    // Does once what the hand-written loop need not repeat per frame: vertex arrays, the filled
    // uniform block, locations and a flat list of tints. It reads the ids of the meshes' buffers,
    // so a frame must have gone through the renderer first.
    void make_hand_written_setup()
    {
        vertex_arrays.resize(mesh_count);
        glGenVertexArrays(mesh_count, vertex_arrays.data());
        for (int i = 0; i < mesh_count; ++i) {
            glBindVertexArray(vertex_arrays[i]);
            // glVertexAttribPointer records the buffer bound at the time of its call, so this
            // binding comes first.
            glBindBuffer(GL_ARRAY_BUFFER, meshes[i]->get_vertices().get_buffer()->get_id());
            glEnableVertexAttribArray(0);
            // The stride of three floats holds as long as add_mesh gives the vertices nothing but
            // a position.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
            // The index buffer binding belongs to the bound vertex array object, so it is made
            // while that object is current.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshes[i]->get_index_buffer()->get_id());
        }
        // The vertex array goes first, so that no later index buffer binding can alter the last
        // mesh's setup.
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);

        const Program::UniformBlockInfo &block = program->get_uniform_block_info("Transform");
        bind_point = static_cast<unsigned>(block.bind_point);
        std::vector<char> image(block.data_size);
        for (const auto &[name, matrix] :
             {std::pair{"eye_world_matrix", &camera.get_view_matrix()},
              std::pair{"projection_matrix", &camera.get_projection_matrix()}}) {
            const Program::UniformInfo &info = program->get_uniform_info(name);
            // For a block member the location serves as its byte offset. Columns are copied one by
            // one because the stride may exceed 16 bytes: with offset 64 and stride 16, column 2
            // lands at byte 96.
            for (unsigned c = 0; c < 4; ++c)
                std::memcpy(image.data() + info.location + c * info.matrix_stride,
                            matrix->data() + 4 * c, 4 * sizeof(float));
        }
        glGenBuffers(1, &transform_buffer);
        glBindBuffer(GL_UNIFORM_BUFFER, transform_buffer);
        glBufferData(GL_UNIFORM_BUFFER, block.data_size, image.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        eye_obj = program->get_uniform_location("eye_obj_matrix");
        normal = program->get_uniform_location("eye_obj_normal_matrix");
        tint = program->get_uniform_location("tint");
        const float *values = nullptr;
        for (const auto &data : uniforms) {
            // The cast relies on add_mesh having set tint from four floats. Mesh i's values end up
            // at 4 * i to 4 * i + 3.
            values =
                static_cast<const UniformVector<float, 4> &>(data->get_uniform("tint")).get_value();
            tints.insert(tints.end(), values, values + 4);
        }
    }

    static void draw_with_renderer(Scene &s)
    {
        Renderer renderer(&s.camera);
        renderer.set_shader_program(&*s.program);
        for (int i = 0; i < mesh_count; ++i) {
            // Each push inherits the program and the camera's view matrix from the first state.
            // Its end drops the mesh's matrix and data, so transforms do not pile up from mesh to
            // mesh.
            Renderer::Push push(renderer);
            renderer.transform(s.matrices[i]);
            renderer.add_shader_data(*s.uniforms[i]);
            s.meshes[i]->draw(renderer);
        }
    }

    // Sets no program itself: program and tint come from the pass that add_mesh stored under the
    // same default tag. The time over draw_with_renderer is the cost of going through instance,
    // object and technique.
    static void draw_object_instances(Scene &s)
    {
        Renderer renderer(&s.camera);
        for (const auto &instance : s.instances)
            renderer.render(*instance, Tag());
    }

    static void draw_by_hand(Scene &s)
    {
        glUseProgram(s.program->get_id());
        glBindBufferBase(GL_UNIFORM_BUFFER, s.bind_point, s.transform_buffer);
        const Matrix &view = s.camera.get_view_matrix();
        for (int i = 0; i < mesh_count; ++i) {
            Matrix modelview = view;
            // View times object, the order that Renderer::transform uses.
            modelview *= s.matrices[i];
            const Matrix3 normal_values = normal_matrix(modelview);
            glBindVertexArray(s.vertex_arrays[i]);
            glUniformMatrix4fv(s.eye_obj, 1, GL_FALSE, modelview.data());
            glUniformMatrix3fv(s.normal, 1, GL_FALSE, normal_values.data());
            glUniform4fv(s.tint, 1, &s.tints[4 * i]);
            // Qualified to call through the entry point that DriverStubs replaces, not the global
            // function. The null pointer is an offset, the start of the index buffer held by the
            // vertex array.
            GL::glDrawRangeElements(GL_TRIANGLE_STRIP, 0, 3, 4, GL_UNSIGNED_BYTE, nullptr);
        }
        glBindVertexArray(0);
        glUseProgram(0);
    }

    // Declared first, so the context exists before the members that own GL objects and outlives
    // them.
    Testing::BenchContext gl;
    std::optional<Program> program;
    Camera camera;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<Matrix> matrices;
    std::vector<std::unique_ptr<ProgramData>> uniforms;
    std::vector<std::unique_ptr<Technique>> techniques;
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<std::unique_ptr<ObjectInstance>> instances;
    std::vector<GLuint> vertex_arrays;
    std::vector<float> tints;
    GLuint transform_buffer = 0;
    unsigned bind_point = 0;
    int eye_obj = -1;
    int normal = -1;
    int tint = -1;
};

// Built on first use and shared by all runs, whichever of them the command line selects.
Scene &scene()
{
    static Scene s;
    return s;
}

// Empty stand-ins for the entry points that each draw calls.
struct DriverStubs {
    // The plus sign turns the lambda into a plain function pointer. The swapped functions are
    // those called per mesh; glUseProgram and glBindBufferBase, called once a frame by the
    // hand-written loop, stay real.
    Testing::EntryPointSwap<PFNGLUNIFORMMATRIX4FVPROC> matrix4{
        glUniformMatrix4fv, +[](GLint, GLsizei, GLboolean, const GLfloat *) {
        }};
    Testing::EntryPointSwap<PFNGLUNIFORMMATRIX3FVPROC> matrix3{
        glUniformMatrix3fv, +[](GLint, GLsizei, GLboolean, const GLfloat *) {
        }};
    Testing::EntryPointSwap<PFNGLUNIFORM4FVPROC> vector4{glUniform4fv,
                                                         +[](GLint, GLsizei, const GLfloat *) {
                                                         }};
    Testing::EntryPointSwap<decltype(&::glDrawRangeElements)> draw{
        GL::glDrawRangeElements, +[](GLenum, GLuint, GLuint, GLsizei, GLenum, const void *) {
        }};
    Testing::EntryPointSwap<PFNGLBINDVERTEXARRAYPROC> vertex_array{glBindVertexArray, +[](GLuint) {
                                                                   }};
};

void run(benchmark::State &state, void (*frame)(Scene &), bool calls_only)
{
    // Fetched before the stubs are in place, since building the scene needs the real entry points,
    // and outside the timed loop.
    Scene &s = scene();
    std::optional<DriverStubs> stubs;
    if (calls_only)
        stubs.emplace();
    for (auto _ : state) {
        frame(s);
        // Waits for GL to complete the frame, so that queued work does not run over into later
        // iterations.
        if (!calls_only)
            glFinish();
    }
    state.SetItemsProcessed(state.iterations() * mesh_count);
    // The flags multiply by the iterations, divide by the time and invert, which gives seconds per
    // draw: a frame of 500 microseconds shows as 500 ns.
    state.counters["per_draw"] = benchmark::Counter(
        mesh_count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double thread_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double seconds_of(void (*frame)(Scene &), Scene &s)
{
    const double start = thread_seconds();
    frame(s);
    return thread_seconds() - start;
}

// Frames of the renderer and of the hand-written loop in turn, so that other load on the
// machine falls on both alike: their times per draw and the ratio between them.
void qor_renderer_against_hand_calls_only(benchmark::State &state)
{
    Scene &s = scene();
    DriverStubs stubs;
    double renderer = 0.0;
    double hand = 0.0;
    for (auto _ : state) {
        renderer += seconds_of(Scene::draw_with_renderer, s);
        hand += seconds_of(Scene::draw_by_hand, s);
    }
    const double draws = static_cast<double>(state.iterations()) * mesh_count;
    state.counters["renderer_ns"] = renderer / draws * 1e9;
    state.counters["hand_ns"] = hand / draws * 1e9;
    // Above 1, the renderer takes longer than the hand-written loop.
    state.counters["ratio"] = renderer / hand;
}

void qor_renderer(benchmark::State &state)
{
    run(state, Scene::draw_with_renderer, false);
}

void qor_object_instances(benchmark::State &state)
{
    run(state, Scene::draw_object_instances, false);
}

void hand_written_loop(benchmark::State &state)
{
    run(state, Scene::draw_by_hand, false);
}

void qor_renderer_calls_only(benchmark::State &state)
{
    run(state, Scene::draw_with_renderer, true);
}

void qor_object_instances_calls_only(benchmark::State &state)
{
    run(state, Scene::draw_object_instances, true);
}

void hand_written_loop_calls_only(benchmark::State &state)
{
    run(state, Scene::draw_by_hand, true);
}

// The unit applies to the time columns, which are per frame; per_draw has its own.
BENCHMARK(qor_renderer)->Unit(benchmark::kMicrosecond);
BENCHMARK(qor_object_instances)->Unit(benchmark::kMicrosecond);
BENCHMARK(hand_written_loop)->Unit(benchmark::kMicrosecond);
BENCHMARK(qor_renderer_calls_only)->Unit(benchmark::kMicrosecond);
BENCHMARK(qor_object_instances_calls_only)->Unit(benchmark::kMicrosecond);
BENCHMARK(hand_written_loop_calls_only)->Unit(benchmark::kMicrosecond);
// Its time column covers two frames, one of each kind, so the counters are the figures to read.
BENCHMARK(qor_renderer_against_hand_calls_only)->Unit(benchmark::kMicrosecond);

} // namespace
