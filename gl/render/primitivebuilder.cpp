#include "gl/render/primitivebuilder.h"

#include "gl/extensions/invalid_operation.h"
#include "gl/vertexarray.h"

#include <cstdint>
#include <cstring>
#include <span>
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

void PrimitiveBuilder::textured_rects(const TexturedRect *rects, unsigned count)
{
    // Refused as begin would refuse it.
    if (count && open_)
        throw invalid_operation("PrimitiveBuilder::begin");
    textured_rects_(rects, count);
}

void PrimitiveBuilder::textured_rects_(const TexturedRect *rects, unsigned count)
{
    for (const TexturedRect &rect : std::span(rects, count)) {
        matrix.translate({rect.move_x, 0, 0});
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
}

namespace {

// Where a component lies in a vertex; size 0 for none.
struct Slot {
    unsigned offset = 0;
    unsigned size = 0;
};

// Writes the rects' corners as textured_rects places them, moving m along x before each rect;
// the moved matrix. Positions and texture coordinates take the first components of their
// values that their slots have room for. The matrix and each rect are copies, which the writes
// cannot change.
Matrix put_corners(float *out, Matrix m, std::span<const PrimitiveBuilder::TexturedRect> rects,
                   unsigned stride, Slot position, Slot texcoords)
{
    for (const PrimitiveBuilder::TexturedRect rect : rects) {
        m.translate({rect.move_x, 0, 0});
        // m times (x, y, 0, 1) in the product's order of terms, as vertex() has it; each x and
        // y term serves two corners.
        float left[4], right[4], top[4], bottom[4], z[4];
        for (unsigned r = 0; r < position.size; ++r) {
            left[r] = m(r, 0) * rect.left;
            right[r] = m(r, 0) * rect.right;
            top[r] = m(r, 1) * rect.top;
            bottom[r] = m(r, 1) * rect.bottom;
            z[r] = m(r, 2) * 0.0f;
        }
        const float *const x[4] = {left, left, right, right};
        const float *const y[4] = {top, bottom, top, bottom};
        const float s[4] = {rect.s1, rect.s1, rect.s2, rect.s2};
        const float t[4] = {rect.t2, rect.t1, rect.t2, rect.t1};
        for (unsigned corner = 0; corner < 4; ++corner, out += stride) {
            for (unsigned r = 0; r < position.size; ++r)
                out[position.offset + r] = x[corner][r] + y[corner][r] + z[r] + m(r, 3);
            const float st[4] = {s[corner], t[corner], 0, 1};
            for (unsigned i = 0; i < texcoords.size; ++i)
                out[texcoords.offset + i] = st[i];
        }
    }
    return m;
}

// Four floats operated on lane by lane, each lane exactly as the scalar operation.
using Floats4 = float __attribute__((vector_size(16)));

// put_corners for Text's format: texture coordinates at 0 and a position at 2, two
// components each. The matrix's columns 0 to 2 stay the same over the rects, and so do their
// products with the zeros of the moves and the corners: they are made once, with the values
// that put_corners gives them. The two left corners' positions, then the two right ones', are
// worked out in the lanes of one vector: x and y of the top corner, x and y of the bottom one.
Matrix put_text_corners(float *out, Matrix m, std::span<const PrimitiveBuilder::TexturedRect> rects)
{
    const Floats4 x_column = {m(0, 0), m(1, 0), m(2, 0), m(3, 0)};
    const Floats4 y_column = {m(0, 1), m(1, 1), m(2, 1), m(3, 1)};
    const Floats4 zero_y = y_column * 0.0f;
    const Floats4 zero_z = Floats4{m(0, 2), m(1, 2), m(2, 2), m(3, 2)} * 0.0f;
    Floats4 w_column = {m(0, 3), m(1, 3), m(2, 3), m(3, 3)};
    // The first two rows, twice.
    const Floats4 x_pair = {x_column[0], x_column[1], x_column[0], x_column[1]};
    const Floats4 y_pair = {y_column[0], y_column[1], y_column[0], y_column[1]};
    const Floats4 zero_z_pair = {zero_z[0], zero_z[1], zero_z[0], zero_z[1]};
    for (const PrimitiveBuilder::TexturedRect &rect : rects) {
        // Matrix::translate's terms.
        w_column = x_column * rect.move_x + zero_y + zero_z + w_column;
        const Floats4 w_pair = {w_column[0], w_column[1], w_column[0], w_column[1]};
        const Floats4 y = y_pair * Floats4{rect.top, rect.top, rect.bottom, rect.bottom};
        const Floats4 left = x_pair * rect.left + y + zero_z_pair + w_pair;
        const Floats4 right = x_pair * rect.right + y + zero_z_pair + w_pair;
        const Floats4 corners[4] = {{rect.s1, rect.t2, left[0], left[1]},
                                    {rect.s1, rect.t1, left[2], left[3]},
                                    {rect.s2, rect.t2, right[0], right[1]},
                                    {rect.s2, rect.t1, right[2], right[3]}};
        for (const Floats4 &corner : corners) {
            std::memcpy(out, &corner, sizeof corner);
            out += 4;
        }
    }
    for (unsigned r = 0; r < 4; ++r)
        m(r, 3) = w_column[r];
    return m;
}

} // namespace

bool PrimitiveBuilder::append_corners(const TexturedRect *rects, unsigned count)
{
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
    if (!count)
        return true;

    float *out = array_.append(4 * count);
    const std::span<const TexturedRect> span(rects, count);
    const bool text_format = texcoords.offset == 0 && texcoords.size == 2 && position.size == 2;
    // The matrix and the current values as the last rect leaves them.
    matrix.load(text_format ? put_text_corners(out, matrix.top(), span)
                            : put_corners(out, matrix.top(), span, stride, position, texcoords));
    texcoord(rects[count - 1].s2, rects[count - 1].t1);
    return true;
}

void PrimitiveBuilder::vertex_(const Vector4 &position)
{
    VertexArrayBuilder::vertex_(position);
    if (open_)
        element_(array_.size() - 1);
}

} // namespace Qor::GL
