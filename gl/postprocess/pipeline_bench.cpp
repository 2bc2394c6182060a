// One frame of a scene of 300 object instances (shaded boxes) through a pipeline at 1280 x 720
// with HDR targets, 4 samples and the three effects (ambient occlusion, bloom, colour curve).
// Run with a display large enough for the window: xvfb-run -a -s "-screen 0 1920x1080x24".
//
// The iterations are whole frames up to glFinish, timed by the wall clock: the frame time, of
// which the median and the 99th percentile are reported. Then the same number of frames runs
// with the entry points that hand work to the driver (uniform uploads, buffer updates, draws,
// blits) replaced by empty functions: what is left is our code (state stack, uniform
// bookkeeping, draw submission) plus the cheap binding calls, reported as "ours" and as its
// share of the median frame.

#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/ext_draw_range_elements.h"
#include "gl/extensions/ext_framebuffer_blit.h"
#include "gl/postprocess/ambientocclusion.h"
#include "gl/postprocess/bloom.h"
#include "gl/postprocess/colorcurve.h"
#include "gl/postprocess/pipeline.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/camera.h"
#include "gl/render/depthtest.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/object.h"
#include "gl/render/objectinstance.h"
#include "gl/render/orderedscene.h"
#include "gl/render/renderpass.h"
#include "gl/render/technique.h"
#include "gl/testing/benchcontext.h"
#include "gl/testing/entrypointswap.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace Qor;
using namespace Qor::GL;

constexpr unsigned width = 1280;
constexpr unsigned height = 720;
constexpr int columns = 20;
constexpr int rows = 15;

const char *const vertex_source = R"(#version 330
layout(location=0) in vec4 vertex;
uniform mat4 projection_matrix;
uniform mat4 eye_obj_matrix;
uniform mat3 eye_obj_normal_matrix;
uniform vec4 tint;
out vec4 color;
void main()
{
	gl_Position = projection_matrix*eye_obj_matrix*vertex;
	vec3 normal = normalize(eye_obj_normal_matrix*normalize(vertex.xyz));
	color = tint*max(normal.z, 0.2);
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

// A box of side 1 as one strip of triangles.
void build_box(Mesh &mesh)
{
    MeshBuilder builder(mesh);
    builder.begin(TRIANGLE_STRIP);
    for (const auto &[x, y, z] : {std::tuple{-1, 1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, -1, 1},
                                  {1, -1, -1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, 1}, {-1, 1, -1},
                                  {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}})
        builder.vertex(0.5f * x, 0.5f * y, 0.5f * z);
    builder.end();
}

// Boxes in a grid, instances of seven objects that differ in colour (one brighter than white,
// for the bloom), each instance with its own placement, in an ordered scene that culls them.
class Boxes {
public:
    static constexpr int n_kinds = 7;

    Boxes()
        : program_(vertex_source, fragment_source)
    {
        build_box(box_);
        for (int k = 0; k < n_kinds; ++k) {
            ProgramData tint;
            const float bright = k == 0 ? 3.0f : 1.0f;
            tint.uniform("tint", bright * static_cast<float>(k) / n_kinds, 0.6f * bright, 0.8f,
                         1.0f);
            techniques_[k].add_pass(Tag()).set_shader_program(&program_, &tint);
            objects_[k].emplace(&box_, &techniques_[k]);
        }
        for (int i = 0; i < columns * rows; ++i) {
            const float x = static_cast<float>(i % columns - columns / 2) * 1.2f;
            const float y = static_cast<float>(i % 3) * 0.3f;
            const float z = -4.0f - static_cast<float>(i / columns) * 1.2f;
            Matrix m = Matrix::translation(LinAl::Vector3(x, y, z));
            m.rotate(static_cast<float>(i) * 0.1f, LinAl::Vector3(0.0f, 1.0f, 0.0f));
            auto &instance = instances_.emplace_back(
                std::make_unique<ObjectInstance>(*objects_[i % n_kinds]));
            instance->set_matrix(m);
            scene.add(*instance);
        }
    }

    OrderedScene scene;

private:
    Program program_;
    Mesh box_;
    Technique techniques_[n_kinds];
    std::optional<Object> objects_[n_kinds];
    std::vector<std::unique_ptr<ObjectInstance>> instances_;
};

struct Frame {
    Frame()
        : gl(width, height,
             {&ARB_direct_state_access, &ARB_shader_objects, &ARB_uniform_buffer_object,
              &ARB_vertex_array_object, &ARB_vertex_buffer_object, &ARB_vertex_shader,
              &EXT_draw_range_elements, &EXT_framebuffer_blit})
    {
        boxes.emplace();
        camera.set_aspect_ratio(static_cast<float>(width) / height);
        camera.set_depth_clip(0.5f, 40.0f);
        camera.set_position(LinAl::Vector3(0.0f, 4.0f, 2.0f));
        camera.look_at(LinAl::Vector3(0.0f, 0.0f, -10.0f));
        pipeline.emplace(width, height, true);
        pipeline->set_multisample(4);
        pipeline->add_pass(Tag(), boxes->scene).set_depth_test(&DepthTest::lequal());
        pipeline->add_postprocessor_owned(new AmbientOcclusion(width, height));
        pipeline->add_postprocessor_owned(new Bloom(width / 2, height / 2));
        pipeline->add_postprocessor_owned(new ColorCurve);
        pipeline->set_camera(&camera);
        // Uploads and compiles whatever the first frames need.
        for (int i = 0; i < 3; ++i)
            pipeline->render();
        glFinish();
    }

    Testing::BenchContext gl;
    std::optional<Boxes> boxes;
    Camera camera;
    std::optional<Pipeline> pipeline;
};

// Empty stand-ins for the entry points that give the driver work.
struct DriverStubs {
    template <typename F>
    using Swap = Testing::EntryPointSwap<F>;

    Swap<PFNGLUNIFORM1IVPROC> int1{glUniform1iv, +[](GLint, GLsizei, const GLint *) {}};
    Swap<PFNGLUNIFORM1FVPROC> float1{glUniform1fv, +[](GLint, GLsizei, const GLfloat *) {}};
    Swap<PFNGLUNIFORM2FVPROC> float2{glUniform2fv, +[](GLint, GLsizei, const GLfloat *) {}};
    Swap<PFNGLUNIFORM3FVPROC> float3{glUniform3fv, +[](GLint, GLsizei, const GLfloat *) {}};
    Swap<PFNGLUNIFORM4FVPROC> float4{glUniform4fv, +[](GLint, GLsizei, const GLfloat *) {}};
    Swap<PFNGLUNIFORMMATRIX3FVPROC> matrix3{
        glUniformMatrix3fv, +[](GLint, GLsizei, GLboolean, const GLfloat *) {}};
    Swap<PFNGLUNIFORMMATRIX4FVPROC> matrix4{
        glUniformMatrix4fv, +[](GLint, GLsizei, GLboolean, const GLfloat *) {}};
    Swap<PFNGLBUFFERSUBDATAPROC> buffer{glBufferSubData,
                                        +[](GLenum, GLintptr, GLsizeiptr, const void *) {}};
    Swap<PFNGLNAMEDBUFFERSUBDATAPROC> named_buffer{
        glNamedBufferSubData, +[](GLuint, GLintptr, GLsizeiptr, const void *) {}};
    Swap<decltype(&::glDrawRangeElements)> draw{
        GL::glDrawRangeElements, +[](GLenum, GLuint, GLuint, GLsizei, GLenum, const void *) {}};
    Swap<PFNGLBLITFRAMEBUFFERPROC> blit{
        glBlitFramebuffer,
        +[](GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) {}};
    Swap<PFNGLBLITNAMEDFRAMEBUFFERPROC> named_blit{
        glBlitNamedFramebuffer, +[](GLuint, GLuint, GLint, GLint, GLint, GLint, GLint, GLint,
                                    GLint, GLint, GLbitfield, GLenum) {}};
};

double seconds_of(void (*frame)(Frame &), Frame &f)
{
    const auto start = std::chrono::steady_clock::now();
    frame(f);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double percentile(std::vector<double> values, double p)
{
    const std::size_t i = std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(i),
                     values.end());
    return values[i];
}

void pipeline_frame_1280x720(benchmark::State &state)
{
    static Frame f;
    std::vector<double> frames;
    for (auto _ : state) {
        const double seconds = seconds_of(
            [](Frame &frame) {
                frame.pipeline->render();
                glFinish();
            },
            f);
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
    }
    std::vector<double> ours;
    {
        DriverStubs stubs;
        for (std::size_t i = 0; i < frames.size(); ++i)
            ours.push_back(seconds_of([](Frame &frame) { frame.pipeline->render(); }, f));
    }
    glFinish();
    const double median = percentile(frames, 0.5);
    state.counters["frame_median_ms"] = median * 1e3;
    state.counters["frame_p99_ms"] = percentile(frames, 0.99) * 1e3;
    state.counters["ours_median_ms"] = percentile(ours, 0.5) * 1e3;
    state.counters["ours_share_pct"] = percentile(ours, 0.5) / median * 100;
}

BENCHMARK(pipeline_frame_1280x720)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
