/*
 * Builds the message of the error for an item named too early, with the item's name escaped for
 * quoting.
 */
#include "datafile/forward_reference.h"

#include "strings/formatter.h"
#include "strings/utils.h"

namespace Qor::DataFile {

forward_reference::forward_reference(const std::string &name, const std::string &file)
    : std::runtime_error(format("item \"%s\" is named before %s, which declares it, has loaded it",
                                c_escape(name, true), file))
{}

} // namespace Qor::DataFile
