/*
 * Collects the files to pack from a directory and its named subdirectories, refusing name clashes
 * on the way. The constructor does all the work in a fixed order: open every directory, list each
 * one, sort the files, then read the collection files. Listing fills a map of names that catches
 * duplicates and later tells the item checks where each name comes from. A file refers to its
 * directory by index, so the files may be sorted but the opened directories must keep their order.
 */
#include "tools/pack/datadirectory.h"

#include "core/system_error.h"
#include "datafile/collectionfiles.h"
#include "datafile/parser.h"
#include "demoscene/builtinmodules.h"
#include "io/memory.h"
#include "strings/utils.h"
#include "tools/pack/entries.h"
#include "tools/pack/inputfile.h"

#include <fcntl.h>
#include <stdexcept>

#include <algorithm>

namespace Qor::Pack {

namespace {

bool is_listed(const std::string &name, const std::vector<std::string> &names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// An object statement for each item that a collection file defines.
std::string object_statements(const std::vector<DataFile::DefinedItem> &items)
{
    // An item named a with keyword b gives: object "a" "b"; and a trailing space, so statements
    // can be joined as they are. No items give an empty string.
    std::string statements;
    for (const DataFile::DefinedItem &item : items)
        statements += "object \"" + c_escape(item.name, true) + "\" \"" +
                      c_escape(item.keyword, true) + "\"; ";
    return statements;
}

} // namespace

DataDirectory::DataDirectory(const std::string &path,
                             const std::vector<std::string> &subdirectories)
{
    open_served(path, subdirectories);
    for (unsigned i = 0; i < served_.size(); ++i)
        list(i, subdirectories);
    if (files_.empty())
        throw std::runtime_error(path + ": no files to pack");
    // Files arrive directory by directory, so they are sorted only once all are listed;
    // declare_items() relies on this order.
    std::sort(files_.begin(), files_.end(),
              [](const File &a, const File &b) { return a.name < b.name; });
    declare_items();
}

const std::string *DataDirectory::served_as(const struct stat &status) const
{
    for (const Served &served : served_)
        if (same_file(served.status, status))
            return &served.shown;
    return nullptr;
}

// All of them before any is listed, as the show opens them.
void DataDirectory::open_served(const std::string &path,
                                const std::vector<std::string> &subdirectories)
{
    // Index 0 is the directory itself, which list() takes as the top level; subdirectory i gets
    // index i + 1.
    served_.push_back(Served{open_directory(AT_FDCWD, path, path), path, {}});
    for (const std::string &name : subdirectories) {
        const std::string shown = join(path, name);
        served_.push_back(Served{open_directory(served_[0].fd.get(), name, shown), shown, {}});
    }
    for (Served &served : served_)
        if (::fstat(served.fd.get(), &served.status) == -1)
            throw system_error("cannot read " + served.shown);
}

void DataDirectory::list(unsigned directory, const std::vector<std::string> &subdirectories)
{
    const int fd = served_[directory].fd.get();
    const bool top_level = directory == 0;
    for (const std::string &name : list_names(fd, served_[directory].shown)) {
        const std::string shown = join(served_[directory].shown, name);
        const struct stat status = status_of(fd, name, shown);
        const bool collection = top_level && DataFile::is_collection_file_name(name);
        // A top-level directory with a collection file's name is not skipped here: it falls
        // through to the regular file check and is refused.
        if (S_ISDIR(status.st_mode) && !collection) {
            const bool left_out = !(top_level && is_listed(name, subdirectories));
            if (left_out)
                left_out_.push_back(shown);
            // Served subdirectories take their names too: with "a" served, a file "a" inside it is
            // refused as a duplicate.
            add_name(name, Name{shown, left_out});
            continue;
        }
        if (!S_ISREG(status.st_mode))
            throw std::runtime_error(shown + ": not a regular file");
        add_name(name, Name{shown, false});
        files_.push_back(File{name, shown, directory, status, collection, {}, {}});
    }
}

void DataDirectory::add_name(const std::string &name, const Name &entry)
{
    auto [first, added] = names_.try_emplace(name, entry);
    if (added)
        return;
    // Only the earlier entry's flag counts: a left-out directory "x" yields to a later "x", but a
    // file "x" followed by a left-out directory "x" throws.
    if (!first->second.left_out)
        throw std::runtime_error("two files named " + name + ": " + first->second.shown + " and " +
                                 entry.shown);
    // A later directory's entry takes the name, as the show lists them.
    first->second = entry;
}

// The collection files of the directory itself, which the show loads whole, declare their
// items, by the rules that the show refuses collection files by; in name order, as the show
// loads them.
void DataDirectory::declare_items()
{
    std::vector<DataFile::DefinedItem> items;
    for (File &file : files_) {
        if (!file.collection)
            continue;
        file.content = InputFile(directory_fd(file), file.name, file.shown).read_all();
        // The parser reads straight from file.content, which must stay unchanged until the items
        // are read.
        IO::Memory io(file.content.data(), file.content.data() + file.content.size());
        DataFile::Parser parser(io, file.shown);
        const std::vector<DataFile::DefinedItem> defined = DataFile::read_defined_items(parser);
        file.statements = object_statements(defined);
        // Items of all the files are gathered first, so that the checks below see them together.
        items.insert(items.end(), defined.begin(), defined.end());
    }
    DemoScene::check_builtin_module_names(items);
    std::map<std::string, std::string> places;
    for (const auto &[name, entry] : names_)
        places.emplace(name, entry.shown);
    DataFile::check_item_names(items, places);
}

} // namespace Qor::Pack
