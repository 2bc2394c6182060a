#include "gl/render/primitivebuilder.h"

#include "gl/extensions/invalid_operation.h"
#include "gl/vertexarray.h"

#include <stdexcept>

namespace Qor::GL {

PrimitiveBuilder::PrimitiveBuilder(VertexArray &array)
    : VertexArrayBuilder(array)
    , array_(array)
{}

void PrimitiveBuilder::begin(PrimitiveType type)
{
    if (open_)
        throw invalid_operation("PrimitiveBuilder::begin");
    type_ = type;
    open_ = true;
    begin_();
}

void PrimitiveBuilder::end()
{
    if (!open_)
        throw invalid_operation("PrimitiveBuilder::end");
    open_ = false;
    end_();
}

void PrimitiveBuilder::offset(unsigned base)
{
    if (base > array_.size())
        throw std::out_of_range("PrimitiveBuilder::offset");
    offset_ = base;
}

void PrimitiveBuilder::element(unsigned index)
{
    if (!open_)
        throw invalid_operation("PrimitiveBuilder::element");
    // In 64 bits, so that a large index cannot wrap into the vertices.
    const unsigned long long vertex = static_cast<unsigned long long>(offset_) + index;
    if (vertex >= array_.size())
        throw std::out_of_range("PrimitiveBuilder::element");
    element_(static_cast<unsigned>(vertex));
}

PrimitiveType PrimitiveBuilder::get_type() const
{
    if (!open_)
        throw invalid_operation("PrimitiveBuilder::get_type");
    return type_;
}

void PrimitiveBuilder::vertex_(const Vector4 &position)
{
    VertexArrayBuilder::vertex_(position);
    if (open_)
        element_(array_.size() - 1);
}

} // namespace Qor::GL
