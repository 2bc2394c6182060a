#ifndef QOR_GL_RENDER_IMMEDIATE_H_
#define QOR_GL_RENDER_IMMEDIATE_H_

#include "gl/batch.h"
#include "gl/render/primitivebuilder.h"
#include "gl/vertexarray.h"

#include <optional>

namespace Qor::GL {

class VertexFormat;

namespace Detail {

// Constructed before the builder that refers to it.
struct ImmediateVertices {
    explicit ImmediateVertices(const VertexFormat &format)
        : vertices(format)
    {}

    VertexArray vertices;
};

} // namespace Detail

// Draws each primitive as soon as it ends, from client memory through the fixed-function
// arrays, with whatever program and state are bound. The vertices stay, so that later
// primitives can refer to them.
class Immediate : private Detail::ImmediateVertices, public PrimitiveBuilder {
public:
    explicit Immediate(const VertexFormat &format);

    // Forgets the vertices; invalid_operation "Immediate::reset" inside a primitive.
    void reset();

protected:
    void begin_() override;
    void end_() override;
    void element_(unsigned index) override;

private:
    std::optional<Batch> batch_;
};

} // namespace Qor::GL

#endif
