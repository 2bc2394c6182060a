#include "datafile/directorysource.h"

#include "datafile/collectionfiles.h"
#include "datafile/collectionitemtypebase.h"
#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "fs/filesystem.h"
#include "fs/pathutils.h"
#include "io/bufferedfile.h"
#include "strings/formatter.h"
#include "strings/utils.h"

#include <memory>
#include <utility>

namespace Qor::DataFile {

namespace {

// Between an entry's check and its open; for tests.
std::function<void(const std::string &)> opening_work;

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

} // namespace

std::string DirectorySource::Entry::str() const
{
    return FS::entry_path(dir, name);
}

// Opened without blocking, should a pipe have taken the file's place since it was checked.
std::unique_ptr<IO::Seekable> DirectorySource::Entry::open() const
{
    const std::string path = str();
    check_regular(name, path, FS::stat(dir, name));
    if (opening_work)
        opening_work(path);
    auto file = std::make_unique<IO::BufferedFile>(path, IO::M_READ | IO::M_NONBLOCK);
    if (!file->is_regular())
        throw data_error(path, 0, "not a regular file");
    file->set_block(true);
    return file;
}

void DirectorySource::while_opening(std::function<void(const std::string &path)> work)
{
    opening_work = std::move(work);
}

void DirectorySource::add_directory(const FS::Path &dir, bool replace)
{
    // Mapped in a copy, so that a failure maps nothing.
    std::map<std::string, Entry> files = files_;
    for (const std::string &name : list_entries(dir)) {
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
    const std::unique_ptr<IO::Seekable> file = it->second.open();
    Parser parser(*file, it->second.str());
    type.load_item(coll, parser, name);
}

IO::Seekable *DirectorySource::open(const std::string &name) const
{
    auto it = files_.find(name);
    if (it == files_.end())
        return nullptr;
    return it->second.open().release();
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
