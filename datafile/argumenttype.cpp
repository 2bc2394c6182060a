#include "datafile/argumenttype.h"

#include "strings/formatter.h"

namespace Qor::DataFile::Detail {

lexical_error integer_out_of_range(long value, unsigned bits)
{
    return lexical_error(format("conversion of '%s' to %d-bit integer", value, bits));
}

lexical_error real_out_of_range(double value, unsigned bits)
{
    return lexical_error(format("conversion of '%s' to %d-bit floating-point", value, bits));
}

} // namespace Qor::DataFile::Detail
