#include "stringcodec/iso2022jp.h"

#include "stringcodec/invalid_sequence.h"
#include "stringcodec/kuten.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace Qor::StringCodec {

namespace {

constexpr char escape = '\x1B';
constexpr unichar yen_sign = 0x00A5;
constexpr unichar overline = 0x203E;

// The two bytes after ESC that select each mode.
constexpr const char *designations[] = {"(B", "(J", "$B"};

// The mode that the two bytes after an ESC at `pos` select, or -1. "$@" (JIS C 6226, the
// 1978 edition) is read as JIS X 0208.
int designated_mode(const std::string &in, std::string::const_iterator pos)
{
    if (in.end() - pos < 3)
        return -1;
    const std::string_view bytes(&pos[1], 2);
    if (bytes == "$@")
        return Iso2022Jp::JISX0208;
    for (int mode = Iso2022Jp::ASCII; mode <= Iso2022Jp::JISX0208; ++mode) {
        if (bytes == designations[mode])
            return mode;
    }
    return -1;
}

} // namespace

void Iso2022Jp::Encoder::switch_mode(Mode mode, std::string &out)
{
    if (mode < ASCII || mode > JISX0208)
        throw std::invalid_argument("Iso2022Jp::Encoder::switch_mode");
    switch_and_put(mode, {}, out);
}

void Iso2022Jp::Encoder::enter(Mode mode, std::string &out)
{
    if (mode_ != mode)
        switch_mode(mode, out);
}

// The escape sequence and the bytes go in whole or not at all, and the mode changes once they
// are in.
void Iso2022Jp::Encoder::switch_and_put(Mode mode, std::string_view bytes, std::string &out)
{
    const std::size_t size = out.size();
    try {
        out += escape;
        out += designations[mode][0];
        out += designations[mode][1];
        for (char byte : bytes)
            out += byte;
    } catch (...) {
        out.resize(size);
        throw;
    }
    mode_ = mode;
}

void Iso2022Jp::Encoder::encode_char(unichar c, std::string &out)
{
    if (c == '\\' || c == '~') {
        put_in(ASCII, static_cast<char>(c), out);
    } else if (static_cast<std::uint32_t>(c) < 0x80 && c != escape) {
        // JIS X 0201 Roman differs from ASCII only in the backslash and the tilde.
        put_in(mode_ == JISX0208 ? ASCII : mode_, static_cast<char>(c), out);
    } else if (c == yen_sign || c == overline) {
        put_in(JISX0201_ROMAN, c == yen_sign ? '\\' : '~', out);
    } else if (const Kuten position = ucs_to_jisx0208(c)) {
        const char bytes[] = {static_cast<char>(position.ku + 0x20),
                              static_cast<char>(position.ten + 0x20)};
        if (mode_ == JISX0208)
            append_both(bytes[0], bytes[1], out);
        else
            switch_and_put(JISX0208, {bytes, 2}, out);
    } else {
        // ESC among them: the decoder would read it, with the bytes after it, as a mode switch.
        fail(c, "ISO-2022-JP", out);
    }
}

// One byte needs no undoing unless an escape sequence comes first. Inline, for the usual
// character: ASCII in the current mode.
inline void Iso2022Jp::Encoder::put_in(Mode mode, char byte, std::string &out)
{
    if (mode == mode_)
        out += byte;
    else
        switch_and_put(mode, {&byte, 1}, out);
}

void Iso2022Jp::Encoder::sync(std::string &out)
{
    enter(ASCII, out);
}

void Iso2022Jp::Encoder::reset()
{
    mode_ = ASCII;
}

void Iso2022Jp::Encoder::transliterate(unichar, std::string &out)
{
    put_in(ASCII, '?', out);
}

Iso2022Jp::Decoder::Decoder(ErrorMode mode)
    : Codec::Decoder(mode)
    , ascii_(error_mode())
    , roman_(error_mode())
    , kanji_(error_mode())
{}

void Iso2022Jp::Decoder::switch_mode(Mode mode)
{
    mode_ = mode;
}

Codec::Decoder *Iso2022Jp::Decoder::sub_decoder()
{
    switch (mode_) {
    case ASCII:
        return &ascii_;
    case JISX0201_ROMAN:
        return &roman_;
    case JISX0208:
        return &kanji_;
    }
    return nullptr;
}

void Iso2022Jp::Decoder::reset()
{
    switch_mode(ASCII);
}

unichar Iso2022Jp::Decoder::decode_char(const std::string &in, std::string::const_iterator &pos)
{
    // Escape sequences switch modes and yield no character: go on after them.
    while (pos != in.end()) {
        if (*pos != escape) {
            Codec::Decoder *const decoder = sub_decoder();
            if (!decoder)
                throw std::logic_error("no sub-decoder");
            return decoder->decode_char(in, pos);
        }
        const int mode = designated_mode(in, pos);
        if (mode == -1) {
            // An unknown or cut-off sequence: the ESC is a character of its own.
            ++pos;
            return escape;
        }
        switch_mode(static_cast<Mode>(mode));
        pos += 3;
    }
    return -1;
}

bool Iso2022Jp::detect(const std::string &data) const
{
    try {
        Decoder(THROW_ON_ERROR).decode_string(data);
    } catch (const invalid_sequence &) {
        return false;
    }
    return true;
}

} // namespace Qor::StringCodec
