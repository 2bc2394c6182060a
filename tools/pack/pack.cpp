// qor-pack DIRECTORY... PACK: writes the regular files of the directories into one pack file,
// each as a single item named like its file, so that the pack serves the same items as the
// directories. A file replaces one of the same name from an earlier directory, as a directory
// source adding them with replacing does.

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

// Files in byte-wise name order, so that the same directories always give the same pack.
std::vector<PackedFile> read_directories(const std::vector<fs::path> &directories,
                                         const fs::path &output)
{
    std::map<std::string, fs::path> paths;
    for (const fs::path &directory : directories) {
        for (const fs::directory_entry &entry : fs::directory_iterator(directory)) {
            if (!entry.is_regular_file())
                continue;
            std::error_code error;
            if (fs::equivalent(entry.path(), output, error))
                continue;
            paths[entry.path().filename().string()] = entry.path();
        }
    }
    std::vector<PackedFile> files;
    for (const auto &[name, path] : paths)
        files.push_back({name, read_file(path)});
    return files;
}

// The index in the text form, then the files' bytes one after another.
std::string make_pack(const std::vector<PackedFile> &files)
{
    std::string statements;
    std::size_t offset = 0;
    for (const PackedFile &file : files) {
        statements += "file \"" + Qor::c_escape(file.name, true) + "\" { slice " +
                      std::to_string(offset) + " " + std::to_string(file.content.size()) +
                      "; };\n";
        offset += file.content.size();
    }
    // The data area starts right after the index, whose length depends on its own digits.
    std::string index;
    std::size_t base = 0;
    while (true) {
        index = "base_offset " + std::to_string(base) + ";\n" + statements + "__end;\n";
        if (index.size() == base)
            break;
        base = index.size();
    }
    std::string pack = std::move(index);
    for (const PackedFile &file : files)
        pack += file.content;
    return pack;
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
    if (argc < 3) {
        std::cerr << "usage: qor-pack DIRECTORY... PACK\n";
        return 2;
    }
    try {
        const std::vector<fs::path> directories(argv + 1, argv + argc - 1);
        const fs::path output = argv[argc - 1];
        write_file(output, make_pack(read_directories(directories, output)));
    } catch (const std::exception &error) {
        std::cerr << "qor-pack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
