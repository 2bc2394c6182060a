#include "gl/render/immediate.h"

#include "gl/extensions/invalid_operation.h"
#include "gl/render/mesh.h"
#include "gl/vertexarrayobject.h"

namespace Qor::GL {

Immediate::Immediate(const VertexFormat &format)
    : ImmediateVertices(format)
    , PrimitiveBuilder(vertices)
{}

void Immediate::reset()
{
    if (is_open())
        throw invalid_operation("Immediate::reset");
    vertices.clear();
}

void Immediate::begin_()
{
    batch_.emplace(get_type());
}

void Immediate::element_(unsigned index)
{
    batch_->append(index);
}

void Immediate::end_()
{
    // Client arrays go to no vertex array object, and a bound mesh owns the attributes.
    Mesh::unbind();
    VertexArrayObject::unbind();
    vertices.apply(true);
    batch_->draw();
    batch_.reset();
}

} // namespace Qor::GL
