#ifndef QOR_GL_RENDER_PLACEDRENDERABLE_H_
#define QOR_GL_RENDER_PLACEDRENDERABLE_H_

#include "gl/render/placeable.h"
#include "gl/render/renderable.h"

namespace Qor::GL {

namespace Detail {

// A class cannot override two inherited get_matrix functions of different return types, so the
// renderable's is overridden here and reaches the placement through a hook.
class RenderablePlacement : public Renderable {
public:
    const Matrix *get_matrix() const override { return &get_placement(); }

protected:
    virtual const Matrix &get_placement() const = 0;
};

} // namespace Detail

// A renderable with its own placement: the renderable's matrix is the placeable's stored matrix
// itself, so culling sees every set_matrix at once.
class PlacedRenderable : public Detail::RenderablePlacement, public Placeable {
public:
    // The placeable's: a reference to the stored matrix.
    using Placeable::get_matrix;

protected:
    const Matrix &get_placement() const override { return Placeable::get_matrix(); }
};

} // namespace Qor::GL

#endif
