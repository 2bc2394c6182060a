/*
 * Turns a position and the builder's current attributes into one interleaved vertex. vertex_
 * appends a vertex to the array, then walks the format in order; each component picks its source
 * by code or semantic, and the output pointer moves on by the component's size in float slots.
 */
#include "gl/vertexarraybuilder.h"

#include "gl/vertexarray.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Qor::GL {

namespace {

// Red, green, blue, alpha in memory order, in one slot.
void write_packed_color(float *out, const Color &color)
{
    const std::uint8_t bytes[4] = {Color::to_byte(color.r), Color::to_byte(color.g),
                                   Color::to_byte(color.b), Color::to_byte(color.a)};
    std::memcpy(out, bytes, sizeof(bytes));
}

void write_values(float *out, const float *values, unsigned count)
{
    std::copy_n(values, count, out);
}

} // namespace

void VertexArrayBuilder::vertex_(const Vector4 &position)
{
    float *out = array_.append();
    for (std::uint8_t code : array_.get_format()) {
        const unsigned size = get_component_size(code);
        const unsigned semantic = get_component_semantic(code);
        // Four bytes share a single float slot here, so this case must not reach the branch that
        // writes colours as floats.
        if (code == COLOR4_UBYTE) {
            write_packed_color(out, get_color());
        } else if (code == NORMAL3) {
            write_values(out, get_normal().data(), 3);
        } else if (semantic == 3) {
            const Color &c = get_color();
            const float rgba[4] = {c.r, c.g, c.b, c.a};
            write_values(out, rgba, std::min(size, 4u));
        } else if (semantic == 0) {
            write_values(out, position.data(), size);
        } else if (code >= TEXCOORD1 && code < TEXCOORD1 + 16) {
            // Texture units start at semantic 8, so semantic 10 reads unit 2.
            write_values(out, get_texcoord(semantic - 8).data(), size);
        } else {
            write_values(out, get_attrib(get_attribute_index(code)).data(), size);
        }
        out += size;
    }
}

} // namespace Qor::GL
