#ifndef QOR_GL_RENDER_CULLFACE_H_
#define QOR_GL_RENDER_CULLFACE_H_

#include "gl/bindable.h"
#include "gl/render/facewinding.h"

namespace Qor::GL {

// Culling of back faces, the front faces having the given winding; bound by identity as Blend
// is. The culled side stays GL's default, the back.
class CullFace : public Bindable<CullFace> {
public:
    // COUNTERCLOCKWISE.
    CullFace();
    explicit CullFace(FaceWinding winding);
    CullFace(const CullFace &) = default;
    CullFace &operator=(const CullFace &) = default;
    // Unbinds when current.
    ~CullFace();

    // The shared instances of the two windings, unbound at exit when still current.
    static const CullFace &clockwise();
    static const CullFace &counterclockwise();

    // The shared instance of the other winding: counterclockwise() for CLOCKWISE, clockwise()
    // for anything else.
    const CullFace &get_reverse() const;

    void bind() const;
    static void unbind();

    FaceWinding get_winding() const { return winding_; }

private:
    FaceWinding winding_ = COUNTERCLOCKWISE;
};

} // namespace Qor::GL

#endif
