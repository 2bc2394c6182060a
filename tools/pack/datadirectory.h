#ifndef QOR_PACK_DATADIRECTORY_H_
#define QOR_PACK_DATADIRECTORY_H_

#include "tools/pack/descriptor.h"

#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Qor::Pack {

// What a directory serves as the show's data directory: the regular files (or links to them)
// of the directory and of its subdirectories of the names given, as the show lists them, each
// subdirectory's over the names before it. The directory is read as the system reads its path,
// through descriptors, so that the files packed are those of the directory named, whatever
// links, ".." or backslashes its path has.
//
// An entry that is neither a file nor a directory (a pipe, a link to nothing) is refused: the
// directory would offer it by name, and the pack could not. A name served twice is refused
// too: the directory would hide one of its files; but a subdirectory left out serves nothing
// and gives way to a file of its name. So is what the show would refuse of the collection
// files, which are read here.
class DataDirectory {
public:
    struct File {
        std::string name;
        // Its path as the user gave the directory.
        std::string shown;
        // Of the served directories.
        unsigned directory = 0;
        struct stat status;
        // A collection file's content and the object statements of the items it defines.
        bool collection = false;
        std::string content;
        std::string statements;
    };

    DataDirectory(const std::string &path, const std::vector<std::string> &subdirectories);

    // In name order.
    const std::vector<File> &files() const { return files_; }
    // The subdirectories that the show does not read into.
    const std::vector<std::string> &left_out() const { return left_out_; }
    // The directory of file, open.
    int directory_fd(const File &file) const { return served_[file.directory].fd.get(); }
    // The served directory that status is, as shown, or null.
    const std::string *served_as(const struct stat &status) const;

private:
    struct Served {
        Descriptor fd;
        std::string shown;
        struct stat status;
    };

    // What a name stands for; a subdirectory left out gives way.
    struct Name {
        std::string shown;
        bool left_out = false;
    };

    void open_served(const std::string &path, const std::vector<std::string> &subdirectories);
    void list(unsigned directory, const std::vector<std::string> &subdirectories);
    void add_name(const std::string &name, const Name &entry);
    void declare_items();

    std::vector<Served> served_;
    std::vector<File> files_;
    std::vector<std::string> left_out_;
    std::map<std::string, Name> names_;
};

} // namespace Qor::Pack

#endif
