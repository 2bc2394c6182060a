/*
 * Builds vertex layouts as small values and answers where a component lies in them. Each comma
 * operator works on a copy and leaves its operand unchanged, so a partial chain can be reused.
 * Sizes and semantics are derived from the stored byte codes on each call.
 */
#include "gl/vertexformat.h"

#include "gl/extensions/invalid_operation.h"

#include <algorithm>

namespace Qor::GL {

VertexFormat::VertexFormat(VertexComponent component)
    : count_(1)
{
    components_[0] = static_cast<std::uint8_t>(component);
}

VertexFormat VertexFormat::operator,(VertexComponent component) const
{
    if (count_ >= max_components)
        throw invalid_operation("VertexFormat::operator,");
    VertexFormat result = *this;
    result.components_[result.count_++] = static_cast<std::uint8_t>(component);
    return result;
}

VertexFormat VertexFormat::operator,(unsigned index) const
{
    if (!count_)
        throw invalid_operation("VertexFormat::operator,");
    VertexFormat result = *this;
    std::uint8_t &last = result.components_[count_ - 1];
    // Rewrites the last code in place, so the count stays the same and a full format can still be
    // indexed.
    last = static_cast<std::uint8_t>(make_indexed_component(VertexComponent(last), index));
    return result;
}

unsigned VertexFormat::stride() const
{
    unsigned total = 0;
    for (std::uint8_t c : *this)
        total += get_component_size(c);
    return total;
}

int VertexFormat::offset(VertexComponent c) const
{
    const unsigned semantic = get_component_semantic(c);
    int position = 0;
    for (std::uint8_t code : *this) {
        // The first component with the semantic decides, even if a later one has enough values.
        if (get_component_semantic(code) == semantic)
            return get_component_size(code) < get_component_size(c) ? -1 : position;
        position += static_cast<int>(get_component_size(code));
    }
    return -1;
}

bool operator==(const VertexFormat &a, const VertexFormat &b)
{
    // The four-iterator form also compares lengths, so a format never equals its own prefix.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace Qor::GL
