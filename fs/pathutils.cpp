/*
 * Splits, joins and relates paths by their components or their text alone. The three functions
 * that compare two paths share one walk, which runs past the common leading components and leaves
 * an iterator at the first difference in each path. What remains on either side then gives the
 * relative path or the depth.
 */
#include "fs/pathutils.h"

#include <stdexcept>

namespace Qor::FS {

namespace {

// Walks two paths past the components they share.
struct SharedWalk {
    // For "/a/b/c" and "/a/d" it stops with a_it at b, b_it at d and shared equal to "/a".
    SharedWalk(const Path &a, const Path &b)
        : a_it(a.begin())
        , a_end(a.end())
        , b_it(b.begin())
        , b_end(b.end())
    {
        while (a_it != a_end && b_it != b_end && *a_it == *b_it) {
            shared /= Path(*a_it);
            ++a_it;
            ++b_it;
        }
    }

    Path::Iterator a_it, a_end, b_it, b_end;
    Path shared;
};

void require_same_kind(const Path &a, const Path &b, const char *place)
{
    // The place becomes the exception's whole message, so each caller passes its own name.
    if (a.is_absolute() != b.is_absolute())
        throw std::invalid_argument(place);
}

} // namespace

std::string basename(const Path &path)
{
    if (path.size() == 0)
        return std::string();
    return path[-1];
}

Path dirname(const Path &path)
{
    if (path.size() == 0)
        return Path();
    if (path.size() == 1)
        return path.is_absolute() ? Path("/") : Path(".");
    // Size is at least 2 here, so the count is never zero.
    return path.subpath(0, path.size() - 1);
}

std::string entry_path(const Path &dir, const std::string &name)
{
    // As dir / name would write it for a name without backslashes.
    const std::string text = dir.str().empty() ? "." : dir.str();
    // The root already ends in a slash, and a second one would give "//a".
    return text.ends_with('/') ? text + name : text + "/" + name;
}

std::string basepart(const std::string &name)
{
    // Without a dot rfind returns npos, and substr then takes the whole name.
    return name.substr(0, name.rfind('.'));
}

std::string extpart(const std::string &name)
{
    std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

Path relative(const Path &path, const Path &base)
{
    require_same_kind(path, base, "FS::relative");
    SharedWalk walk(path, base);
    Path result;
    for (; walk.b_it != walk.b_end; ++walk.b_it)
        result /= Path("..");
    // Two absolute paths share at least "/", so no "/" is left here to replace the ".." parts
    // already joined.
    for (; walk.a_it != walk.a_end; ++walk.a_it)
        result /= Path(*walk.a_it);
    return result;
}

Path common_ancestor(const Path &a, const Path &b)
{
    return SharedWalk(a, b).shared;
}

int descendant_depth(const Path &path, const Path &parent)
{
    require_same_kind(path, parent, "FS::descendant_depth");
    SharedWalk walk(path, parent);
    // Components left in parent mean that path is not inside it.
    if (walk.b_it != walk.b_end)
        return -1;
    int depth = 0;
    for (; walk.a_it != walk.a_end; ++walk.a_it)
        ++depth;
    return depth;
}

} // namespace Qor::FS
