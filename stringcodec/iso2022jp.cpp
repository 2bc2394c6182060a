#include "stringcodec/iso2022jp.h"

#include "stringcodec/ascii.h"
#include "stringcodec/invalid_sequence.h"
#include "stringcodec/jisx0201.h"
#include "stringcodec/jisx0208.h"
#include "stringcodec/kuten.h"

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
    mode_ = mode;
    out += escape;
    out += designations[mode];
}

void Iso2022Jp::Encoder::enter(Mode mode, std::string &out)
{
    if (mode_ != mode)
        switch_mode(mode, out);
}

void Iso2022Jp::Encoder::encode_char(unichar c, std::string &out)
{
    if (c == '\\' || c == '~') {
        enter(ASCII, out);
        out += static_cast<char>(c);
    } else if (static_cast<std::uint32_t>(c) < 0x80) {
        // JIS X 0201 Roman differs from ASCII only in the backslash and the tilde.
        if (mode_ == JISX0208)
            switch_mode(ASCII, out);
        out += static_cast<char>(c);
    } else if (c == yen_sign || c == overline) {
        enter(JISX0201_ROMAN, out);
        out += c == yen_sign ? '\\' : '~';
    } else if (const Kuten position = ucs_to_jisx0208(c)) {
        enter(JISX0208, out);
        out += static_cast<char>(position.ku + 0x20);
        out += static_cast<char>(position.ten + 0x20);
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
    enter(ASCII, out);
    out += '?';
}

Iso2022Jp::Decoder::Decoder(ErrorMode mode)
    : Codec::Decoder(mode), sub_decoder_(std::make_unique<Ascii::Decoder>(error_mode()))
{}

void Iso2022Jp::Decoder::switch_mode(Mode mode)
{
    mode_ = mode;
    sub_decoder_.reset();
    switch (mode) {
    case ASCII:
        sub_decoder_ = std::make_unique<Ascii::Decoder>(error_mode());
        break;
    case JISX0201_ROMAN:
        sub_decoder_ = std::make_unique<JisX0201::Decoder>(error_mode());
        break;
    case JISX0208:
        sub_decoder_ = std::make_unique<JisX0208::Decoder>(error_mode());
        break;
    }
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
            if (!sub_decoder_)
                throw std::logic_error("no sub-decoder");
            return sub_decoder_->decode_char(in, pos);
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
