#ifndef QOR_STRINGCODEC_TESTCODEC_H_
#define QOR_STRINGCODEC_TESTCODEC_H_

// Helpers for the codec tests.

#include "stringcodec/codec.h"
#include "stringcodec/invalid_character.h"
#include "stringcodec/invalid_sequence.h"
#include "strings/formatter.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace Qor::StringCodec::Test {

// Every codec by a name that create_codec takes; the fuzz targets' seeds pick them by their
// place in this order.
inline const char *const codec_names[] = {
    "ascii", "iso-8859-1", "iso-8859-15", "iso-646-fi", "jis-x0201", "utf-8",
    "utf-16", "utf-16be", "utf-16le", "windows-1252", "jis-x0208", "iso-2022-jp",
};

inline ustring u(std::initializer_list<unichar> chars)
{
    return ustring(chars);
}

// Each decode_char result with the offset the iterator stands at afterwards:
// "U+0041@1 -1@2 U+0028@3".
inline std::string trace(Codec::Decoder &decoder, const std::string &in)
{
    std::string text;
    for (auto pos = in.begin(); pos != in.end();) {
        unichar c = decoder.decode_char(in, pos);
        if (!text.empty())
            text += ' ';
        text += c == -1 ? std::string("-1") : format("U+%04X", static_cast<std::uint32_t>(c));
        text += format("@%d", pos - in.begin());
    }
    return text;
}

inline std::string trace(const Codec &codec, ErrorMode mode, const std::string &in)
{
    return trace(*codec.create_decoder(mode), in);
}

// The message of the invalid_sequence that decoding `in` in the throw mode raises, or "none".
inline std::string decode_error(const Codec &codec, const std::string &in)
{
    try {
        codec.create_decoder(THROW_ON_ERROR)->decode_string(in);
    } catch (const invalid_sequence &e) {
        return e.what();
    }
    return "none";
}

// The message of the invalid_character that encoding `in` in the throw mode raises, or "none".
inline std::string encode_error(const Codec &codec, const ustring &in)
{
    try {
        codec.create_encoder(THROW_ON_ERROR)->encode_string(in);
    } catch (const invalid_character &e) {
        return e.what();
    }
    return "none";
}

inline std::string encode(const Codec &codec, ErrorMode mode, const ustring &in)
{
    return codec.create_encoder(mode)->encode_string(in);
}

inline ustring decode(const Codec &codec, ErrorMode mode, const std::string &in)
{
    return codec.create_decoder(mode)->decode_string(in);
}

} // namespace Qor::StringCodec::Test

#endif
