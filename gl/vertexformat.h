#ifndef QOR_GL_VERTEXFORMAT_H_
#define QOR_GL_VERTEXFORMAT_H_

#include "gl/vertexcomponent.h"

#include <cstdint>

namespace Qor::GL {

// The interleaved layout of a vertex: up to 15 components, each following the previous one
// without a gap. Written in code as a comma chain: (VERTEX3, NORMAL3, TEXCOORD2, 1) ends with
// texture coordinates of unit 1.
class VertexFormat {
public:
    static constexpr unsigned max_components = 15;

    VertexFormat() = default;
    VertexFormat(VertexComponent component);

    // A copy with the component appended; invalid_operation when full.
    VertexFormat operator,(VertexComponent component) const;
    // A copy whose last component is indexed (make_indexed_component); invalid_operation when
    // empty.
    VertexFormat operator,(unsigned index) const;

    bool empty() const { return count_ == 0; }
    unsigned size() const { return count_; }
    VertexComponent operator[](unsigned i) const { return VertexComponent(components_[i]); }
    const std::uint8_t *begin() const { return components_; }
    const std::uint8_t *end() const { return components_ + count_; }

    // Slots per vertex.
    unsigned stride() const;
    // The slot offset of the first component of c's semantic, or -1 when there is none or it has
    // fewer values than c.
    int offset(VertexComponent c) const;

    friend bool operator==(const VertexFormat &a, const VertexFormat &b);

private:
    std::uint8_t count_ = 0;
    std::uint8_t components_[max_components] = {};
};

// Start a chain from two components, or index the first one.
inline VertexFormat operator,(VertexComponent a, VertexComponent b)
{
    return (VertexFormat(a), b);
}

inline VertexFormat operator,(VertexComponent a, unsigned index)
{
    return (VertexFormat(a), index);
}

} // namespace Qor::GL

#endif
