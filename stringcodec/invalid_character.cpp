/*
 * Puts a refused code point and the name of its encoding into the error text.
 */
#include "stringcodec/invalid_character.h"

#include "strings/formatter.h"

#include <cstdint>

namespace Qor::StringCodec {

// Taken as unsigned, -1 prints as U+FFFFFFFF; short values are padded to four digits.
invalid_character::invalid_character(unichar c, const std::string &encoding)
    : codec_error(format("U+%04X (%s)", static_cast<std::uint32_t>(c), encoding))
{}

} // namespace Qor::StringCodec
