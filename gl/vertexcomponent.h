#ifndef QOR_GL_VERTEXCOMPONENT_H_
#define QOR_GL_VERTEXCOMPONENT_H_

#include "strings/lexicalconverter.h"

namespace Qor::GL {

// One attribute of a vertex as a one-byte code: bits 0-1 the number of values minus 1, bits 2-7
// the semantic (0 position, 2 normal, 3 colour, 4 tangent, 5 binormal, 8-15 texture coordinates
// of units 0-7, 16-63 generic attributes 0-47). Values are floats, one 4-byte slot each, except
// COLOR4_UBYTE: four normalised bytes packed in one slot.
enum VertexComponent : int {
    VERTEX2 = 1,
    VERTEX3 = 2,
    VERTEX4 = 3,
    NORMAL3 = 10,
    COLOR4_UBYTE = 12,
    COLOR3_FLOAT = 14,
    COLOR4_FLOAT = 15,
    TANGENT3 = 18,
    BINORMAL3 = 22,
    TEXCOORD1 = 32,
    TEXCOORD2 = 33,
    TEXCOORD3 = 34,
    TEXCOORD4 = 35,
    ATTRIB1 = 64,
    ATTRIB2 = 65,
    ATTRIB3 = 66,
    ATTRIB4 = 67,
};

// Size in slots (the packed colour takes one).
constexpr unsigned get_component_size(int component)
{
    return (component & 3) + 1;
}

constexpr unsigned get_component_semantic(int component)
{
    return component >> 2;
}

// The GL attribute location of a component sent as a generic attribute: the semantic below 16,
// else the generic attribute number (so attributes 4 and 5 share tangent and binormal).
constexpr unsigned get_attribute_index(int component)
{
    const unsigned semantic = get_component_semantic(component);
    return semantic < 16 ? semantic : semantic - 16;
}

// The texture unit (TEXCOORD, 0 to 3) or generic attribute (ATTRIB, 0 to 23) of a base code:
// std::out_of_range beyond those, std::invalid_argument for other bases.
VertexComponent make_indexed_component(VertexComponent base, unsigned index);

// The enumerator names; TEXCOORDn_u for unit u (0-7), ATTRIBn_i for attribute i (0-47).
void operator>>(const LexicalConverter &conv, VertexComponent &component);

} // namespace Qor::GL

#endif
