/*
 * Keeps a blend equation and a pair of factors as an object and sends them to GL when it is bound.
 * The current pointer inherited from Bindable decides whether bind() and unbind() issue calls at
 * all.
 */
#include "gl/render/blend.h"

#include "gl/extensions/ext_blend_minmax.h"
#include "gl/extensions/ext_blend_subtract.h"
#include "gl/extensions/require.h"
#include "gl/extensions/utils.h"

#include <GL/gl.h>

namespace Qor::GL {

Blend::Blend() = default;

Blend::Blend(BlendFactor src, BlendFactor dst)
    : src_factor_(src)
    , dst_factor_(dst)
{}

Blend::Blend(BlendEquation eq, BlendFactor src, BlendFactor dst)
    : eq_(eq)
    , src_factor_(src)
    , dst_factor_(dst)
{
    if (eq == MIN || eq == MAX) {
        // A static local is built once, on the first MIN or MAX blend. If its constructor throws,
        // the next such blend tries again.
        static Require minmax(EXT_blend_minmax);
    } else if (eq == FUNC_SUBTRACT || eq == FUNC_REVERSE_SUBTRACT) {
        static Require subtract(EXT_blend_subtract);
    }
}

Blend::~Blend()
{
    // Otherwise the pointer would outlive the object, and a new blend at the same address would
    // pass for already bound.
    if (current() == this)
        unbind();
}

const Blend &Blend::alpha()
{
    static const Blend blend(FUNC_ADD, SRC_ALPHA, ONE_MINUS_SRC_ALPHA);
    return blend;
}

const Blend &Blend::additive()
{
    static const Blend blend(FUNC_ADD, ONE, ONE);
    return blend;
}

const Blend &Blend::additive_alpha()
{
    static const Blend blend(FUNC_ADD, SRC_ALPHA, ONE);
    return blend;
}

void Blend::bind() const
{
    // Blend state changed by direct GL calls is therefore not restored by binding the same object
    // again.
    if (!set_current(this))
        return;
    enable(GL_BLEND);
    // Either extension brings the equation; a subtraction bound where only
    // GL_EXT_blend_subtract exists would otherwise add.
    if (EXT_blend_minmax || EXT_blend_subtract)
        glBlendEquation(eq_);
    glBlendFunc(src_factor_, dst_factor_);
}

void Blend::unbind()
{
    if (set_current(nullptr))
        disable(GL_BLEND);
}

} // namespace Qor::GL
