/*
 * Builds the message through zError, as "stream error" for Z_STREAM_ERROR.
 */
#include "io/zlib_error.h"

#include <zlib.h>

namespace Qor::IO {

zlib_error::zlib_error(const std::string &where, int code)
    : std::runtime_error(where + ": " + zError(code))
    , code_(code)
{}

} // namespace Qor::IO
