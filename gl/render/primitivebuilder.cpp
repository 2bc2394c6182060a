#include "gl/render/primitivebuilder.h"

#include "gl/extensions/invalid_operation.h"
#include "gl/vertexarray.h"

#include <cstdint>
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

void PrimitiveBuilder::textured_rect(const TexturedRect &rect)
{
    // Refused as begin would refuse it.
    if (open_)
        throw invalid_operation("PrimitiveBuilder::begin");
    textured_rect_(rect);
}

void PrimitiveBuilder::textured_rect_(const TexturedRect &rect)
{
    begin(TRIANGLE_STRIP);
    texcoord(rect.s1, rect.t2);
    vertex(rect.left, rect.top);
    texcoord(rect.s1, rect.t1);
    vertex(rect.left, rect.bottom);
    texcoord(rect.s2, rect.t2);
    vertex(rect.right, rect.top);
    texcoord(rect.s2, rect.t1);
    vertex(rect.right, rect.bottom);
    end();
}

namespace {

// The first size (1 to 4) values.
void put(float *out, const float *values, unsigned size)
{
    out[0] = values[0];
    if (size > 1)
        out[1] = values[1];
    if (size > 2)
        out[2] = values[2];
    if (size > 3)
        out[3] = values[3];
}

} // namespace

bool PrimitiveBuilder::append_corners(const TexturedRect &rect)
{
    // Where a component lies in a vertex; size 0 for none.
    struct Slot {
        unsigned offset = 0;
        unsigned size = 0;
    };
    constexpr unsigned position_semantic = 0;
    constexpr unsigned unit0_semantic = 8;
    Slot position, texcoords;
    unsigned stride = 0;
    for (std::uint8_t code : array_.get_format()) {
        const unsigned semantic = get_component_semantic(code);
        if (semantic != position_semantic && semantic != unit0_semantic)
            return false;
        Slot &slot = semantic == position_semantic ? position : texcoords;
        if (slot.size)
            return false;
        slot = {stride, get_component_size(code)};
        stride += slot.size;
    }
    if (!stride)
        return false;

    // The top matrix times (x, y, 0, 1) in the product's order of terms, so that the corners
    // equal those of vertex(); each x and y term serves two corners.
    const Matrix &m = matrix.top();
    const Vector4 z = m.column(2) * 0.0f;
    const Vector4 left = m.column(0) * rect.left;
    const Vector4 right = m.column(0) * rect.right;
    const Vector4 top = m.column(1) * rect.top;
    const Vector4 bottom = m.column(1) * rect.bottom;
    const struct {
        Vector4 position;
        float s, t;
    } corners[4] = {{left + top + z + m.column(3), rect.s1, rect.t2},
                    {left + bottom + z + m.column(3), rect.s1, rect.t1},
                    {right + top + z + m.column(3), rect.s2, rect.t2},
                    {right + bottom + z + m.column(3), rect.s2, rect.t1}};
    float *out = array_.append(4);
    for (const auto &corner : corners) {
        const float st[4] = {corner.s, corner.t, 0, 1};
        if (position.size)
            put(out + position.offset, corner.position.data(), position.size);
        if (texcoords.size)
            put(out + texcoords.offset, st, texcoords.size);
        out += stride;
    }
    // The current values as the last corner left them.
    texcoord(rect.s2, rect.t1);
    return true;
}

void PrimitiveBuilder::vertex_(const Vector4 &position)
{
    VertexArrayBuilder::vertex_(position);
    if (open_)
        element_(array_.size() - 1);
}

} // namespace Qor::GL
