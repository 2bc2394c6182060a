#ifndef QOR_STRINGCODEC_UTF8_H_
#define QOR_STRINGCODEC_UTF8_H_

#include "stringcodec/standardcodec.h"
#include "stringcodec/unicode.h"

#include <cstdint>

namespace Qor::StringCodec {

// UTF-8 in its shortest form; surrogates, code points above U+10FFFF and those ending in FFFE
// or FFFF are neither written nor read.
class Utf8 : public StandardCodec<Utf8> {
public:
    class Encoder : public Codec::Encoder {
    public:
        using Codec::Encoder::Encoder;
        void encode_char(unichar c, std::string &out) override;
        void encode(const ustring &in, std::string &out) override;
        // Appends U+FFFD.
        void transliterate(unichar c, std::string &out) override;
    };

    class Decoder : public Codec::Decoder {
    public:
        using Codec::Decoder::Decoder;
        unichar decode_char(const std::string &in, std::string::const_iterator &pos) override;
        void decode(const std::string &in, ustring &out) override;
    };

    using StandardCodec::StandardCodec;
    const char *get_name() const override { return "UTF-8"; }

    // The code point of the valid sequence at pos, whose bytes end at end, moving pos past it;
    // -1, with pos left, for bytes that the decoder refuses, and at end. Inline, for loops over
    // text that handle the rest themselves.
    static unichar decode_valid(const char *&pos, const char *end)
    {
        const auto left = end - pos;
        const auto byte = [pos](int i) {
            return std::uint32_t(static_cast<unsigned char>(pos[i]));
        };
        const auto continues = [&](int i) { return (byte(i) & 0xC0) == 0x80; };
        const auto payload = [&](int i) { return byte(i) & 0x3F; };
        if (left < 1)
            return -1;
        const std::uint32_t lead = byte(0);
        std::uint32_t value;
        int length;
        if (lead < 0x80) {
            value = lead;
            length = 1;
        } else if (lead >= 0xC2 && lead < 0xE0 && left >= 2 && continues(1)) {
            value = (lead & 0x1F) << 6 | payload(1);
            length = 2;
        } else if ((lead & 0xF0) == 0xE0 && left >= 3 && continues(1) && continues(2)) {
            value = (lead & 0x0F) << 12 | payload(1) << 6 | payload(2);
            length = 3;
            if (value < 0x800)
                return -1;
        } else if ((lead & 0xF8) == 0xF0 && left >= 4 && continues(1) && continues(2) &&
                   continues(3)) {
            value = (lead & 0x07) << 18 | payload(1) << 12 | payload(2) << 6 | payload(3);
            length = 4;
            if (value < 0x10000)
                return -1;
        } else {
            return -1;
        }
        if (!is_valid_code_point(static_cast<unichar>(value)))
            return -1;
        pos += length;
        return static_cast<unichar>(value);
    }
};

} // namespace Qor::StringCodec

#endif
