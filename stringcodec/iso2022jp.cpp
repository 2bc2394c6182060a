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
    put(mode, {}, out);
}

void Iso2022Jp::Encoder::enter(Mode mode, std::string &out)
{
    if (mode_ != mode)
        switch_mode(mode, out);
}

// The escape sequence and the bytes go in one append, and the mode changes after it: an append
// that throws leaves the output and the mode as they were.
void Iso2022Jp::Encoder::put(Mode mode, std::string_view bytes, std::string &out)
{
    if (mode == mode_ && !bytes.empty()) {
        out.append(bytes);
        return;
    }
    char piece[5] = {escape, designations[mode][0], designations[mode][1]};
    const std::size_t size = 3 + bytes.copy(piece + 3, 2);
    out.append(piece, size);
    mode_ = mode;
}

void Iso2022Jp::Encoder::encode_char(unichar c, std::string &out)
{
    const char byte = static_cast<char>(c);
    if (c == '\\' || c == '~') {
        put(ASCII, {&byte, 1}, out);
    } else if (static_cast<std::uint32_t>(c) < 0x80) {
        // JIS X 0201 Roman differs from ASCII only in the backslash and the tilde.
        put(mode_ == JISX0208 ? ASCII : mode_, {&byte, 1}, out);
    } else if (c == yen_sign || c == overline) {
        put(JISX0201_ROMAN, c == yen_sign ? "\\" : "~", out);
    } else if (const Kuten position = ucs_to_jisx0208(c)) {
        const char bytes[] = {static_cast<char>(position.ku + 0x20),
                              static_cast<char>(position.ten + 0x20)};
        put(JISX0208, {bytes, 2}, out);
    } else {
        fail(c, "ISO-2022-JP", out);
    }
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
    put(ASCII, "?", out);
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
