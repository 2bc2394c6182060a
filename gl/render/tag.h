#ifndef QOR_GL_RENDER_TAG_H_
#define QOR_GL_RENDER_TAG_H_

#include "strings/lexicalconverter.h"

#include <compare>
#include <cstdint>
#include <string>

namespace Qor::GL {

// The name of a rendering pass, kept as the 32-bit FNV-1a hash of its bytes so that the lookup
// on every draw compares numbers. The empty name is 0, the default pass. Names that collide are
// the same pass. A tag keeps no name; the names that tags are made from are remembered for
// messages.
class Tag {
public:
    std::uint32_t id = 0;

    Tag() = default;
    // Null is the empty name.
    Tag(const char *name);
    // Every byte counts, embedded zeros too.
    Tag(const std::string &name);

    friend constexpr bool operator==(const Tag &, const Tag &) = default;
    // By id, not by name.
    friend constexpr auto operator<=>(const Tag &, const Tag &) = default;
};

// The name quoted and escaped, the first one made for the id, its first 64 bytes followed by
// "..." when it is longer; an id that no tag of a name was made with shows as a hexadecimal
// number.
void operator<<(LexicalConverter &conv, const Tag &tag);

} // namespace Qor::GL

#endif
