/*
 * Builds the error text for undecodable bytes by listing them in hexadecimal before the reason.
 */
#include "stringcodec/invalid_sequence.h"

#include "strings/formatter.h"

namespace Qor::StringCodec {

namespace {

// The space goes before each byte but the first, so none trails; an empty range gives an empty
// string.
std::string hex_bytes(std::string::const_iterator first, std::string::const_iterator last)
{
    std::string text;
    for (auto pos = first; pos != last; ++pos) {
        if (pos != first)
            text += ' ';
        // Where char is signed, bytes from 0x80 up are negative, and without the inner cast would
        // widen to far more than two digits.
        text += format("%02X", unsigned(static_cast<unsigned char>(*pos)));
    }
    return text;
}

} // namespace

invalid_sequence::invalid_sequence(std::string::const_iterator first,
                                   std::string::const_iterator last, const std::string &reason)
    : codec_error(format("%s (%s)", hex_bytes(first, last), reason))
{}

} // namespace Qor::StringCodec
