/*
 * Switches the scissor test on and off in GL, skipping the calls when the current instance does
 * not change.
 */
#include "gl/render/scissortest.h"

#include "gl/extensions/utils.h"

#include <GL/gl.h>

namespace Qor::GL {

ScissorTest::ScissorTest() = default;

ScissorTest::ScissorTest(int left, int bottom, unsigned width, unsigned height)
    : left_(left)
    , bottom_(bottom)
    , width_(width)
    , height_(height)
{}

ScissorTest::~ScissorTest()
{
    // Destroying an instance that is not current leaves the binding of another alone.
    if (current() == this)
        unbind();
}

void ScissorTest::bind() const
{
    if (!set_current(this))
        return;
    enable(GL_SCISSOR_TEST);
    glScissor(left_, bottom_, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
}

void ScissorTest::unbind()
{
    if (set_current(nullptr))
        disable(GL_SCISSOR_TEST);
}

} // namespace Qor::GL
