#include "app/application.h"

#include "core/demangle.h"
#include "core/errorreporter.h"
#include "core/startupinfo.h"
#include "core/system_error.h"
#include "core/usage_error.h"
#include "fs/filesystem.h"
#include "fs/path.h"
#include "fs/pathutils.h"
#include "io/console.h"
#include "io/print.h"
#include "strings/utils.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <link.h>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace Qor {

namespace {

constexpr int usage_status = 1;
constexpr int uncaught_status = 124;
constexpr int unregistered_status = 126;

constinit Application::Starter *registered_starter = nullptr;
// Read by the signal handler.
constinit std::atomic<Application *> running_instance = nullptr;

void *startup_data = nullptr;

// The error console is the last place to report to: when writing there fails, the exit
// status still tells what happened.
template <typename... Args>
void print_error(const std::string &fmt, const Args &...args)
{
    try {
        IO::print(IO::cerr, fmt, args...);
    } catch (const std::exception &) {
    }
}

void report_uncaught(const std::exception &e)
{
    try {
        if (Debug::ErrorReporter *reporter = Debug::ErrorReporter::get_innermost())
            if (reporter->report_uncaught_exception(e))
                return;
    } catch (const std::exception &) {
        // A reporter that fails leaves the report to the console.
    }
    print_error("An uncaught exception occurred.\n");
    print_error("  type:   %s\n", Debug::demangle(typeid(e)));
    print_error("  what(): %s\n", e.what());
}

// The file that text reaches as the system reads it: links are followed before "..", and a
// backslash is part of a name. Empty when it reaches none.
std::string system_real_path(const std::string &text)
{
    char *resolved = ::realpath(text.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string path = resolved;
    std::free(resolved);
    return path;
}

// A file that the system would start: an executable regular file, links followed. The shell
// passes over a directory or a file without execute permission of the name it looks up.
bool is_executable_file(const std::string &path)
{
    struct stat status {};
    return ::access(path.c_str(), X_OK) == 0 && ::stat(path.c_str(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

// The file that the shell runs for a bare name: the first entry of PATH where the name is an
// executable file, as execvp takes it. Empty when there is none.
std::string find_in_path(const std::string &name)
{
    const char *search = std::getenv("PATH");
    if (!search)
        return std::string();
    for (const std::string &dir : split_fields(search, ':')) {
        // An empty entry is the working directory.
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (is_executable_file(candidate))
            return system_real_path(candidate);
    }
    return std::string();
}

// The program's file as the system started it from the command: a bare name from PATH, as
// the shell looks it up, else the command's path.
std::string system_program_path(const std::string &command)
{
    // "." and ".." would name a directory of PATH, never a program in it.
    const bool bare = command.find('/') == std::string::npos && command != "." && command != "..";
    if (bare)
        if (std::string found = find_in_path(command); !found.empty())
            return found;
    return system_real_path(command);
}

// The program's file: a bare name is looked up in PATH, anything else is resolved against
// the working directory, both as the system reads them. A command that reaches no file (a
// made-up argv[0]) is resolved by its text against the working directory: whatever of its
// name PATH holds is nothing the system could have started. The system's path is kept as it
// is: a path would take a backslash in it for a separator.
std::string resolve_program(const std::string &command)
{
    if (std::string path = system_program_path(command); !path.empty())
        return path;
    try {
        return FS::realpath(command).str();
    } catch (const std::exception &) {
        // Without a readable working directory the program still starts, under the name it
        // was started with.
        return FS::Path(command).str();
    }
}

bool is_same_file(const char *path, const char *other)
{
    struct stat first {};
    struct stat second {};
    return ::stat(path, &first) == 0 && ::stat(other, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The system marks the file of a running program that was removed or replaced since it started
// (an upgrade renames the new one over it) by this ending; the program's name and directory are
// still those of the path before it. record is the system's link to the file itself.
std::string without_deleted_mark(const std::string &path, const std::string &record)
{
    constexpr std::string_view mark = " (deleted)";
    if (!path.ends_with(mark))
        return path;
    // A file whose name ends so, still there.
    if (is_same_file(record.c_str(), path.c_str()))
        return path;
    return path.substr(0, path.size() - mark.size());
}

// Where the program's own headers lie in memory, as the system or the dynamic loader mapped
// them from its file, and the ELF interpreter that the program names (null for none).
struct ProgramHeaders {
    std::uintptr_t address = 0;
    const char *interpreter = nullptr;
};

ProgramHeaders program_headers()
{
    ProgramHeaders headers;
    // The loader lists the program first.
    ::dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *data) {
            auto &found = *static_cast<ProgramHeaders *>(data);
            found.address = reinterpret_cast<std::uintptr_t>(info->dlpi_phdr);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_INTERP)
                    found.interpreter = reinterpret_cast<const char *>(info->dlpi_addr +
                                                                       info->dlpi_phdr[i].p_vaddr);
            return 1;
        },
        &headers);
    return headers;
}

// The file mapped at address, by the system's record of the process's mappings; empty when it
// has none.
std::string mapped_file(std::uintptr_t address)
{
    std::ifstream maps("/proc/self/maps");
    // Each line: "start-end permissions offset device inode   path".
    for (std::string line; std::getline(maps, line);) {
        unsigned long start = 0;
        unsigned long end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) != 2 || address < start ||
            address >= end)
            continue;
        const std::size_t path = line.find('/');
        if (path == std::string::npos)
            return std::string();
        char range[2 * sizeof(unsigned long) * 2 + 2];
        std::snprintf(range, sizeof range, "%lx-%lx", start, end);
        return without_deleted_mark(line.substr(path),
                                    std::string("/proc/self/map_files/") + range);
    }
    return std::string();
}

// The file that the system runs, by its own record, whatever name or path started the program:
// a shell may have run it by a PATH entry it expanded ("~/bin"), or from where it remembered it,
// and any caller may give it another argv[0]. Where that file is the program's dynamic loader,
// run as a command of its own ("ld-linux-x86-64.so.2 bin/program"), the program's file is the
// one that the loader mapped as the program, as it found it from the working directory at the
// start. Empty without that record (no /proc mounted). Read as text, not as FS::readlink's
// Path, which would take a backslash of a name for a separator.
std::string running_program_file()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return std::string();
    path.resize(static_cast<std::size_t>(length));
    const ProgramHeaders headers = program_headers();
    if (headers.interpreter && is_same_file("/proc/self/exe", headers.interpreter))
        if (std::string program = mapped_file(headers.address); !program.empty())
            return program;
    return without_deleted_mark(path, "/proc/self/exe");
}

} // namespace

Application::Starter::Starter()
{
    if (registered_starter)
        throw std::logic_error("Can't create more than one Starter instance");
    registered_starter = this;
}

Application::Application(const std::string &name)
{
    if (running_instance)
        throw std::logic_error("instance already exists");
    if (!name.empty())
        StartupInfo::set_name(name);
    else
        StartupInfo::set_name(FS::basename(FS::Path(StartupInfo::get_program())));
}

int Application::main()
{
    done_ = false;
    do
        tick();
    while (!done_);
    return exit_code_;
}

void Application::exit(int code)
{
    // The code first: main returns it as soon as it sees done.
    exit_code_ = code;
    done_ = true;
}

void Application::catch_signal(int signum)
{
    if (std::signal(signum, &Application::handle_signal) == SIG_ERR)
        throw system_error("signal");
}

void Application::handle_signal(int signum)
{
    if (Application *app = running_instance)
        app->sighandler(signum);
}

int Application::run(int argc, char **argv, void *data, void (*created)(void *))
{
    if (!registered_starter) {
        print_error("Application::run called with no RegisteredApplication class!\n");
        return unregistered_status;
    }
    set_startup_info(argc > 0 && argv ? argv[0] : nullptr, data);

    std::unique_ptr<Application> app;
    try {
        try {
            app.reset(registered_starter->create_app(argc, argv));
        } catch (const usage_error &e) {
            print_error("%s\n%s\n", e.what(), e.get_help());
            return usage_status;
        }
        running_instance = app.get();
        if (created)
            created(data);
        const int status = app->main();
        running_instance = nullptr;
        app.reset();
        return status;
    } catch (const std::exception &e) {
        // The application still exists while the error is reported.
        report_uncaught(e);
        running_instance = nullptr;
        app.reset();
        return uncaught_status;
    }
}

void Application::set_startup_info(const char *argv0, void *data)
{
    if (StartupInfo::get_command())
        throw std::logic_error("startup info already set");
    const std::string command = resolve_program(argv0 && *argv0 ? argv0 : "./application");
    StartupInfo::set_command(command);
    // Without the system's record, the file that the command reaches is the best guess.
    const std::string running = running_program_file();
    StartupInfo::set_program(running.empty() ? command : running);
    startup_data = data;
}

const std::string &Application::get_name()
{
    return StartupInfo::get_name();
}

const char *Application::get_startup_command()
{
    return StartupInfo::get_command();
}

} // namespace Qor
