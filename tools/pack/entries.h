#ifndef QOR_PACK_ENTRIES_H_
#define QOR_PACK_ENTRIES_H_

// Entries of a directory reached through its descriptor, as the system reads their names: a
// backslash is part of a name, and links are followed where they are, before any "..".
// shown is the entry's path as the user gave it, which errors name.

#include "tools/pack/descriptor.h"

#include <list>
#include <string>
#include <sys/stat.h>

namespace Qor::Pack {

// The path of name in the directory shown as dir.
std::string join(const std::string &dir, const std::string &name);

// The path of the directory that holds path's last name, up to and with its last slash; empty
// for a name alone.
std::string directory_part(const std::string &path);

// The status of name, following links: "a loop of symbolic links", "a link to nothing",
// "not found", or the system's reason.
struct stat status_of(int dir_fd, const std::string &name, const std::string &shown);

// Opens the directory name (AT_FDCWD: a path of the working directory), following links:
// "not found", "not a directory", ... or the system's reason.
Descriptor open_directory(int dir_fd, const std::string &name, const std::string &shown);

// The names of the directory's entries but "." and "..", in byte-wise order.
std::list<std::string> list_names(int dir_fd, const std::string &shown);

// Whether a and b are one file.
bool same_file(const struct stat &a, const struct stat &b);

} // namespace Qor::Pack

#endif
