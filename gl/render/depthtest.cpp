/*
 * Applies depth comparison and write mask together when the current object changes, and skips GL
 * when it does not.
 */
#include "gl/render/depthtest.h"

#include "gl/extensions/utils.h"

#include <GL/gl.h>

namespace Qor::GL {

DepthTest::DepthTest() = default;

DepthTest::DepthTest(Predicate compare, bool write)
    : write_(write)
    , compare_(compare)
{}

DepthTest::~DepthTest()
{
    if (current() == this)
        unbind();
}

const DepthTest &DepthTest::lequal()
{
    static const DepthTest test(LEQUAL, true);
    return test;
}

void DepthTest::bind() const
{
    if (!set_current(this))
        return;
    enable(GL_DEPTH_TEST);
    glDepthFunc(compare_);
    glDepthMask(write_);
}

void DepthTest::unbind()
{
    if (!set_current(nullptr))
        return;
    disable(GL_DEPTH_TEST);
    // The mask also governs glClear, so leaving it false would keep the depth buffer from being
    // cleared.
    glDepthMask(true);
}

} // namespace Qor::GL
