/*
 * Runs the shared parts of PostProcessor in a GL context. The quad and the shader must be the same
 * objects on a second call, and an effect without its own render must leave its target untouched.
 */
#include "gl/postprocess/postprocessor.h"

#include "gl/extensions/testing/glenvironment.h"
#include "gl/fragmentshader.h"
#include "gl/postprocess/testpictures.h"
#include "gl/program.h"
#include "gl/render/mesh.h"
#include "gl/render/renderer.h"
#include "gl/vertexshader.h"

#include <gtest/gtest.h>

#include <vector>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

TEST(PostProcessorGL, SharedQuadIsOneStripOverClipSpace)
{
    const Mesh &quad = PostProcessor::get_fullscreen_quad();
    EXPECT_EQ(&PostProcessor::get_fullscreen_quad(), &quad);
    EXPECT_EQ(quad.get_vertices().get_data(),
              (std::vector<float>{-1, 1, -1, -1, 1, 1, 1, -1}));
    ASSERT_EQ(quad.get_n_batches(), 1u);
    EXPECT_EQ(quad.get_batch(0).get_type(), TRIANGLE_STRIP);
}

TEST(PostProcessorGL, LegacyVertexShaderIsCompiledOnce)
{
    // The shader uses "attribute" and "varying", which core contexts reject.
    if (Testing::is_core_context_requested())
        GTEST_SKIP() << "core contexts take no GLSL 1.10";
    VertexShader &shader = PostProcessor::get_fullscreen_vertex_shader();
    EXPECT_EQ(&PostProcessor::get_fullscreen_vertex_shader(), &shader);
    Program program;
    program.attach_shader(shader);
    program.attach_shader_owned(new FragmentShader(
        "varying vec2 texcoord;\nvoid main() { gl_FragColor = vec4(texcoord, 0.0, 1.0); }\n"));
    // Attribute locations take effect at link time, so this has to come before link().
    program.bind_attribute(0, "vertex");
    program.link();
    // The shader is shared and outlives this local program, so it is taken off again.
    program.detach_shader(shader);
}

TEST(PostProcessorGL, EffectWithoutItsOwnRenderDrawsNothing)
{
    class Idle : public PostProcessor {};
    // These values are exact in a float, so the pixels can be compared with ==.
    const Testing::Rgba color = {0.5f, 0.25f, 0.75f, 1};
    const auto target = Testing::make_float_target(4, 4);
    target->get_framebuffer().bind();
    glClearColor(color[0], color[1], color[2], color[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    // White differs from the cleared colour, so a copied input would show.
    const auto input = Testing::make_texture(Testing::Picture(4, 4, {1, 1, 1, 1}));
    Idle idle;
    Renderer renderer;
    idle.render(renderer, *input, *input);
    for (const Testing::Rgba &pixel : Testing::read_picture(target->get_framebuffer()).pixels)
        ASSERT_EQ(pixel, color);
}

} // namespace
} // namespace Qor::GL
