/*
 * Words the range errors thrown by narrow and fit, giving the rejected number and the width in
 * bits that could not hold it.
 */
#include "datafile/argumenttype.h"

#include "strings/formatter.h"

#include <charconv>
#include <iterator>

namespace Qor::DataFile::Detail {

lexical_error integer_out_of_range(long value, unsigned bits)
{
    return lexical_error(format("conversion of '%s' to %d-bit integer", value, bits));
}

lexical_error real_out_of_range(double value, std::string_view text, unsigned bits)
{
    std::string written(text);
    if (written.empty()) {
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, at most 24 characters.
        char shortest[32];
        written.assign(shortest,
                       std::to_chars(std::begin(shortest), std::end(shortest), value).ptr);
    }
    return lexical_error(format("conversion of '%s' to %d-bit floating-point", written, bits));
}

} // namespace Qor::DataFile::Detail
