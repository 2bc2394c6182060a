// Paths from outside text: parsing, indexing, joining and the text functions. They throw only
// std::invalid_argument, for an index out of range or mixed absolute and relative paths; a
// path that does not read back as itself is a finding too.

#include "fs/path.h"
#include "fs/pathutils.h"
#include "strings/testing/fuzzcheck.h"
#include "strings/utils.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using Qor::FS::Path;

void check(bool ok, const char *what, const Path &path)
{
    if (!ok)
        Qor::fuzz_fail("%s: \"%s\"", what, Qor::c_escape(path.str()).c_str());
}

void check_path(const Path &path)
{
    check(Path(path.str()) == path, "not normalised", path);
    unsigned count = 0;
    Path rebuilt;
    for (const std::string &component : path) {
        rebuilt /= Path(component);
        check(component == path[count] && component == path[count - path.size()],
              "component differs from index", path);
        ++count;
    }
    check(count == path.size(), "component count", path);
    check(path.size() == 0 || rebuilt == path, "components do not rebuild the path", path);
    check(Qor::FS::dirname(path) / Qor::FS::basename(path) == path || path.size() <= 1,
          "dirname and basename do not rebuild the path", path);
    std::string name = Qor::FS::basename(path);
    check(Qor::FS::basepart(name) + Qor::FS::extpart(name) == name, "basepart and extpart", path);
    try {
        path[static_cast<int>(path.size())];
        check(false, "index past the end accepted", path);
    } catch (const std::invalid_argument &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Two paths, split at the first newline.
    std::string text(reinterpret_cast<const char *>(data), size);
    std::size_t split = text.find('\n');
    Path a(text.substr(0, split));
    Path b(split == std::string::npos ? std::string() : text.substr(split + 1));
    check_path(a);
    check_path(b);
    check_path(a / b);
    check_path(a.subpath(1, 2));
    check_path(Qor::FS::common_ancestor(a, b));
    try {
        Path relative = Qor::FS::relative(a, b);
        check_path(relative);
        Qor::FS::descendant_depth(a, b);
    } catch (const std::invalid_argument &) {
        check(a.is_absolute() != b.is_absolute(), "relative refused paths of one kind", a);
    }
    return 0;
}
