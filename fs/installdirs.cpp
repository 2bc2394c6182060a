#include "fs/installdirs.h"

#include "core/startupinfo.h"
#include "fs/filesystem.h"

#include <stdexcept>
#include <string>

namespace Qor::FS {

namespace {

const Path &program_dir()
{
    // The file that runs, not the command that started it: another name, or a PATH that the
    // shell read otherwise, would lead to another installation.
    const std::string &program = StartupInfo::get_program();
    if (program.empty())
        throw std::logic_error("no startup command");
    // A path reads a backslash as a separator: it would name another directory.
    if (program.find('\\') != std::string::npos)
        throw std::runtime_error("the program's path " + program +
                                 " has a backslash, which paths read as a separator");
    return get_bin_dir(program);
}

std::string last_component(const Path &path)
{
    return path.size() > 0 ? path[-1] : std::string();
}

bool is_unix_bin(const Path &dir)
{
    const std::string last = last_component(dir);
    return last == "bin" || last == "sbin";
}

bool is_bundle(const Path &dir)
{
    return last_component(dir) == "MacOS";
}

} // namespace

Path get_sys_conf_dir()
{
    const Path &dir = program_dir();
    if (!is_unix_bin(dir))
        return dir;
    Path prefix = dir / "..";
    // Programs in /usr/bin are configured in /etc.
    if (last_component(prefix) == "usr")
        prefix /= "..";
    return prefix / "etc";
}

Path get_sys_data_dir()
{
    const Path &dir = program_dir();
    if (is_unix_bin(dir))
        return dir / ".." / "share" / StartupInfo::get_name();
    if (is_bundle(dir))
        return dir / ".." / "Resources";
    return dir;
}

Path get_sys_lib_dir()
{
    const Path &dir = program_dir();
    if (is_unix_bin(dir))
        return dir / ".." / "lib" / StartupInfo::get_name();
    return dir;
}

} // namespace Qor::FS
