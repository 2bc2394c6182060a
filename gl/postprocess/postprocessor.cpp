/*
 * Supplies what effects have in common: the checked size divisor, default render calls, a
 * full-screen quad with its vertex shader, and a scope that redirects drawing. A render call with
 * a renderer falls through to the one without, which draws nothing, so an effect overrides
 * whichever form it needs. The shader is compiled on first use and needs a current GL context by
 * then.
 */
#include "gl/postprocess/postprocessor.h"

#include "gl/framebuffer.h"
#include "gl/primitivetype.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/vertexcomponent.h"
#include "gl/vertexformat.h"
#include "gl/vertexshader.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Qor::GL {

PostProcessor::Template::Loader::Loader(Template &tmpl)
    : ObjectLoader<Template>(tmpl)
{
    add("size_divisor", &Loader::size_divisor);
}

void PostProcessor::Template::Loader::size_divisor(unsigned divisor)
{
    // A negative number arrives wrapped, -4 as 4294967292, so the upper bound refuses it too.
    if (divisor == 0 || divisor > max_size_divisor)
        throw std::out_of_range("PostProcessor::Template::Loader::size_divisor");
    obj->size_divisor = divisor;
}

unsigned PostProcessor::Template::divided(unsigned size) const
{
    // The field is public, so a zero can get here without passing the loader's check.
    if (size_divisor == 0)
        throw std::out_of_range("PostProcessor::Template::create");
    // 48 / 65535 is 0 in integers and becomes 1.
    return std::max(size / size_divisor, 1u);
}

void PostProcessor::render(const Texture2D &, const Texture2D &) {}

void PostProcessor::render(Renderer &, const Texture2D &color, const Texture2D &depth)
{
    render(color, depth);
}

// The quad and the shader are never deleted: at exit the GL context may be gone already.
const Mesh &PostProcessor::get_fullscreen_quad()
{
    static const Mesh *const quad = build_fullscreen_quad();
    return *quad;
}

Mesh *PostProcessor::build_fullscreen_quad()
{
    auto mesh = std::make_unique<Mesh>(VertexFormat(VERTEX2));
    MeshBuilder builder(*mesh);
    // The strip's second triangle reuses the middle two vertices, so four corners cover the
    // square.
    builder.begin(TRIANGLE_STRIP);
    builder.vertex(-1, 1);
    builder.vertex(-1, -1);
    builder.vertex(1, 1);
    builder.vertex(1, -1);
    builder.end();
    return mesh.release();
}

VertexShader &PostProcessor::get_fullscreen_vertex_shader()
{
    static VertexShader *const shader = new VertexShader("attribute vec4 vertex;\n"
                                                         "varying vec2 texcoord;\n"
                                                         "void main()\n"
                                                         "{\n"
                                                         "\tgl_Position = vertex;\n"
                                                         "\ttexcoord = vertex.xy*0.5+0.5;\n"
                                                         "}\n");
    return *shader;
}

PostProcessor::TargetBinding::TargetBinding(Framebuffer &target)
    : previous_(Framebuffer::current())
{
    // The initialiser has already saved the old binding; after this call it would find the target
    // instead.
    target.bind();
}

PostProcessor::TargetBinding::~TargetBinding()
{
    previous_->bind();
}

} // namespace Qor::GL
