#ifndef QOR_GL_RENDER_RENDERABLE_H_
#define QOR_GL_RENDER_RENDERABLE_H_

namespace Qor::GL {

struct BoundingSphere;
class Matrix;
class Renderer;
class Tag;

// Anything that can be drawn. Each frame its owner calls setup_frame once, render once per
// pass (the empty tag is the default pass), then finish_frame once.
class Renderable {
public:
    Renderable() = default;
    virtual ~Renderable() = default;

    // Names the content that instances of one drawable share; null by default.
    virtual const void *get_instance_key() const { return nullptr; }
    // The placement; null for none. Culling needs both this and the bounding sphere.
    virtual const Matrix *get_matrix() const { return nullptr; }
    // In object coordinates; null for none.
    virtual const BoundingSphere *get_bounding_sphere() const { return nullptr; }
    virtual void setup_frame(Renderer &) {}
    virtual void finish_frame() {}
    virtual void render(Renderer &renderer, const Tag &tag) const = 0;

protected:
    Renderable(const Renderable &) = default;
    Renderable &operator=(const Renderable &) = default;
};

} // namespace Qor::GL

#endif
