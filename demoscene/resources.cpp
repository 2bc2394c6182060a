#include "demoscene/resources.h"

#include "core/startupinfo.h"
#include "datafile/builtinsource.h"
#include "datafile/collectionfiles.h"
#include "datafile/parser.h"
#include "demoscene/builtinmodules.h"
#include "demoscene/shaderlib.h"
#include "fs/filesystem.h"
#include "fs/installdirs.h"
#include "gl/render/font.h"
#include "gl/render/technique.h"
#include "io/seekable.h"

#include <map>
#include <memory>
#include <stdexcept>

namespace Qor::DemoScene {

namespace {

// In the working directory.
constexpr char data_dir[] = "data";

// Told without opening it, which a pipe would block.
bool is_regular_file(const FS::Path &path)
{
    return FS::stat(path).type == FS::REGULAR;
}

// A relative pack name is a regular file of the working directory, or else of the
// installation's data directory, where an installed program finds its pack wherever it is
// started. Anything else of that name in the working directory is passed over, as a "data" that
// is no directory is; the pack reader refuses it by name when the installation has nothing of
// that name. Whatever the installation has of that name is its pack: the reader refuses a pipe
// or a directory there by its own name, which is the one to mend.
std::string find_pack(const std::string &name)
{
    const FS::Path path(name);
    if (path.is_absolute() || is_regular_file(path) || StartupInfo::get_program().empty())
        return name;
    const FS::Path installed = FS::sys_data_dir() / path;
    return FS::exists(installed) ? installed.str() : name;
}

// Only a directory of that name is the demo's data; a file "data" is no reason to pass over the
// pack.
bool has_data_directory()
{
    return FS::stat(data_dir).type == FS::DIRECTORY;
}

} // namespace

Resources::Resources()
{
    init();
}

Resources::Resources(const std::string &pack_name, const std::vector<std::string> &subdirectories)
{
    init();
    open_data(pack_name, subdirectories);
}

Resources &Resources::get_default()
{
    static Resources resources;
    return resources;
}

DataFile::BuiltinSource &Resources::get_builtins()
{
    // Filled once, under the guard of the static's initialisation, so threads may share it.
    static DataFile::BuiltinSource source;
    static const bool filled = (init_shaderlib(source), true);
    static_cast<void>(filled);
    return source;
}

void Resources::init()
{
    set_default_texture_anisotropy(8);
    set_srgb_conversion(true);
    add_source(get_builtins());
}

void Resources::open_data(const std::string &pack_name,
                          const std::vector<std::string> &subdirectories)
{
    if (has_data_directory()) {
        // Before the collection files load, whose items must not take their files' names.
        for (const FS::Path &dir : DataFile::served_directories(data_dir, subdirectories))
            dir_source.add_directory(dir, true);
        add_source(dir_source);
        load_collection_files();
    } else {
        pack_source.add_pack_file(find_pack(pack_name));
        add_source(pack_source);
        pack_source.load_collection_files(*this, check_builtin_module_names);
    }
}

void Resources::load_collection_files()
{
    const std::vector<std::string> names = DataFile::list_collection_files(data_dir);
    std::vector<DataFile::DefinedItem> items;
    for (const std::string &name : names) {
        const DataFile::DirectorySource::Entry entry{data_dir, name};
        const std::unique_ptr<IO::Seekable> file = entry.open();
        DataFile::Parser parser(*file, entry.str());
        const std::vector<DataFile::DefinedItem> defined = DataFile::read_defined_items(parser);
        items.insert(items.end(), defined.begin(), defined.end());
    }
    std::map<std::string, std::string> places;
    for (const auto &[name, path] : dir_source.get_paths())
        places.emplace(name, path.str());
    check_builtin_module_names(items);
    DataFile::check_item_names(items, places);
    for (const std::string &name : names)
        load_collection_file(DataFile::DirectorySource::Entry{data_dir, name});
}

// Opened as the data directory's items are, should a pipe have taken its place since it was
// listed.
void Resources::load_collection_file(const DataFile::DirectorySource::Entry &entry)
{
    const std::unique_ptr<IO::Seekable> file = entry.open();
    DataFile::Parser parser(*file, entry.str());
    DataFile::Collection::Loader loader(*this);
    loader.load(parser);
}

void Resources::add_directory(const std::string &name)
{
    if (has_data_directory())
        for (const FS::Path &dir : DataFile::served_directories(FS::Path(data_dir) / name, {}))
            dir_source.add_directory(dir, true);
}

void Resources::set_ui_font(const std::string &font_name, const std::string &technique_name)
{
    const GL::Font &font = get<GL::Font>(font_name);
    ui_text_technique = &GL::Technique::get_with_pass(*this, technique_name);
    ui_font = &font;
}

const GL::Font &Resources::get_ui_font() const
{
    if (!ui_font)
        throw std::runtime_error("no ui font");
    return *ui_font;
}

const GL::Technique &Resources::get_ui_text_technique() const
{
    if (!ui_text_technique)
        throw std::runtime_error("no ui text technique");
    return *ui_text_technique;
}

} // namespace Qor::DemoScene
