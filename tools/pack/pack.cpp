// qor-pack DIRECTORY PACK: writes the regular files of DIRECTORY and of its subdirectories into
// one pack file, each as a single item named like its file, so that the pack serves the same
// items as the directory with its subdirectories added (as the show adds "pages").

#include "datafile/packwriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct PackedFile {
    std::string name;
    std::string content;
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

// Files in byte-wise name order, so that the same directory always gives the same pack. Files of
// subdirectories go in under their own names, which must not repeat.
std::vector<PackedFile> read_directory(const fs::path &directory, const fs::path &output)
{
    std::vector<PackedFile> files;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(directory)) {
        if (!entry.is_regular_file())
            continue;
        std::error_code error;
        if (fs::equivalent(entry.path(), output, error))
            continue;
        files.push_back({entry.path().filename().string(), read_file(entry.path())});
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
    Qor::DataFile::PackWriter writer;
    for (const PackedFile &file : files)
        writer.add_file(file.name, file.content);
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
