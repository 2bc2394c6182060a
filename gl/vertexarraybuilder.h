#ifndef QOR_GL_VERTEXARRAYBUILDER_H_
#define QOR_GL_VERTEXARRAYBUILDER_H_

#include "gl/vertexbuilder.h"

namespace Qor::GL {

class VertexArray;

// Appends each vertex to a vertex array, with the builder's current attributes written in the
// array's format.
class VertexArrayBuilder : public VertexBuilder {
public:
    explicit VertexArrayBuilder(VertexArray &array)
        : array_(array)
    {
    }

protected:
    void vertex_(const Vector4 &position) override;

private:
    VertexArray &array_;
};

} // namespace Qor::GL

#endif
