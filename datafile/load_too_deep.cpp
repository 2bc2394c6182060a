/*
 * Builds the message for a load refused by the nesting limit, with the item's name escaped.
 */
#include "datafile/load_too_deep.h"

#include "strings/formatter.h"
#include "strings/utils.h"

namespace Qor::DataFile {

load_too_deep::load_too_deep(const std::string &name, std::size_t limit)
    : std::runtime_error(format("\"%s\" beyond %d nested loads", c_escape(name, true), limit))
{}

} // namespace Qor::DataFile
