// qor-pack DIRECTORY PACK: writes the regular files of DIRECTORY and of its subdirectories into
// one pack file, so that the pack serves the same items as the directory with its subdirectories
// added (as the show adds "pages"). Each file is a single item named like it, but for the
// collection files (".qdc") of DIRECTORY itself, which the show loads whole: the index declares
// the items they define instead. What the show would refuse from the directory or from the pack
// is refused before anything is written, by the rules the show loads collection files by.

#include "datafile/collectionfiles.h"
#include "datafile/packwriter.h"
#include "datafile/parser.h"
#include "io/memory.h"
#include "strings/utils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
namespace DataFile = Qor::DataFile;
namespace IO = Qor::IO;
using Qor::c_escape;

struct PackedFile {
    std::string name;
    fs::path path;
    std::string content;
    // In the directory itself, not in a subdirectory.
    bool top_level = false;
    // The index's statements of the file: the object statements of a collection file.
    std::string statements;
};

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string content(fs::file_size(path), '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return content;
}

std::vector<DataFile::DefinedItem> defined_items(const PackedFile &file)
{
    IO::Memory io(file.content.data(), file.content.data() + file.content.size());
    DataFile::Parser parser(io, file.path.string());
    return DataFile::read_defined_items(parser);
}

// An object statement for each item that a collection file defines.
std::string object_statements(const std::vector<DataFile::DefinedItem> &items)
{
    std::string statements;
    for (const DataFile::DefinedItem &item : items)
        statements += "object \"" + c_escape(item.name, true) + "\" \"" +
                      c_escape(item.keyword, true) + "\"; ";
    return statements;
}

class Directory {
public:
    // Files in byte-wise name order, so that the same directory always gives the same pack.
    // Files of subdirectories go in under their own names, which must not repeat. An entry
    // that is neither a file nor a directory (a pipe, a link to nothing) is refused: the
    // directory would offer it by name, and the pack could not.
    Directory(const fs::path &directory, const fs::path &output)
    {
        for (auto it = fs::recursive_directory_iterator(directory); it != fs::end(it); ++it) {
            std::error_code error;
            if (fs::equivalent(it->path(), output, error))
                continue;
            const std::string name = it->path().filename().string();
            if (it->is_directory()) {
                names.try_emplace(name, it->path().string());
                continue;
            }
            if (!it->is_regular_file())
                throw std::runtime_error(it->path().string() + ": not a regular file");
            files.push_back(
                PackedFile{name, it->path(), read_file(it->path()), it.depth() == 0, {}});
        }
        if (files.empty())
            throw std::runtime_error(directory.string() + ": no files to pack");
        std::sort(files.begin(), files.end(), [](const PackedFile &a, const PackedFile &b) {
            return a.name != b.name ? a.name < b.name : a.path < b.path;
        });
        const auto twice = std::adjacent_find(
            files.begin(), files.end(),
            [](const PackedFile &a, const PackedFile &b) { return a.name == b.name; });
        if (twice != files.end())
            throw std::runtime_error("two files named " + twice->name + ": " +
                                     twice->path.string() + " and " +
                                     std::next(twice)->path.string());
        for (const PackedFile &file : files)
            names.insert_or_assign(file.name, file.path.string());
        declare_items(directory);
    }

    std::vector<PackedFile> files;

private:
    // The collection files of the directory itself, which the show loads whole, declare their
    // items, by the rules that the show refuses collection files by.
    void declare_items(const fs::path &directory)
    {
        const std::vector<std::string> collection_files =
            DataFile::list_collection_files(directory.string());
        std::vector<DataFile::DefinedItem> items;
        // In name order, as the show loads them.
        for (PackedFile &file : files) {
            if (!file.top_level ||
                !std::binary_search(collection_files.begin(), collection_files.end(), file.name))
                continue;
            const std::vector<DataFile::DefinedItem> defined = defined_items(file);
            file.statements = object_statements(defined);
            items.insert(items.end(), defined.begin(), defined.end());
        }
        DataFile::check_item_names(items, names);
    }

    // The names of its files and directories, with where they are, which no item may take: the
    // show's data directory serves the entries of its subdirectories by name too.
    std::map<std::string, std::string> names;
};

std::string make_pack(const std::vector<PackedFile> &files)
{
    DataFile::PackWriter writer;
    for (const PackedFile &file : files)
        writer.add_file(file.name, file.content, file.statements);
    return writer.write();
}

// Written beside the target and renamed over it, so that a failed run leaves no broken pack
// and keeps the one it would have replaced.
void write_file(const fs::path &path, const std::string &content)
{
    if (fs::is_directory(path))
        throw std::runtime_error(path.string() + ": is a directory");
    fs::path temporary = path;
    temporary += ".part";
    try {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out)
            throw std::runtime_error("cannot write " + temporary.string());
        fs::rename(temporary, path);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: qor-pack DIRECTORY PACK\n";
        return 2;
    }
    try {
        fs::path output = argv[2];
        write_file(output, make_pack(Directory(argv[1], output).files));
    } catch (const std::exception &error) {
        std::cerr << "qor-pack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
