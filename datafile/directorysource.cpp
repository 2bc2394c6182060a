#include "datafile/directorysource.h"

#include "datafile/collectionitemtypebase.h"
#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "fs/filesystem.h"
#include "fs/pathutils.h"
#include "io/bufferedfile.h"
#include "strings/formatter.h"
#include "strings/utils.h"

#include <memory>

namespace Qor::DataFile {

namespace {

// A subdirectory is served by name but holds no item: read, it would fail with the system's
// bare "Is a directory", naming neither the item nor the path. Any other entry that is no
// regular file (a pipe, a socket, a device) is refused before it is opened: a pipe would block
// the open for ever, a device answer it as it pleases. A file gone since the listing is left to
// the open, which names it.
void check_regular(const std::string &name, const std::string &path, const FS::Stat &status)
{
    if (!status.exists || status.type == FS::REGULAR)
        return;
    if (status.type == FS::DIRECTORY)
        throw data_error(path, 0, format("the item \"%s\" is a directory", c_escape(name, true)));
    throw data_error(path, 0, "not a regular file");
}

// Opened without blocking, should a pipe have taken the file's place since it was checked.
std::unique_ptr<IO::BufferedFile> open_entry(const std::string &name,
                                             const DirectorySource::Entry &entry)
{
    const std::string path = entry.str();
    check_regular(name, path, FS::stat(entry.dir, entry.name));
    auto file = std::make_unique<IO::BufferedFile>(path, IO::M_READ | IO::M_NONBLOCK);
    if (!file->is_regular())
        throw data_error(path, 0, "not a regular file");
    file->set_block(true);
    return file;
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
    const std::unique_ptr<IO::BufferedFile> file = open_entry(name, it->second);
    Parser parser(*file, it->second.str());
    type.load_item(coll, parser, name);
}

IO::Seekable *DirectorySource::open(const std::string &name) const
{
    auto it = files_.find(name);
    if (it == files_.end())
        return nullptr;
    return open_entry(name, it->second).release();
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
