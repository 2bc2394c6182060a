/*
 * Finds the collection files of a data directory and tells what they define, without loading an
 * item. list_collection_files turns a directory into a sorted vector of names checked to be
 * regular files, read_defined_items turns a parser's statements into keyword, name and place, and
 * check_item_names holds such items against the file names and against each other. Refusals leave
 * as exceptions that carry a path, or a source and line. The one shared state is the listed_work
 * hook, which runs once a listing has passed its check.
 */
#include "datafile/collectionfiles.h"

#include "core/system_error.h"
#include "datafile/data_error.h"
#include "datafile/invalid_signature.h"
#include "datafile/parser.h"
#include "fs/filesystem.h"
#include "fs/not_a_directory.h"
#include "fs/pathutils.h"
#include "io/file_not_found.h"
#include "strings/formatter.h"
#include "strings/utils.h"

#include <algorithm>
#include <utility>

namespace Qor::DataFile {

namespace {

// After a listing's check; for tests.
std::function<void(const std::string &)> listed_work;

} // namespace

std::vector<FS::Path> served_directories(const FS::Path &dir,
                                         const std::vector<std::string> &subdirectories)
{
    std::vector<FS::Path> dirs{dir};
    for (const std::string &name : subdirectories)
        dirs.push_back(dir / name);
    // The listing's own error would not name the path.
    for (const FS::Path &path : dirs) {
        const FS::Stat status = FS::stat(path);
        if (!status.exists)
            throw IO::file_not_found(path.str());
        if (status.type != FS::DIRECTORY)
            throw FS::not_a_directory(path.str());
    }
    return dirs;
}

std::list<std::string> list_entries(const FS::Path &dir)
{
    // The listing's own error names only its call.
    try {
        return FS::list_files(dir);
    } catch (const system_error &e) {
        throw system_error(dir.str(), e.get_code());
    }
}

bool is_collection_file_name(const std::string &name)
{
    return name.ends_with(".qdc");
}

std::vector<std::string> list_collection_files(const FS::Path &dir)
{
    std::vector<std::string> names;
    for (const std::string &name : list_entries(dir))
        if (is_collection_file_name(name))
            names.push_back(name);
    // The listing's own order differs between machines.
    std::sort(names.begin(), names.end());
    // Runs over the sorted names, so that of several bad entries the first in byte order is the
    // one reported on any machine.
    for (const std::string &name : names)
        if (FS::stat(dir, name).type != FS::REGULAR)
            throw data_error(FS::entry_path(dir, name), 0, "not a regular file");
    if (listed_work)
        for (const std::string &name : names)
            listed_work(FS::entry_path(dir, name));
    return names;
}

void after_listing_collection_files(std::function<void(const std::string &path)> work)
{
    listed_work = std::move(work);
}

std::vector<DefinedItem> read_defined_items(Parser &parser)
{
    std::vector<DefinedItem> items;
    for (Statement st = parser.parse(); st.valid; st = parser.parse()) {
        // Exactly one string, so args[0] below exists and holds a string. A block does not count:
        // camera "a" { ... } still has the signature "s".
        if (st.get_signature() != "s")
            throw data_error(st.source, st.line, invalid_signature(st.keyword, st.get_signature()));
        items.push_back(
            DefinedItem{st.keyword, st.args[0].value.value<std::string>(), st.source, st.line});
    }
    return items;
}

void check_item_names(const std::vector<DefinedItem> &items,
                      const std::map<std::string, std::string> &files)
{
    // The pointers lead into items, which must not change while the map is in use.
    std::map<std::string, const DefinedItem *> defined;
    for (const DefinedItem &item : items) {
        // Escaped for the messages only; both lookups below take the raw name.
        const std::string name = c_escape(item.name, true);
        if (auto file = files.find(item.name); file != files.end())
            throw data_error(
                item.source, item.line,
                format("item \"%s\" takes the name of the file %s", name, file->second));
        // try_emplace leaves an earlier entry as it is, so on a duplicate first still points to
        // the earlier definition, whose place the message gives.
        auto [first, added] = defined.try_emplace(item.name, &item);
        if (!added)
            throw data_error(item.source, item.line,
                             format("item \"%s\" is defined twice, first at %s:%d", name,
                                    first->second->source, first->second->line));
    }
}

} // namespace Qor::DataFile
