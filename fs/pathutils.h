#ifndef QOR_FS_PATHUTILS_H_
#define QOR_FS_PATHUTILS_H_

#include "fs/path.h"

#include <string>

// Functions on the text of paths; none of them touches the file system.
namespace Qor::FS {

// The last component: "/" for the root, the empty string for the empty path.
std::string basename(const Path &path);

// Everything but the last component: "." for a single relative component, "/" for the root.
Path dirname(const Path &path);

// The path of the entry name of dir, as text that keeps the name whole, as a directory lists
// it: a Path would read a backslash in the name as a separator, and reach another file.
std::string entry_path(const Path &dir, const std::string &name);

// The text before its last "." ("a.tar.gz" gives "a.tar"), or all of it when it has none.
std::string basepart(const std::string &name);

// The text from its last "." on ("a.tar.gz" gives ".gz"), or the empty string.
std::string extpart(const std::string &name);

// path as seen from base; both must be absolute or both relative.
Path relative(const Path &path, const Path &base);

// The leading components that a and b share.
Path common_ancestor(const Path &a, const Path &b);

// How many components path has below parent, or -1 when it is not below it; both must be
// absolute or both relative.
int descendant_depth(const Path &path, const Path &parent);

} // namespace Qor::FS

#endif
