#ifndef QOR_GL_RENDER_DEPTHTEST_H_
#define QOR_GL_RENDER_DEPTHTEST_H_

#include "gl/bindable.h"
#include "gl/predicate.h"

namespace Qor::GL {

// Depth comparison and depth writes, bound by identity as Blend is.
class DepthTest : public Bindable<DepthTest> {
public:
    // LESS, writing depth.
    DepthTest();
    DepthTest(Predicate compare, bool write);
    DepthTest(const DepthTest &) = default;
    DepthTest &operator=(const DepthTest &) = default;
    // Unbinds when current.
    ~DepthTest();

    // LEQUAL, writing depth; shared, unbound at exit when still current.
    static const DepthTest &lequal();

    void bind() const;
    // Also turns depth writes back on for whatever draws next.
    static void unbind();

    Predicate get_compare() const { return compare_; }
    bool get_write() const { return write_; }

private:
    bool write_ = true;
    Predicate compare_ = LESS;
};

} // namespace Qor::GL

#endif
