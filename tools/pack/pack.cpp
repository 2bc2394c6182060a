// qor-pack DIRECTORY PACK: writes the regular files of DIRECTORY and of its subdirectories into
// one pack file, so that the pack serves the same items as the directory with its subdirectories
// added (as the show adds "pages"). Each file is a single item named like it, but for the
// collection files (".qdc") of DIRECTORY itself, which the show loads whole: the index declares
// the items they define instead.

#include "datafile/data_error.h"
#include "datafile/invalid_signature.h"
#include "datafile/packwriter.h"
#include "datafile/parser.h"
#include "io/memory.h"
#include "strings/utils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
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
    std::string content;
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

// An object statement for each item that the collection file defines: each of its statements is
// an item type's keyword with the item's name. Errors name the file and line, as the show's would.
std::string object_statements(const fs::path &path, const std::string &content)
{
    IO::Memory io(content.data(), content.data() + content.size());
    DataFile::Parser parser(io, path.string());
    std::string statements;
    for (DataFile::Statement item = parser.parse(); item.valid; item = parser.parse()) {
        if (item.get_signature() != "s")
            throw DataFile::data_error(
                item.source, item.line,
                DataFile::invalid_signature(item.keyword, item.get_signature()));
        statements += "object \"" + c_escape(item.args[0].value.value<std::string>(), true) +
                      "\" \"" + c_escape(item.keyword, true) + "\"; ";
    }
    return statements;
}

// Files in byte-wise name order, so that the same directory always gives the same pack. Files of
// subdirectories go in under their own names, which must not repeat.
std::vector<PackedFile> read_directory(const fs::path &directory, const fs::path &output)
{
    std::vector<PackedFile> files;
    for (auto it = fs::recursive_directory_iterator(directory); it != fs::end(it); ++it) {
        if (!it->is_regular_file())
            continue;
        std::error_code error;
        if (fs::equivalent(it->path(), output, error))
            continue;
        PackedFile &file = files.emplace_back();
        file.name = it->path().filename().string();
        file.content = read_file(it->path());
        // Only those of the directory itself are collection files to the show.
        if (it.depth() == 0 && file.name.ends_with(".qdc"))
            file.statements = object_statements(it->path(), file.content);
    }
    std::sort(files.begin(), files.end(),
              [](const PackedFile &a, const PackedFile &b) { return a.name < b.name; });
    const auto twice = std::adjacent_find(
        files.begin(), files.end(),
        [](const PackedFile &a, const PackedFile &b) { return a.name == b.name; });
    if (twice != files.end())
        throw std::runtime_error("two files named " + twice->name);
    return files;
}

std::string make_pack(const std::vector<PackedFile> &files)
{
    DataFile::PackWriter writer;
    for (const PackedFile &file : files)
        writer.add_file(file.name, file.content, file.statements);
    return writer.write();
}

// Written beside the target and renamed over it, so that a failed run leaves no broken pack.
void write_file(const fs::path &path, const std::string &content)
{
    fs::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) {
            fs::remove(temporary);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    fs::rename(temporary, path);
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
        write_file(output, make_pack(read_directory(argv[1], output)));
    } catch (const std::exception &error) {
        std::cerr << "qor-pack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
