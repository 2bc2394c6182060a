#ifndef QOR_FS_FILESYSTEM_H_
#define QOR_FS_FILESYSTEM_H_

#include "fs/path.h"
#include "fs/stat.h"

#include <list>
#include <string>

// Operations on the file system. A failing system call throws Qor::system_error named after
// the call.
namespace Qor::FS {

// The status of a file, following symbolic links; an empty Stat when it does not exist.
Stat stat(const Path &path);
// The same without following a final symbolic link.
Stat lstat(const Path &path);
// The status of the entry name of dir (entry_path), following symbolic links.
Stat stat(const Path &dir, const std::string &name);
// Whether the file exists; a dangling symbolic link does not.
bool exists(const Path &path);

void mkdir(const Path &path, int mode);
void rmdir(const Path &path);
void unlink(const Path &path);
void rename(const Path &from, const Path &to);
void chdir(const Path &path);
Path readlink(const Path &path);
Path getcwd();

// Creates every missing directory along the path; throws not_a_directory when a component
// exists as some other file.
void mkpath(const Path &path, int mode);
// Removes a directory with everything below it. Symbolic links are removed, never followed.
void rmtree(const Path &path);

// The names of the entries of dir that the regular expression matches somewhere, in the order
// the directory returns them. Hidden names are included.
std::list<std::string> list_filtered(const Path &dir, const std::string &pattern);
std::list<std::string> list_files(const Path &dir);

// The absolute path with every symbolic link resolved; a missing tail is kept as it is.
Path realpath(const Path &path);
// The path with the letter case of its components taken from the directories on disk, as far
// as they are found.
Path fix_case(const Path &path);

// The resolved path of the first of dirs that holds name, or the empty path.
Path path_lookup(const std::string &name, const std::list<Path> &dirs);
// The same over the directories of PATH; the empty path also when PATH is not set.
Path path_lookup(const std::string &name);

// The directory of the program started as command. Keeps the last answer, which a call that
// throws leaves as it was: main thread only.
const Path &get_bin_dir(const std::string &command);

} // namespace Qor::FS

#endif
