#include "datafile/load_cycle.h"

#include "strings/utils.h"

namespace Qor::DataFile {

namespace {

std::string describe(const std::vector<load_cycle::Link> &circle)
{
    std::string text;
    for (const load_cycle::Link &link : circle) {
        text += (text.empty() ? "\"" : " -> \"") + c_escape(link.name, true) + "\"";
        if (!link.file.empty())
            text += " -> " + link.file;
    }
    return text;
}

} // namespace

load_cycle::load_cycle(const std::vector<Link> &circle)
    : std::runtime_error(describe(circle))
{}

} // namespace Qor::DataFile
