#ifndef QOR_DEMOSCENE_RESOURCES_H_
#define QOR_DEMOSCENE_RESOURCES_H_

#include "datafile/directorysource.h"
#include "datafile/packsource.h"
#include "gl/resources/resources.h"

#include <string>
#include <vector>

namespace Qor::DataFile {
class BuiltinSource;
}

namespace Qor::GL {
class Font;
class Technique;
} // namespace Qor::GL

namespace Qor::DemoScene {

// The resource collection of a demo: the GL items with anisotropy 8 and sRGB images, the
// framework's effect shaders, and the demo's data. During development the data is a directory
// "data" in the working directory, whose collection files (".qdc") describe items inline; a
// finished demo reads one pack file instead.
class Resources : public GL::Resources {
public:
    // Without data: the built-in shaders only.
    Resources();
    // The "data" directory when the working directory has one (a file of that name is passed
    // over), with the files of its subdirectories of those names over its own
    // (DataFile::served_directories), else the pack: a relative name in the working directory
    // or else in the installation's data directory (FS::sys_data_dir), file_not_found with the
    // name when it is in neither. Only a regular file there is the pack: anything else of its
    // name in the working directory is passed over, and refused as a data_error naming it when
    // the installation has none. The collection files of either are loaded at once, in name
    // order, so that their damaged items are refused here, and by the same rules
    // (DataFile::list_collection_files, check_item_names, and check_builtin_module_names of
    // demoscene/builtinmodules.h, before the others).
    explicit Resources(const std::string &pack_name,
                       const std::vector<std::string> &subdirectories = {});

    // A program-wide collection without data, made on first use: where the framework's
    // effects find their shaders, in any demo.
    static Resources &get_default();
    // The program-wide source of the effect shaders, filled on first use.
    static DataFile::BuiltinSource &get_builtins();

    // Adds "data"/name, over files of the same names, when the working directory has a
    // directory "data"; file_not_found or FS::not_a_directory with that path when it is no
    // directory. The items of
    // the collection files, loaded before, are not checked against its names: a subdirectory
    // that the pack serves is given to the constructor.
    void add_directory(const std::string &name);

    // The font and the text technique of the framework's own texts, drawn in the default pass,
    // which the technique must have; lookup errors propagate.
    void set_ui_font(const std::string &font_name, const std::string &technique_name);
    // std::runtime_error "no ui font" or "no ui text technique" before set_ui_font.
    const GL::Font &get_ui_font() const;
    const GL::Technique &get_ui_text_technique() const;

private:
    void init();
    void open_data(const std::string &pack_name, const std::vector<std::string> &subdirectories);
    void load_collection_files();
    void load_collection_file(const DataFile::DirectorySource::Entry &entry);

    DataFile::DirectorySource dir_source;
    DataFile::PackSource pack_source;
    const GL::Font *ui_font = nullptr;
    const GL::Technique *ui_text_technique = nullptr;
};

} // namespace Qor::DemoScene

#endif
