/*
 * Builds the message of a failed seek from its offset and origin.
 */
#include "io/bad_seek.h"

#include "strings/formatter.h"

namespace Qor::IO {

namespace {

std::string describe(SeekOffset offset, SeekType type)
{
    switch (type) {
    case S_BEG:
        return lexical_cast<std::string>(offset);
    case S_CUR:
        // The plus flag signs zero as well: offset 0 gives CUR+0, which keeps relative seeks
        // recognizable.
        return format("CUR%+d", offset);
    case S_END:
        return format("END%+d", offset);
    default:
        return format("SeekType(%d)", static_cast<int>(type));
    }
}

} // namespace

bad_seek::bad_seek(SeekOffset offset, SeekType type)
    : std::runtime_error(describe(offset, type))
{}

} // namespace Qor::IO
