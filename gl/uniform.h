#ifndef QOR_GL_UNIFORM_H_
#define QOR_GL_UNIFORM_H_

#include "gl/program.h"

namespace Qor::GL {

// The value of one shader uniform, apart from any program: it uploads itself to a location of
// the current program or writes itself into a uniform block's memory image.
class Uniform {
public:
    Uniform() = default;
    virtual ~Uniform() = default;

    virtual void apply(int location) const = 0;
    // buffer points at the member's own offset in the image. Array elements beyond the member's
    // declared size are not written.
    virtual void store(const Program::UniformInfo &info, void *buffer) const = 0;
    virtual Uniform *clone() const = 0;
    // The bytes from the member's offset to the end of what store writes for info.
    virtual unsigned get_store_size(const Program::UniformInfo &info) const = 0;

protected:
    Uniform(const Uniform &) = default;
    Uniform &operator=(const Uniform &) = default;
};

} // namespace Qor::GL

#endif
