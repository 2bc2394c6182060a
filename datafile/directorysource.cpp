#include "datafile/directorysource.h"

#include "datafile/collectionitemtypebase.h"
#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "fs/filesystem.h"
#include "fs/pathutils.h"
#include "io/bufferedfile.h"
#include "strings/formatter.h"
#include "strings/utils.h"

namespace Qor::DataFile {

namespace {

// A subdirectory is served by name but holds no item: read, it would fail with the system's
// bare "Is a directory", naming neither the item nor the path.
void check_not_directory(const std::string &name, const DirectorySource::Entry &entry)
{
    if (FS::stat(entry.dir, entry.name).type == FS::DIRECTORY)
        throw data_error(entry.str(), 0,
                         format("the item \"%s\" is a directory", c_escape(name, true)));
}

} // namespace

std::string DirectorySource::Entry::str() const
{
    return FS::entry_path(dir, name);
}

void DirectorySource::add_directory(const FS::Path &dir, bool replace)
{
    // Mapped in a copy, so that a failure maps nothing.
    std::map<std::string, Entry> files = files_;
    for (const std::string &name : FS::list_files(dir)) {
        Entry entry{dir, name};
        if (replace)
            files.insert_or_assign(name, entry);
        else
            files.try_emplace(name, entry);
    }
    dirs_.push_back(dir);
    files_.swap(files);
}

bool DirectorySource::is_name_available(const CollectionItemTypeBase &,
                                        const std::string &name) const
{
    return files_.count(name) > 0;
}

std::list<std::string> DirectorySource::get_names(const CollectionItemTypeBase &type) const
{
    return names_matching(files_, type);
}

void DirectorySource::load(Collection &coll, const CollectionItemTypeBase &type,
                           const std::string &name) const
{
    auto it = files_.find(name);
    if (it == files_.end())
        return;
    check_not_directory(name, it->second);
    const std::string path = it->second.str();
    IO::BufferedFile file(path);
    Parser parser(file, path);
    type.load_item(coll, parser, name);
}

IO::Seekable *DirectorySource::open(const std::string &name) const
{
    auto it = files_.find(name);
    if (it == files_.end())
        return nullptr;
    check_not_directory(name, it->second);
    return new IO::BufferedFile(it->second.str());
}

std::string DirectorySource::get_place() const
{
    std::string place;
    for (const FS::Path &dir : dirs_)
        place += (place.empty() ? "" : " or ") + dir.str();
    return place;
}

std::string DirectorySource::get_file_place(const std::string &name) const
{
    auto it = files_.find(name);
    return it == files_.end() ? name : it->second.str();
}

} // namespace Qor::DataFile
