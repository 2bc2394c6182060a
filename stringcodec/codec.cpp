/*
 * Holds what the encoders and decoders have in common: the loops over whole strings, the error
 * modes and the defaults for codecs without state. A subclass supplies encode_char or decode_char
 * and calls fail for what it cannot convert, which then throws, skips or substitutes. The string
 * calls note the state first and put it back when anything throws, because the output that
 * belonged to the newer state is lost.
 */
#include "stringcodec/codec.h"

#include "stringcodec/invalid_character.h"
#include "stringcodec/invalid_sequence.h"

namespace Qor::StringCodec {

namespace {

constexpr unichar replacement_character = 0xFFFD;

ErrorMode resolve(ErrorMode mode)
{
    // Resolved at construction, so fail never meets DEFAULT and its default branch means
    // THROW_ON_ERROR.
    return mode == DEFAULT ? THROW_ON_ERROR : mode;
}

} // namespace

Codec::Encoder::Encoder(ErrorMode mode)
    : mode_(resolve(mode))
{}

Codec::Encoder::~Encoder() = default;

void Codec::Encoder::encode(const ustring &in, std::string &out)
{
    for (unichar c : in)
        encode_char(c, out);
}

void Codec::Encoder::sync(std::string &) {}

void Codec::Encoder::reset() {}

void Codec::Encoder::transliterate(unichar, std::string &out)
{
    out += '?';
}

std::string Codec::Encoder::encode_string(const ustring &in)
{
    const std::int32_t before = state();
    std::string out;
    try {
        encode(in, out);
        // Kept inside the try because sync may append too, and a failure there must also bring the
        // old state back.
        sync(out);
    } catch (...) {
        restore_state(before);
        throw;
    }
    return out;
}

std::int32_t Codec::Encoder::state() const
{
    return 0;
}

void Codec::Encoder::restore_state(std::int32_t) noexcept {}

void Codec::Encoder::fail(unichar c, const char *encoding, std::string &out)
{
    switch (mode_) {
    case IGNORE_ERRORS:
        return;
    case TRANSLITERATE:
        transliterate(c, out);
        return;
    default:
        throw invalid_character(c, encoding);
    }
}

Codec::Decoder::Decoder(ErrorMode mode)
    : mode_(resolve(mode))
{}

Codec::Decoder::~Decoder() = default;

void Codec::Decoder::decode(const std::string &in, ustring &out)
{
    // Never more code points than bytes: with the room made first, no code point that has
    // changed the state can fail to be appended.
    out.reserve(out.size() + in.size());
    // This ends only if decode_char moves pos on at each call, also when it returns -1 for an
    // ignored error.
    for (auto pos = in.begin(); pos != in.end();) {
        unichar c = decode_char(in, pos);
        if (c != -1)
            out += c;
    }
}

void Codec::Decoder::reset() {}

ustring Codec::Decoder::decode_string(const std::string &in)
{
    const std::int32_t before = state();
    ustring out;
    try {
        decode(in, out);
    } catch (...) {
        restore_state(before);
        throw;
    }
    return out;
}

std::int32_t Codec::Decoder::state() const
{
    return 0;
}

void Codec::Decoder::restore_state(std::int32_t) noexcept {}

unichar Codec::Decoder::fail(std::string::const_iterator first, std::string::const_iterator last,
                             const char *reason) const
{
    switch (mode_) {
    case IGNORE_ERRORS:
        return -1;
    case TRANSLITERATE:
        return replacement_character;
    default:
        throw invalid_sequence(first, last, reason);
    }
}

Codec::~Codec() = default;

bool Codec::detect(const std::string &data) const
{
    // In this mode fail returns -1 instead of throwing. The loop never calls decode_char at the
    // end of the data, so a -1 counts as an error; empty data gives true.
    auto decoder = create_decoder(IGNORE_ERRORS);
    for (auto pos = data.begin(); pos != data.end();) {
        if (decoder->decode_char(data, pos) == -1)
            return false;
    }
    return true;
}

} // namespace Qor::StringCodec
