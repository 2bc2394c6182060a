/*
 * Joins the names of a load circle into one message, each escaped and quoted, with an arrow before
 * every name but the first.
 */
#include "datafile/load_cycle.h"

#include "strings/utils.h"

namespace Qor::DataFile {

namespace {

std::string describe(const std::vector<std::string> &circle)
{
    std::string text;
    for (const std::string &name : circle)
        text += (text.empty() ? "\"" : " -> \"") + c_escape(name, true) + "\"";
    return text;
}

} // namespace

load_cycle::load_cycle(const std::vector<std::string> &circle)
    : std::runtime_error(describe(circle))
{}

} // namespace Qor::DataFile
