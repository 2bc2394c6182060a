#include "gl/render/tag.h"

#include "core/hashing.h"

#include <cstring>

namespace Qor::GL {

Tag::Tag(const char *name)
{
    if (name && *name)
        id = hash32(name, std::strlen(name));
}

Tag::Tag(const std::string &name)
{
    if (!name.empty())
        id = hash32(name.data(), name.size());
}

} // namespace Qor::GL
