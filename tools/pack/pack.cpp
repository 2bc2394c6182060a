// qor-pack [--subdirectories=NAMES] DIRECTORY PACK: writes the files that DIRECTORY serves as the
// show's data directory into one pack file, so that the pack serves the same items: the regular
// files (or links to them) of the directory and of its subdirectories of the names given (by
// default the show's list), as the show lists them. Other subdirectories are left out, each
// with a line that says so. Each file is a single item named like it, but for the collection
// files (".qdc") of DIRECTORY itself, which the show loads whole: the index declares the items
// they define instead. What the show would refuse from the directory or from the pack is
// refused before anything is written, by the rules the show loads collection files by; so is an
// output that is one of the files packed.

#include "core/system_error.h"
#include "datafile/collectionfiles.h"
#include "datafile/packwriter.h"
#include "datafile/parser.h"
#include "fs/filesystem.h"
#include "fs/not_a_directory.h"
#include "io/file_not_found.h"
#include "io/memory.h"
#include "show/servedsubdirectories.h"
#include "strings/utils.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
namespace DataFile = Qor::DataFile;
namespace FS = Qor::FS;
namespace IO = Qor::IO;
using Qor::c_escape;

std::string usage()
{
    std::string defaults;
    for (const std::string &name : Qor::Show::served_subdirectories)
        defaults += (defaults.empty() ? "" : ",") + name;
    return "usage: qor-pack [--help] [--subdirectories=NAME,...] DIRECTORY PACK\n"
           "  --subdirectories  the subdirectories whose files DIRECTORY serves beside its own,\n"
           "                    none when empty (default: the show's, " +
           defaults + ")\n";
}

// A command line that the tool cannot run: the usage follows the message.
class usage_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// What an entry is, following links as the show does as it reads it.
fs::file_type entry_type(const fs::path &path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error.value() == ELOOP)
        throw std::runtime_error(path.string() + ": a loop of symbolic links");
    if (error && error != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("cannot read", path, error);
    return status.type();
}

class Directory {
public:
    // The entries of the directories that the show's data directory serves, listed as the show
    // lists them, with the files in byte-wise name order, so that the same directory always
    // gives the same pack. An entry that is neither a file nor a directory (a pipe, a link to
    // nothing) is refused: the directory would offer it by name, and the pack could not. A name
    // served twice is refused too: the directory would hide one of its files.
    Directory(const FS::Path &directory, const std::vector<std::string> &subdirectories)
    {
        const std::vector<FS::Path> served =
            DataFile::served_directories(directory, subdirectories);
        for (std::size_t i = 0; i < served.size(); ++i) {
            std::list<std::string> listed = FS::list_files(served[i]);
            listed.sort();
            for (const std::string &name : listed) {
                // The name as it is: a path would take a backslash in it for a separator.
                const fs::path path = fs::path(served[i].str()) / name;
                if (auto [first, added] = names.try_emplace(name, path.string()); !added)
                    throw std::runtime_error("two files named " + name + ": " + first->second +
                                             " and " + path.string());
                const bool top_level = i == 0;
                add_entry(name, path, top_level, top_level && is_listed(name, subdirectories));
            }
        }
        if (files.empty())
            throw std::runtime_error(directory.str() + ": no files to pack");
        std::sort(files.begin(), files.end(),
                  [](const PackedFile &a, const PackedFile &b) { return a.name < b.name; });
        declare_items(directory);
    }

    std::vector<PackedFile> files;
    // The directories that the show does not read into.
    std::vector<fs::path> left_out;

private:
    static bool is_listed(const std::string &name, const std::vector<std::string> &names)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // served: a subdirectory whose files are listed as the directory's own.
    void add_entry(const std::string &name, const fs::path &path, bool top_level, bool served)
    {
        switch (entry_type(path)) {
        case fs::file_type::regular:
            files.push_back(PackedFile{name, path, read_file(path), top_level, {}});
            break;
        case fs::file_type::directory:
            if (!served)
                left_out.push_back(path);
            break;
        default:
            throw std::runtime_error(path.string() + ": not a regular file");
        }
    }

    // The collection files of the directory itself, which the show loads whole, declare their
    // items, by the rules that the show refuses collection files by.
    void declare_items(const FS::Path &directory)
    {
        const std::vector<std::string> collection_files =
            DataFile::list_collection_files(directory);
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

    // The names that the directory serves (files and directories), with where they are, which
    // no item may take.
    std::map<std::string, std::string> names;
};

std::string make_pack(const std::vector<PackedFile> &files)
{
    DataFile::PackWriter writer;
    for (const PackedFile &file : files)
        writer.add_file(file.name, file.content, file.statements);
    return writer.write();
}

// An output that is one of the files packed, by any path or link, would lose the file, or
// would change the directory as it is packed; one that is some other kind of file would be
// swapped for the pack.
void check_output(const fs::path &path, const std::vector<PackedFile> &files)
{
    std::error_code error;
    const fs::file_type type = fs::status(path, error).type();
    if (type == fs::file_type::directory)
        throw std::runtime_error(path.string() + ": is a directory");
    if (type == fs::file_type::not_found)
        return;
    if (type != fs::file_type::regular)
        throw std::runtime_error(path.string() + ": not a regular file");
    for (const PackedFile &file : files)
        if (fs::equivalent(path, file.path, error))
            throw std::runtime_error(path.string() + ": the output is the input file " +
                                     file.path.string());
}

void write_all(int fd, const std::string &content, const std::string &path)
{
    for (std::size_t done = 0; done < content.size();) {
        const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        if (written == -1 && errno != EINTR)
            throw Qor::system_error("cannot write " + path);
        if (written > 0)
            done += static_cast<std::size_t>(written);
    }
}

// Written to a file of this run's own beside the target and renamed over it, so that a failed
// run leaves no broken pack, keeps the one it would have replaced, and two runs at once never
// write into one file nor remove each other's.
void write_file(const fs::path &path, const std::string &content)
{
    std::string temporary = path.string() + ".part-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd == -1)
        throw Qor::system_error("cannot create a file beside " + path.string());
    try {
        // The mode of any new file, where mkstemp gives the owner's alone.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) == -1)
            throw Qor::system_error("cannot set the mode of " + temporary);
        write_all(fd, content, temporary);
        const int closed = ::close(fd);
        fd = -1;
        if (closed == -1)
            throw Qor::system_error("cannot write " + temporary);
        if (::rename(temporary.c_str(), path.c_str()) == -1)
            throw Qor::system_error("cannot rename " + temporary + " to " + path.string());
    } catch (...) {
        if (fd != -1)
            ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
}

// The names of a comma-separated list, each a single name of an entry.
std::vector<std::string> subdirectory_names(const std::string &list)
{
    std::vector<std::string> names;
    if (list.empty())
        return names;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, end - start);
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            throw usage_error("--subdirectories: \"" + c_escape(name, true) +
                              "\" is not the name of a subdirectory");
        names.push_back(name);
        if (end == list.size())
            break;
        start = end + 1;
    }
    return names;
}

struct CommandLine {
    std::vector<std::string> subdirectories = Qor::Show::served_subdirectories;
    std::vector<std::string> paths;
    bool help = false;
};

CommandLine parse_command_line(int argc, char **argv)
{
    const std::string option = "--subdirectories=";
    CommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (options && word == "--")
            options = false;
        else if (options && word == "--help")
            line.help = true;
        else if (options && word.starts_with(option))
            line.subdirectories = subdirectory_names(word.substr(option.size()));
        else if (options && word.starts_with("-") && word != "-")
            throw usage_error("unknown option " + word);
        else
            line.paths.push_back(word);
    }
    if (line.help)
        return line;
    if (line.paths.size() < 2)
        throw usage_error("needs a DIRECTORY and a PACK");
    if (line.paths.size() > 2)
        throw usage_error("a word after the PACK: " + line.paths[2]);
    return line;
}

void pack(const CommandLine &line)
{
    const fs::path output = line.paths[1];
    const Directory directory(line.paths[0], line.subdirectories);
    check_output(output, directory.files);
    const std::string pack = make_pack(directory.files);
    for (const fs::path &path : directory.left_out)
        std::cerr << "qor-pack: left out " << path.string() << ": not a served subdirectory\n";
    write_file(output, pack);
}

} // namespace

int main(int argc, char **argv)
{
    // A write beyond the file size limit fails, so that the pack's file is removed, rather
    // than ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        const CommandLine line = parse_command_line(argc, argv);
        if (line.help)
            std::cout << usage();
        else
            pack(line);
    } catch (const usage_error &error) {
        std::cerr << "qor-pack: " << error.what() << "\n" << usage();
        return 2;
    } catch (const IO::file_not_found &error) {
        std::cerr << "qor-pack: " << error.what() << ": not found\n";
        return 1;
    } catch (const FS::not_a_directory &error) {
        std::cerr << "qor-pack: " << error.what() << ": not a directory\n";
        return 1;
    } catch (const std::exception &error) {
        std::cerr << "qor-pack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
