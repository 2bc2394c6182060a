/*
 * Makes the exception's text from the refused mode; a value other than the three named modes gives
 * "generic".
 */
#include "io/invalid_access.h"

namespace Qor::IO {

namespace {

const char *describe(Mode m)
{
    switch (m) {
    case M_READ:
        return "read";
    case M_WRITE:
        return "write";
    case M_RDWR:
        return "read-write";
    default:
        return "generic";
    }
}

} // namespace

invalid_access::invalid_access(Mode refused)
    : std::logic_error(describe(refused))
{}

} // namespace Qor::IO
