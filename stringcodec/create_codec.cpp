/*
 * Makes a codec from a name with an optional error mode after a colon. The name is split at its
 * first colon, the mode is parsed, and the rest is folded to a key that is compared with a fixed
 * list. An unknown mode and an unknown codec both throw std::invalid_argument, and the mode is
 * checked first.
 */
#include "stringcodec/create_codec.h"

#include "stringcodec/ascii.h"
#include "stringcodec/iso2022jp.h"
#include "stringcodec/iso646fi.h"
#include "stringcodec/iso88591.h"
#include "stringcodec/iso885915.h"
#include "stringcodec/jisx0201.h"
#include "stringcodec/jisx0208.h"
#include "stringcodec/utf16.h"
#include "stringcodec/utf8.h"
#include "stringcodec/windows1252.h"

#include <stdexcept>

namespace Qor::StringCodec {

namespace {

// Unlike std::isalnum, this does not depend on the locale and accepts negative char values.
bool is_ascii_alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string normalize(const std::string &name)
{
    std::string folded;
    for (char c : name) {
        // Dropping punctuation and spaces makes "ISO-8859-1" and "iso_8859_1" the same key,
        // "iso88591".
        if (!is_ascii_alnum(c))
            continue;
        folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded;
}

// The suffix is matched exactly, without the folding that the codec name gets, so "Ignore" throws,
// and so does the empty suffix of "utf8:".
ErrorMode parse_mode(const std::string &suffix)
{
    if (suffix == "throw")
        return THROW_ON_ERROR;
    if (suffix == "ignore")
        return IGNORE_ERRORS;
    if (suffix == "trans" || suffix == "transliterate")
        return TRANSLITERATE;
    throw std::invalid_argument("invalid error mode");
}

} // namespace

std::unique_ptr<Codec> create_codec(const std::string &name)
{
    const auto colon = name.find(':');
    const ErrorMode mode =
        colon == std::string::npos ? THROW_ON_ERROR : parse_mode(name.substr(colon + 1));
    // Without a colon, substr(0, npos) takes the entire name. "UTF-16LE:ignore" gives the key
    // "utf16le" and the mode IGNORE_ERRORS.
    const std::string key = normalize(name.substr(0, colon));

    if (key == "ascii")
        return std::make_unique<Ascii>(mode);
    if (key == "iso2022jp")
        return std::make_unique<Iso2022Jp>(mode);
    if (key == "iso646fi")
        return std::make_unique<Iso646Fi>(mode);
    if (key == "iso88591" || key == "latin1")
        return std::make_unique<Iso88591>(mode);
    if (key == "iso885915" || key == "latin9")
        return std::make_unique<Iso885915>(mode);
    if (key == "jisx0201")
        return std::make_unique<JisX0201>(mode);
    if (key == "jisx0208")
        return std::make_unique<JisX0208>(mode);
    if (key == "utf8")
        return std::make_unique<Utf8>(mode);
    if (key == "utf16")
        return std::make_unique<Utf16>(mode, Utf16::AUTO);
    if (key == "utf16be")
        return std::make_unique<Utf16>(mode, Utf16::BIG);
    if (key == "utf16le")
        return std::make_unique<Utf16>(mode, Utf16::LITTLE);
    if (key == "windows1252" || key == "cp1252")
        return std::make_unique<Windows1252>(mode);
    throw std::invalid_argument("unknown string codec");
}

} // namespace Qor::StringCodec
