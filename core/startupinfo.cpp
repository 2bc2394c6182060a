/*
 * Holds three process-wide strings behind static accessors; nothing locks them, so set them before
 * other threads read.
 */
#include "core/startupinfo.h"

#include <optional>

namespace Qor {

namespace {

std::optional<std::string> command;
std::string program;
std::string name;

} // namespace

const char *StartupInfo::get_command()
{
    // A command set to "" gives an empty string, not null; the pointer holds only until the next
    // set_command.
    return command ? command->c_str() : nullptr;
}

void StartupInfo::set_command(const std::string &text)
{
    command = text;
}

const std::string &StartupInfo::get_program()
{
    return program;
}

void StartupInfo::set_program(const std::string &text)
{
    program = text;
}

const std::string &StartupInfo::get_name()
{
    return name;
}

void StartupInfo::set_name(const std::string &text)
{
    name = text;
}

} // namespace Qor
