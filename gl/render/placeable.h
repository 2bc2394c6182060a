#ifndef QOR_GL_RENDER_PLACEABLE_H_
#define QOR_GL_RENDER_PLACEABLE_H_

#include "gl/matrix.h"

namespace Qor::GL {

// A thing with an object-to-world placement, the identity at first.
class Placeable {
public:
    Placeable() = default;
    virtual ~Placeable() = default;
    Placeable(const Placeable &) = default;
    Placeable &operator=(const Placeable &) = default;

    virtual void set_matrix(const Matrix &m) { matrix = m; }
    virtual const Matrix &get_matrix() const { return matrix; }

protected:
    Matrix matrix;
};

} // namespace Qor::GL

#endif
