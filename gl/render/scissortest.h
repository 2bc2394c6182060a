#ifndef QOR_GL_RENDER_SCISSORTEST_H_
#define QOR_GL_RENDER_SCISSORTEST_H_

#include "gl/bindable.h"

namespace Qor::GL {

// A clip rectangle in window pixels, bound by identity as Blend is.
class ScissorTest : public Bindable<ScissorTest> {
public:
    // 0, 0, 1, 1.
    ScissorTest();
    ScissorTest(int left, int bottom, unsigned width, unsigned height);
    ScissorTest(const ScissorTest &) = default;
    ScissorTest &operator=(const ScissorTest &) = default;
    // Unbinds when current, so that no dangling current instance remains.
    ~ScissorTest();

    void bind() const;
    static void unbind();

    int get_left() const { return left_; }
    int get_bottom() const { return bottom_; }
    unsigned get_width() const { return width_; }
    unsigned get_height() const { return height_; }

private:
    int left_ = 0;
    int bottom_ = 0;
    unsigned width_ = 1;
    unsigned height_ = 1;
};

} // namespace Qor::GL

#endif
