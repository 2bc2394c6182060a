#include "gl/render/tag.h"

#include "core/hashing.h"
#include "strings/formatter.h"
#include "strings/utils.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace Qor::GL {

namespace {

// The names behind ids. A program has a few pass names; the bound keeps a stream of made-up
// ones (a fuzzer's) from growing it without end.
struct Names {
    static constexpr std::size_t max_names = 4096;

    std::mutex mutex;
    std::unordered_map<std::uint32_t, std::string> by_id;
};

// Never destroyed: tags may be made while other statics are destroyed.
Names &names()
{
    static Names &names = *new Names;
    return names;
}

std::uint32_t named_id(std::string_view name)
{
    if (name.empty())
        return 0;
    const std::uint32_t id = hash32(name.data(), name.size());
    Names &known = names();
    const std::lock_guard lock(known.mutex);
    if (known.by_id.size() < Names::max_names)
        known.by_id.try_emplace(id, name);
    return id;
}

} // namespace

Tag::Tag(const char *name)
    : id(name ? named_id(name) : 0)
{}

Tag::Tag(const std::string &name)
    : id(named_id(name))
{}

void operator<<(LexicalConverter &conv, const Tag &tag)
{
    if (tag.id == 0) {
        conv.result("\"\"");
        return;
    }
    Names &known = names();
    const std::lock_guard lock(known.mutex);
    const auto name = known.by_id.find(tag.id);
    conv.result(name == known.by_id.end() ? format("0x%08x", tag.id)
                                          : "\"" + c_escape(name->second, true) + "\"");
}

} // namespace Qor::GL
