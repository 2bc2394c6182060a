#ifndef QOR_DATAFILE_DIRECTORYSOURCE_H_
#define QOR_DATAFILE_DIRECTORYSOURCE_H_

#include "datafile/collectionsource.h"
#include "fs/path.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Qor::DataFile {

// Serves the entries of one or more directories by their names; a name is one file whichever
// directory it came from.
class DirectorySource : public CollectionSource {
public:
    // An entry of an added directory. Its name is kept whole, as the directory lists it: a path
    // would read a backslash in it as a separator and reach another file, even one outside the
    // directory ("..\outside.tech").
    struct Entry {
        FS::Path dir;
        std::string name;
        // Its path, as in "./data/pages/page1.png" (FS::entry_path).
        std::string str() const;
        // A stream over the file, which is checked, opened without blocking and checked again,
        // should something else have taken its place since: a directory is a data_error naming
        // the item and the path, any other entry that is no regular file (a pipe, a socket, a
        // device) a data_error naming the path, refused without waiting on it.
        std::unique_ptr<IO::Seekable> open() const;
    };

    DirectorySource() = default;

    // Maps the name of every entry of dir (sub-directories too, without recursion) to the
    // entry. A name already mapped keeps its entry unless replace is set. A failure, a listing
    // error among them (list_entries), maps nothing of dir.
    void add_directory(const FS::Path &dir, bool replace);

    bool is_name_available(const CollectionItemTypeBase &type,
                           const std::string &name) const override;
    std::list<std::string> get_names(const CollectionItemTypeBase &type) const override;
    // Parses the file with the asking type's loader, whatever its ending. Its entry is opened
    // as Entry::open does, here and in open.
    void load(Collection &coll, const CollectionItemTypeBase &type,
              const std::string &name) const override;
    IO::Seekable *open(const std::string &name) const override;
    // The directories added, as in "data or data/pages".
    std::string get_place() const override;
    // The file's path, as in "./data/pages/page1.png".
    std::string get_file_place(const std::string &name) const override;

    // Every mapped name with its entry, in name order.
    const std::map<std::string, Entry> &get_paths() const { return files_; }

    // Runs work with the entry's path at each open of an entry, between its check and its
    // open, as another process may put something else in its place then; an empty function
    // stops it. For tests.
    static void while_opening(std::function<void(const std::string &path)> work);

private:
    std::map<std::string, Entry> files_;
    std::vector<FS::Path> dirs_;
};

} // namespace Qor::DataFile

#endif
