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

// The names behind ids. A program has a few short pass names; the bounds keep a stream of
// made-up ones (a fuzzer's), or long ones, from growing it without end.
struct Names {
    static constexpr std::size_t max_names = 4096;
    static constexpr std::size_t max_length = 64;

    // The first max_length bytes of a name, and whether there were more.
    struct Prefix {
        explicit Prefix(std::string_view name)
            : bytes(name.substr(0, max_length)),
              cut(name.size() > max_length)
        {}

        std::string bytes;
        bool cut;
    };

    std::mutex mutex;
    std::unordered_map<std::uint32_t, Prefix> by_id;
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
    if (name == known.by_id.end()) {
        conv.result(format("0x%08x", tag.id));
        return;
    }
    const Names::Prefix &prefix = name->second;
    conv.result("\"" + c_escape(prefix.bytes, true) + "\"" + (prefix.cut ? "..." : ""));
}

} // namespace Qor::GL
