/*
 * Switches back-face culling through the record of the current object, so binding the same object
 * again makes no GL call.
 */
#include "gl/render/cullface.h"

#include "gl/extensions/utils.h"

#include <GL/gl.h>

namespace Qor::GL {

CullFace::CullFace() = default;

CullFace::CullFace(FaceWinding winding)
    : winding_(winding)
{}

CullFace::~CullFace()
{
    // Identity counts, not winding: destroying a copy leaves the bound original alone, while the
    // bound object must not leave its address behind.
    if (current() == this)
        unbind();
}

const CullFace &CullFace::clockwise()
{
    static const CullFace cull(CLOCKWISE);
    return cull;
}

const CullFace &CullFace::counterclockwise()
{
    static const CullFace cull(COUNTERCLOCKWISE);
    return cull;
}

const CullFace &CullFace::get_reverse() const
{
    return winding_ == CLOCKWISE ? counterclockwise() : clockwise();
}

void CullFace::bind() const
{
    if (!set_current(this))
        return;
    enable(GL_CULL_FACE);
    glFrontFace(winding_);
}

void CullFace::unbind()
{
    if (set_current(nullptr))
        disable(GL_CULL_FACE);
}

} // namespace Qor::GL
