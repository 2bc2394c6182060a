#ifndef QOR_GL_POSTPROCESS_POSTPROCESSOR_H_
#define QOR_GL_POSTPROCESS_POSTPROCESSOR_H_

#include "core/noncopyable.h"
#include "datafile/objectloader.h"

namespace Qor::GL {

class Framebuffer;
class Mesh;
class Renderer;
class Texture2D;
class VertexShader;

// A full-screen image effect that a pipeline runs after its passes. It reads the colour and
// depth textures of the pipeline's picture and draws a new picture over the whole of the
// framebuffer bound when it is called, with depth testing and blending off. It may draw into
// framebuffers of its own first, binds the caller's again before its final picture, and leaves
// the renderer's state stack as it found it.
class PostProcessor : private NonCopyable {
public:
    // Makes the effect once the pipeline's size is known; holds the effect's parameters.
    class Template {
    public:
        // "size_divisor" with an integer from 1 to max_size_divisor (std::out_of_range
        // "PostProcessor::Template::Loader::size_divisor" otherwise). The loader of an effect's
        // template derives from this one, so every effect block takes it.
        class Loader : public DataFile::ObjectLoader<Template> {
        public:
            explicit Loader(Template &tmpl);

        private:
            void size_divisor(unsigned divisor);
        };

        Template() = default;
        Template(const Template &) = default;
        Template &operator=(const Template &) = default;
        virtual ~Template() = default;

        // The effect for a pipeline of that size, owned by the caller; null leaves the
        // pipeline's slot empty.
        virtual PostProcessor *create(unsigned width, unsigned height) const = 0;

        // Effects that keep pictures of their own make them this many times smaller than the
        // pipeline in each direction, but never smaller than 1 x 1.
        unsigned size_divisor = 1;

        // No pipeline is 65536 pixels wide or high (no X window and no GL texture is), so a
        // larger divisor could only give the 1 x 1 picture that this one gives, in any
        // pipeline: it is refused as a mistake.
        static constexpr unsigned max_size_divisor = 65535;

    protected:
        // size / size_divisor, at least 1: a divisor beyond the picture still leaves the effect
        // a texel. std::out_of_range "PostProcessor::Template::create" for a divisor of 0.
        unsigned divided(unsigned size) const;
    };

    PostProcessor() = default;
    virtual ~PostProcessor() = default;

    // Without a renderer; does nothing unless an effect overrides it.
    virtual void render(const Texture2D &color, const Texture2D &depth);
    // Calls the form without a renderer unless an effect overrides it.
    virtual void render(Renderer &renderer, const Texture2D &color, const Texture2D &depth);

    // The shared quad over the whole of clip space, a triangle strip of two-component
    // positions; built on the first call, kept until exit.
    static const Mesh &get_fullscreen_quad();
    // For effects that link their own programs: passes the quad's position through and derives
    // the texture coordinate "texcoord". Compiled on the first call (compile_error where the
    // context takes no GLSL 1.10), kept until exit.
    static VertexShader &get_fullscreen_vertex_shader();

protected:
    // Binds a framebuffer of the effect's own for a scope, then the one bound before again,
    // also when an exception passes.
    class TargetBinding : private NonCopyable {
    public:
        explicit TargetBinding(Framebuffer &target);
        ~TargetBinding();

    private:
        Framebuffer *previous_;
    };

private:
    static Mesh *build_fullscreen_quad();
};

} // namespace Qor::GL

#endif
