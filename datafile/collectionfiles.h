#ifndef QOR_DATAFILE_COLLECTIONFILES_H_
#define QOR_DATAFILE_COLLECTIONFILES_H_

// The rules by which a data directory and a pack made of it serve the same items: which files
// are collection files, in which order they load, what items they define, and which names
// those items may take. The pack tool refuses by them what a demo would refuse from either.

#include "fs/path.h"

#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace Qor::DataFile {

class Parser;

// An item that a collection file defines: its type's keyword and its name, where its statement
// is.
struct DefinedItem {
    std::string keyword;
    std::string name;
    std::string source;
    unsigned line = 0;
};

// The directories whose entries a data directory serves by name: dir, then its subdirectories of
// the names given, each over the entries before it of the same names. file_not_found, or
// FS::not_a_directory, with the path of the first that is no directory.
std::vector<FS::Path> served_directories(const FS::Path &dir,
                                         const std::vector<std::string> &subdirectories);

// The names of the entries of dir (FS::list_files): a system_error naming dir, as in
// "./data/pages: Permission denied", where it cannot be listed.
std::list<std::string> list_entries(const FS::Path &dir);

// Whether an entry of a data directory of this name is one of its collection files: a ".qdc".
bool is_collection_file_name(const std::string &name);

// The names of the collection files of a directory, in the byte-wise order they load in: its
// regular files (or links to them) whose names end in ".qdc". data_error naming an entry of
// such a name that is no regular file (a directory, a pipe, a link to nothing), which would
// otherwise fail or block as it is read, or be left out without a word. Each is at
// FS::entry_path(dir, name), which keeps a backslash in its name.
std::vector<std::string> list_collection_files(const FS::Path &dir);
// Runs work with the path of each collection file that list_collection_files lists, once it has
// checked them, as another process may put something else in its place before it is read; an
// empty function stops it. For tests.
void after_listing_collection_files(std::function<void(const std::string &path)> work);

// The items that the parser's collection file defines, in statement order, told without
// loading them: data_error at a top-level statement other than a keyword with one string.
std::vector<DefinedItem> read_defined_items(Parser &parser);

// Refuses, as a data_error at the item, the first of the items (in the order their files load)
// that takes the name of one of the files (mapped to where the file is) or of an item before
// it, naming where the other is too: the item would hide the file, and one name is one item.
void check_item_names(const std::vector<DefinedItem> &items,
                      const std::map<std::string, std::string> &files);

} // namespace Qor::DataFile

#endif
