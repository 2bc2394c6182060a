// qor-pack [--subdirectories=NAMES] DIRECTORY PACK: writes the files that DIRECTORY serves as the
// show's data directory into one pack file, so that the pack serves the same items: the regular
// files (or links to them) of the directory and of its subdirectories of the names given (by
// default the show's list), as the show lists them. Other subdirectories are left out, each
// with a line that says so. Each file is a single item named like it, but for the collection
// files (".qdc") of DIRECTORY itself, which the show loads whole: the index declares the items
// they define instead. What the show refuses as it opens the directory or the pack, before it
// loads an item, is refused before anything is written, by the rules the show lists and names
// items by: an entry that is neither a regular file nor a directory, a name served twice, a
// collection file's statement that is no item's keyword and name, and an item that takes the
// name of a file, of another item or of a shader module built into the show
// (demoscene/builtinmodules.h). So is an output that is one of the files packed, or that
// the directory would serve. The items are not loaded: whether a keyword is an item type of the
// show, and the statements of an item's block, are checked by the show alone as it loads them
// (the item types' loaders belong to the GL libraries, which the tool does without).
//
// Paths are read as the system reads them: links are followed before "..", and a backslash is
// part of a name.

#include "core/system_error.h"
#include "datafile/packwriter.h"
#include "show/servedsubdirectories.h"
#include "strings/utils.h"
#include "tools/pack/datadirectory.h"
#include "tools/pack/entries.h"
#include "tools/pack/inputfile.h"
#include "tools/pack/packoutput.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace DataFile = Qor::DataFile;
namespace Pack = Qor::Pack;
using Qor::c_escape;

// What --help adds to the usage: what the tool checks, and what it leaves to the show.
const char description[] =
    "\nWrites the files that DIRECTORY serves as the show's data directory into PACK.\n"
    "What the show refuses as it opens the directory or the pack is refused before\n"
    "anything is written: an entry that is neither a regular file nor a directory, a\n"
    "name served twice, and of the collection files (.qdc) of DIRECTORY, a statement\n"
    "that is no item's keyword and name, and an item that takes the name of a file,\n"
    "of another item or of a shader module built into the show (fade.glsl,\n"
    "phong.glsl, ...). The items are not loaded: that each keyword is an item type of\n"
    "the show, and the statements of each item's block, the show alone checks as it\n"
    "loads the pack, naming the pack, the collection file and the line.\n"
    "\nA refused or failed run, and one ended by a signal before the pack is complete,\n"
    "leaves no file of its own and the pack of before as it was; a signal that the\n"
    "run was started to ignore (SIGHUP under nohup) stays ignored. A write over the\n"
    "file size limit (ulimit -f) is an error that fails the run, as a full disk\n"
    "does, rather than a signal (SIGXFSZ, ignored) that ends it.\n";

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

// Whether name is a single entry name of a directory: the show would read "a\b" as a name,
// where the pack tool's directory is a path, and "." or ".." as no subdirectory at all.
bool is_entry_name(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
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
        if (!is_entry_name(name))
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
    if (line.paths[0].empty())
        throw usage_error("the DIRECTORY is an empty path");
    if (line.paths[1].empty())
        throw usage_error("the PACK is an empty path");
    return line;
}

// The directory that holds path, as the system reads it.
std::string parent_of(const std::string &path)
{
    const std::string directory = Pack::directory_part(path);
    return directory.empty() ? "." : directory;
}

// As the system's limit on links followed in one path.
constexpr int max_links = 40;

std::string read_link(const std::string &path)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length == -1)
        throw Qor::system_error(path);
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// The file that the output names: a link to it is followed, each link read from the directory
// that holds it, as the system reads it, so that the pack it names is replaced and the link
// stays. A link to nothing names the file to make.
std::string output_file(const std::string &path)
{
    std::string file = path;
    for (int links = 0; links <= max_links; ++links) {
        struct stat status;
        if (::lstat(file.c_str(), &status) == -1 || !S_ISLNK(status.st_mode))
            return file;
        const std::string target = read_link(file);
        file = target.starts_with('/') ? target : Pack::directory_part(file) + target;
    }
    throw std::runtime_error(path + ": a loop of symbolic links");
}

// The status of path, shown as shown in errors; nullopt when it does not exist.
std::optional<struct stat> output_status(const std::string &path, const std::string &shown)
{
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
        return status;
    if (errno == ENOENT)
        return std::nullopt;
    if (errno == ELOOP)
        throw std::runtime_error(shown + ": a loop of symbolic links");
    throw Qor::system_error(shown);
}

// An output that is one of the files packed, by any path or link, would lose the file; one in
// a directory that is packed would change what the directory serves; one that is some other
// kind of file would be swapped for the pack. target is the file that path names.
void check_output(const std::string &path, const std::string &target,
                  const Pack::DataDirectory &directory)
{
    const std::optional<struct stat> status = output_status(target, path);
    if (status && S_ISDIR(status->st_mode))
        throw std::runtime_error(path + ": is a directory");
    if (status && !S_ISREG(status->st_mode))
        throw std::runtime_error(path + ": not a regular file");
    if (status)
        for (const Pack::DataDirectory::File &file : directory.files())
            if (Pack::same_file(*status, file.status))
                throw std::runtime_error(path + ": the output is the input file " + file.shown);
    const std::string parent_path = parent_of(target);
    if (const std::optional<struct stat> parent = output_status(parent_path, parent_path))
        if (const std::string *served = directory.served_as(*parent))
            throw std::runtime_error(path + ": the output is in " + *served + ", which is packed");
}

// The mode of the pack it replaces, else that of any new file.
mode_t pack_mode(const std::string &path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
        return status.st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The index goes first, though the files' sizes are known only once each is read to its end:
// room for the longest index is kept, and the files are copied behind it one at a time.
void write_pack(const Pack::DataDirectory &directory, Pack::PackOutput &output)
{
    DataFile::PackWriter sizing;
    for (const Pack::DataDirectory::File &file : directory.files())
        sizing.add_slice(file.name, 0, file.statements);
    const std::size_t index_length = sizing.index_bound();
    output.seek(index_length);

    DataFile::PackWriter writer;
    for (const Pack::DataDirectory::File &file : directory.files()) {
        std::uint64_t size = file.content.size();
        if (file.collection)
            output.write(file.content);
        else
            size = Pack::InputFile(directory.directory_fd(file), file.name, file.shown)
                       .read([&output](std::string_view bytes) { output.write(bytes); });
        writer.add_slice(file.name, size, file.statements);
    }
    output.seek(0);
    output.write(writer.write_index(index_length));
}

void pack(const CommandLine &line)
{
    const std::string &output = line.paths[1];
    const Pack::DataDirectory directory(line.paths[0], line.subdirectories);
    const std::string target = output_file(output);
    check_output(output, target, directory);
    for (const std::string &path : directory.left_out())
        std::cerr << "qor-pack: left out " << path << ": not a served subdirectory\n";
    Pack::PackOutput pack(target, pack_mode(target));
    write_pack(directory, pack);
    pack.commit();
}

} // namespace

int main(int argc, char **argv)
{
    // A write beyond the file size limit fails, so that the pack's file is removed, rather
    // than ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    Pack::PackOutput::remove_on_signals();
    try {
        const CommandLine line = parse_command_line(argc, argv);
        if (line.help)
            std::cout << usage() << description;
        else
            pack(line);
    } catch (const usage_error &error) {
        std::cerr << "qor-pack: " << error.what() << "\n" << usage();
        return 2;
    } catch (const std::exception &error) {
        std::cerr << "qor-pack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
